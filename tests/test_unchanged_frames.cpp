// In real time a frame equal to the one on screen is neither looked up nor
// converted again: its flip only keeps the pace, through the display's
// flip_unchanged. A frame that differs in its pixels or its colours, one
// that was left out, and any frame on a display that lost its back buffer
// are converted and flipped as always; headless every frame is.
#include <gtest/gtest.h>

#include <cstring>

#include "core/display.h"
#include "core/present.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/refresh_pacer.h"
#include "support_effect_scenes.h"

namespace {

// Real time on a machine where sleeps wake on time and readings cost 1 us.
uint64_t machine_ns = 0;
uint64_t machine_now()
{
    machine_ns += 1000;
    return machine_ns;
}
void machine_sleep(uint64_t ns)
{
    machine_ns += ns;
}
const RealTimeSource machine_time = {machine_now, machine_sleep};

struct Calls {
    int locks = 0;
    int flips = 0;
    int unchanged = 0;
};
Calls calls;
bool keeps = true;

bool counting_lock(uint8_t** pixels, int* pitch)
{
    ++calls.locks;
    return headless_display_backend()->lock(pixels, pitch);
}
void counting_flip()
{
    ++calls.flips;
    headless_display_backend()->flip();
}
bool counting_keeps_frame()
{
    return keeps;
}
bool counting_flip_unchanged()
{
    ++calls.unchanged;
    return false;
}

DisplayBackend counting_backend()
{
    DisplayBackend backend = *headless_display_backend();
    backend.lock = counting_lock;
    backend.flip = counting_flip;
    backend.keeps_frame = counting_keeps_frame;
    backend.flip_unchanged = counting_flip_unchanged;
    return backend;
}
const DisplayBackend backend = counting_backend();

// What the flips put on screen, as one number.
uint64_t front_hash()
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < pitch * 200; ++i)
        hash = (hash ^ front[i]) * 1099511628211ull;
    return hash;
}

void open_counting_display(bool real_time)
{
    if (real_time) {
        clock_use_real_time_source(&machine_time);
        clock_use_real(60);
    } else {
        clock_use_virtual(60);
    }
    reset_refresh_pacer();
    set_present_pacing(PresentPacing::wait);
    platform_use_display_backend(&backend);
    ASSERT_TRUE(open_display(320, 200, "test"));
    display_active = 1;
    calls = Calls();
    keeps = true;
    std::memset(work_frame, 1, 64000);
    for (int i = 0; i < 256; ++i)
        color_table[i] = static_cast<uint32_t>(i * 0x010101);
}

void close_counting_display()
{
    platform_display_close();
    clock_use_real_time_source(nullptr);
    clock_use_virtual(60);
    platform_use_display_backend(headless_display_backend());
}

// Converted and flipped, with the counts expected after the call.
void expect_calls(int locks, int flips, int unchanged)
{
    EXPECT_EQ(calls.locks, locks);
    EXPECT_EQ(calls.flips, flips);
    EXPECT_EQ(calls.unchanged, unchanged);
}

}  // namespace

TEST(UnchangedFrames, RealTimeConvertsOnlyWhatChanged)
{
    LowResolutionFrames frames(320, 200);
    open_counting_display(true);

    present_frame(work_frame, true_color_frame);
    expect_calls(1, 1, 0);
    uint64_t first = front_hash();
    uint32_t shown_at = platform_clock_peek();

    // The same pixels and colours: paced as a flip, nothing converted.
    present_frame(work_frame, true_color_frame);
    expect_calls(1, 1, 1);
    EXPECT_GE(platform_clock_peek(), shown_at + 16) << "an unchanged frame's flip keeps the refresh's pace";
    // The title shows the frame again without presenting it.
    show_true_color_frame(true_color_frame);
    expect_calls(1, 1, 2);
    EXPECT_EQ(front_hash(), first);

    // A colour changes (a fade): converted.
    color_table[1] = 0x123456;
    present_frame(work_frame, true_color_frame);
    expect_calls(2, 2, 2);
    EXPECT_NE(front_hash(), first);

    // A pixel changes: converted.
    work_frame[320 * 100 + 7] = 2;
    present_frame(work_frame, true_color_frame);
    expect_calls(3, 3, 2);
    uint64_t second = front_hash();

    // The display lost its back buffer: the same frame is converted again.
    keeps = false;
    present_frame(work_frame, true_color_frame);
    expect_calls(4, 4, 2);
    EXPECT_EQ(front_hash(), second);
    keeps = true;

    // A new frame whose boundary has passed is left out (the machine fell
    // behind); shown again afterwards, it is converted, not taken for the
    // one on screen.
    machine_ns += 30000000;
    work_frame[0] = 3;
    present_frame(work_frame, true_color_frame);
    expect_calls(4, 4, 2);
    EXPECT_EQ(front_hash(), second);
    show_true_color_frame(true_color_frame);
    expect_calls(5, 5, 2);
    EXPECT_NE(front_hash(), second);
    // And the same frame after that is not.
    present_frame(work_frame, true_color_frame);
    expect_calls(5, 5, 3);

    RefreshCounts counts = refresh_counts();
    EXPECT_EQ(counts.shown, 8u) << "an unchanged frame counts as shown";
    EXPECT_EQ(counts.not_shown, 1u);
    close_counting_display();
}

TEST(UnchangedFrames, HeadlessConvertsEveryFrame)
{
    LowResolutionFrames frames(320, 200);
    open_counting_display(false);
    for (int i = 0; i < 3; ++i)
        present_frame(work_frame, true_color_frame);
    show_true_color_frame(true_color_frame);
    expect_calls(4, 4, 0);
    close_counting_display();
}
