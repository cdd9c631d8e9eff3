// The real-time refresh without a real monitor: the platform's real clock
// runs on a simulated machine (each clock reading costs a little time,
// sleeps wake late) and the display's present on a simulated monitor that
// may wait for its blank. A scene played that way must show the same frames
// with the same ticks as the headless show, each within one refresh of its
// headless time, whatever the monitor's rate.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/display.h"
#include "core/state.h"
#include "core/timer.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/refresh_pacer.h"
#include "scenes/window_scene.h"
#include "support_effect_scenes.h"

namespace {

// --- the simulated machine and monitor -----------------------------------
struct Machine {
    uint64_t now = 0;               // ns
    uint64_t reading_cost = 3000;   // each reading of the clock
    uint64_t oversleep = 120000;    // a sleep wakes this late
    uint64_t frame_cost = 2000000;  // converting a frame into the back buffer
    int monitor_hz = 0;             // 0: a present that never waits
    bool blank_waits = true;        // false: a driver that ignores vsync
    uint64_t blank_phase = 0;       // first blank, ns
};
Machine machine;

uint64_t machine_now()
{
    machine.now += machine.reading_cost;
    return machine.now;
}

void machine_sleep(uint64_t ns)
{
    machine.now += ns + machine.oversleep;
}

const RealTimeSource machine_time = {machine_now, machine_sleep};

// What each flip showed: when, with which tick count, and what.
struct Shown {
    uint32_t ms;
    uint32_t clock;
    uint64_t hash;
};
std::vector<Shown> shown;
uint32_t escape_at_ms = 0;
bool escape_sent = false;

uint64_t front_hash()
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < pitch * 200; ++i)
        hash = (hash ^ front[i]) * 1099511628211ull;
    return hash;
}

bool sim_open(int width, int height, const char* title, const DisplayOptions& options, PixelFormatInfo* format)
{
    // The backend's own choice, as the window backend makes it.
    set_present_pacing(choose_present_pacing(machine.monitor_hz, clock_refresh_rate()));
    return headless_display_backend()->open(width, height, title, options, format);
}

bool sim_poll_event(PlatformEvent* event)
{
    if (!escape_sent && platform_clock_peek() >= escape_at_ms) {
        escape_sent = true;
        *event = {PlatformEventKind::key_down, key_escape};
        return true;
    }
    return headless_display_backend()->poll_event(event);
}

bool sim_lock(uint8_t** pixels, int* pitch)
{
    if (!clock_is_virtual())
        machine.now += machine.frame_cost;
    return headless_display_backend()->lock(pixels, pitch);
}

void sim_flip()
{
    headless_display_backend()->flip();
    if (!clock_is_virtual() && machine.monitor_hz > 0 && machine.blank_waits &&
        present_pacing() != PresentPacing::wait) {
        // The present returns at the next blank.
        uint64_t period = 1000000000ull / static_cast<uint64_t>(machine.monitor_hz);
        uint64_t n = machine.now < machine.blank_phase ? 0 : (machine.now - machine.blank_phase) / period + 1;
        machine.now = machine.blank_phase + n * period;
    }
    shown.push_back({platform_clock_peek(), demo_clock, front_hash()});
}

DisplayBackend simulated_backend()
{
    DisplayBackend backend = *headless_display_backend();
    backend.open = sim_open;
    backend.poll_event = sim_poll_event;
    backend.lock = sim_lock;
    backend.flip = sim_flip;
    return backend;
}
DisplayBackend sim_backend = simulated_backend();

std::vector<FixturePicture> window_pictures()
{
    auto rgb = [](int c) { return static_cast<uint32_t>((c * 4 & 0xFC) << 16 | ((255 - c) & 0xFC) << 8 | (c / 2 & 0xFC)); };
    return {
        fixture_picture("pas2.gif", 640, 200, [](int i) { return 1 + ((i % 640) / 8 + i / 640) % 200; }, rgb),
        fixture_picture("Finestr.gif", 320, 200, [](int i) { return (i / 320 < 20 || i % 320 < 20) ? 7 : 255; }, rgb),
    };
}

// Plays the window scene from a fresh start until Escape at `seconds`;
// real time on the simulated machine unless `headless`.
std::vector<Shown> play_window_scene(bool headless, uint32_t seconds)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-pacing", window_pictures());
    palette_a = static_cast<uint8_t*>(std::calloc(768, 1));
    if (headless) {
        clock_use_virtual(60);
    } else {
        clock_use_real_time_source(&machine_time);
        clock_use_real(60);
    }
    reset_refresh_pacer();
    platform_use_display_backend(&sim_backend);
    open_display(320, 200, "test");
    start_timer();
    shown.clear();
    escape_at_ms = seconds * 1000;
    escape_sent = false;
    EXPECT_FALSE(run_window_scene());
    std::free(palette_a);
    palette_a = nullptr;
    clock_use_real_time_source(nullptr);
    clock_use_virtual(60);
    platform_use_display_backend(headless_display_backend());
    return shown;
}

struct MonitorCase {
    const char* name;
    int monitor_hz;
    bool blank_waits;
    PresentPacing pacing;
};

TEST(RefreshPacing, RealTimeShowsTheHeadlessFramesAndTicksWithinOneRefresh)
{
    std::vector<Shown> reference = play_window_scene(true, 3);
    ASSERT_GE(reference.size(), 170u);
    const MonitorCase cases[] = {
        {"60 Hz monitor", 60, true, PresentPacing::vsync},
        {"144 Hz monitor", 144, true, PresentPacing::wait_then_vsync},
        {"30 Hz monitor, vsync turned off", 30, true, PresentPacing::wait},
        {"no vsync", 0, true, PresentPacing::wait},
        {"60 Hz, a driver that ignores vsync", 60, false, PresentPacing::vsync},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint64_t phase : {0ull, 4100000ull, 12900000ull}) {
            SCOPED_TRACE(phase);
            machine = Machine();
            machine.monitor_hz = c.monitor_hz;
            machine.blank_waits = c.blank_waits;
            machine.blank_phase = phase;
            std::vector<Shown> real = play_window_scene(false, 3);
            EXPECT_EQ(present_pacing(), c.pacing);
            // Within one refresh at the end, too.
            ASSERT_GE(real.size() + 1, reference.size());
            ASSERT_LE(real.size(), reference.size() + 1);
            size_t n = std::min(real.size(), reference.size());
            int off_time = 0, off_clock = 0, off_frame = 0;
            for (size_t i = 0; i < n; ++i) {
                int64_t dt = static_cast<int64_t>(real[i].ms) - reference[i].ms;
                off_time += dt < -17 || dt > 17;
                int64_t dc = static_cast<int64_t>(real[i].clock) - reference[i].clock;
                off_clock += dc < -1 || dc > 1;
                off_frame += real[i].hash != reference[i].hash;
            }
            EXPECT_EQ(off_time, 0) << "frames shown more than a refresh from their headless time";
            EXPECT_EQ(off_clock, 0) << "tick counts more than one tick off";
            EXPECT_EQ(off_frame, 0) << "frames that differ from the headless ones";
            EXPECT_EQ(refresh_counts().late, 0u);
        }
    }
}

TEST(RefreshPacing, ASlowMachineFallsBehindAndCountsItsLateFrames)
{
    std::vector<Shown> reference = play_window_scene(true, 2);
    EXPECT_EQ(refresh_counts().late, 0u) << "headless frames cost no time";
    machine = Machine();
    machine.monitor_hz = 60;
    machine.frame_cost = 25000000;  // 25 ms a frame: a refresh and a half
    std::vector<Shown> real = play_window_scene(false, 2);
    // A new frame every second refresh: half as many, each one late.
    EXPECT_GE(real.size(), reference.size() / 2 - 2);
    EXPECT_LE(real.size(), reference.size() / 2 + 2);
    EXPECT_GE(refresh_counts().late + 1, real.size());
    // Each frame's making time is its cost; the waits for the boundary are
    // not part of it.
    RefreshCounts counts = refresh_counts();
    ASSERT_GT(counts.timed, 0u);
    EXPECT_NEAR(static_cast<double>(counts.work_ns) / static_cast<double>(counts.timed), 25e6, 1e6);
    // Frame-counted steps fall behind: the frame shown at 2 s is one the
    // headless show had shown at about 1 s.
    ASSERT_FALSE(real.empty());
    size_t same = 0;
    while (same < reference.size() && reference[same].hash != real.back().hash)
        ++same;
    ASSERT_LT(same, reference.size());
    EXPECT_NEAR(reference[same].ms, 1000, 50);
}

TEST(RefreshPacing, PacingFollowsTheMonitorsRate)
{
    struct Case {
        int monitor_hz;
        int refresh;
        PresentPacing pacing;
    };
    const Case cases[] = {
        {60, 60, PresentPacing::vsync},           {59, 60, PresentPacing::vsync},
        {61, 60, PresentPacing::vsync},           {70, 70, PresentPacing::vsync},
        {75, 60, PresentPacing::wait_then_vsync}, {144, 60, PresentPacing::wait_then_vsync},
        {50, 60, PresentPacing::wait},            {30, 60, PresentPacing::wait},
        {0, 60, PresentPacing::wait},             {60, 70, PresentPacing::wait},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choose_present_pacing(c.monitor_hz, c.refresh), c.pacing) << c.monitor_hz << " Hz at " << c.refresh;
}

TEST(RefreshPacing, TheRefreshRateSetsTheVirtualFlipAndTheRealWait)
{
    // Headless at 70 Hz: boundaries every 48000 / 70 samples, rounded up.
    LowResolutionFrames frames(320, 200);
    clock_use_virtual(70);
    std::vector<uint32_t> true_color(640 * 480, 0);
    for (int i = 0; i < 70; ++i)
        show_true_color_frame(true_color.data());
    EXPECT_EQ(virtual_clock_samples(), 48000u);
    // Real time at 70 Hz with no vsync: 70 flips take a second.
    machine = Machine();
    clock_use_real_time_source(&machine_time);
    clock_use_real(70);
    reset_refresh_pacer();
    set_present_pacing(PresentPacing::wait);
    for (int i = 0; i < 70; ++i)
        show_true_color_frame(true_color.data());
    EXPECT_GE(real_clock_ns(), 1000000000u);
    EXPECT_LT(real_clock_ns(), 1000000000u + 1000000000u / 70);
    EXPECT_EQ(refresh_counts().flips, 70u);
    clock_use_real_time_source(nullptr);
    clock_use_virtual(60);
}

}  // namespace
