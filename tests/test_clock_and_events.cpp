#include <gtest/gtest.h>

#include <vector>

#include "platform/virtual_clock.h"
#include "platform/headless_display.h"
#include "core/present.h"
#include "support_headless.h"

namespace {

TEST(VirtualClock, ReadingAdvancesOneMillisecondAndSleepAdvancesItsLength)
{
    start_headless(320, 200);
    EXPECT_EQ(platform_ticks(), 0u);
    EXPECT_EQ(platform_ticks(), 1u);
    EXPECT_EQ(platform_clock_peek(), 2u);
    platform_sleep(25);
    EXPECT_EQ(platform_clock_peek(), 27u);
    platform_yield();
    EXPECT_EQ(platform_clock_peek(), 27u);
    // A busy wait on the tick count ends.
    uint32_t start = platform_ticks();
    int polls = 0;
    while (platform_ticks() - start <= 14)
        ++polls;
    EXPECT_EQ(polls, 14);
}

TEST(VirtualClock, FlipWaitsForTheNextRefreshBoundary)
{
    start_headless(320, 200);
    std::vector<uint8_t> frame(64000, 0);
    std::vector<uint32_t> true_color(640 * 480, 0);
    present_frame(frame.data(), true_color.data());
    EXPECT_EQ(virtual_clock_samples(), 800u);  // 1/60 s at 48 kHz
    present_frame(frame.data(), true_color.data());
    EXPECT_EQ(virtual_clock_samples(), 1600u);
    platform_sleep(20);  // 2560: between boundaries 3 (2400) and 4 (3200)
    present_frame(frame.data(), true_color.data());
    EXPECT_EQ(virtual_clock_samples(), 3200u);
    EXPECT_EQ(headless_flip_count(), 3u);
    EXPECT_EQ(refresh_boundary(1), 800u);
    clock_use_virtual(70);  // 48000 / 70 is not whole: boundaries round up
    EXPECT_EQ(refresh_boundary(1), 686u);
    EXPECT_EQ(refresh_boundary(70), 48000u);
}

TEST(TimerTick, RunsAtMostOncePerPumpAndOnlyAfterTenMilliseconds)
{
    start_headless(320, 200);
    start_timer();
    std::vector<uint8_t> frame(64000, 0);
    std::vector<uint32_t> true_color(640 * 480, 0);

    // Frames 1/60 s apart: one tick per frame.
    present_frame(frame.data(), true_color.data());  // pump at 0 ms: too early
    EXPECT_EQ(demo_clock, 0u);
    present_frame(frame.data(), true_color.data());  // pump at 16 ms
    EXPECT_EQ(demo_clock, 1u);

    // A frame that takes 35 ms still gives one tick, not three.
    platform_sleep(35);
    present_frame(frame.data(), true_color.data());
    EXPECT_EQ(demo_clock, 2u);

    // Inactive: each call pumps, draws nothing and sleeps 1 ms; ticks keep
    // coming, but only once 10 ms have passed since the last one.
    display_active = 0;
    uint64_t flips = headless_flip_count();
    show_true_color_frame(true_color.data());  // pump at 83 ms: 15 ms since the tick at 68
    EXPECT_EQ(demo_clock, 3u);
    for (int i = 0; i < 9; ++i)
        show_true_color_frame(true_color.data());  // pumps at 84..92 ms
    EXPECT_EQ(demo_clock, 3u);
    show_true_color_frame(true_color.data());  // pump at 93 ms
    EXPECT_EQ(demo_clock, 4u);
    EXPECT_EQ(headless_flip_count(), flips);
    EXPECT_EQ(platform_clock_peek(), 94u);
}

TEST(WindowProcedure, EscapeAndCloseStopOtherKeysDoNotFocusGatesDrawing)
{
    struct Case {
        PlatformEvent event;
        uint8_t stop;
        uint32_t active;
    };
    const Case cases[] = {
        {{PlatformEventKind::key_down, key_escape}, 1, 1},
        {{PlatformEventKind::key_down, 'A'}, 0, 1},
        {{PlatformEventKind::key_down, 0x100 | key_escape}, 1, 1},  // only the low byte counts
        {{PlatformEventKind::close_request, 0}, 1, 1},
        {{PlatformEventKind::deactivate, 0}, 0, 0},
        {{PlatformEventKind::set_cursor, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        start_headless(320, 200);
        std::vector<uint32_t> true_color(640 * 480, 0);
        EXPECT_EQ(display_active, 0u);  // nothing drawn before activation
        headless_push_event(c.event);
        show_true_color_frame(true_color.data());
        EXPECT_EQ(stop_requested, c.stop) << static_cast<int>(c.event.kind) << " " << c.event.key;
        EXPECT_EQ(display_active, c.active) << static_cast<int>(c.event.kind);
        EXPECT_EQ(headless_flip_count(), c.active ? 1u : 0u);
    }
}

TEST(ShowFrame, DroppedLockSkipsTheFrameWithoutFlipping)
{
    start_headless(320, 200);
    std::vector<uint32_t> true_color(640 * 480, 0);
    show_true_color_frame(true_color.data());
    EXPECT_EQ(headless_flip_count(), 1u);
    headless_fail_next_lock();
    uint32_t before = platform_clock_peek();
    show_true_color_frame(true_color.data());
    EXPECT_EQ(headless_flip_count(), 1u);
    EXPECT_EQ(platform_clock_peek(), before);  // no flip, so no wait either
    show_true_color_frame(true_color.data());
    EXPECT_EQ(headless_flip_count(), 2u);
}

TEST(ShowFrame, NothingIsConvertedWithoutADisplayOrConverter)
{
    reset_shared_state();
    reset_display_state();
    reset_timer();
    clock_use_virtual(60);
    platform_use_display_backend(headless_display_backend());  // closes any display
    std::vector<uint32_t> true_color(640 * 480, 0);
    display_active = 1;
    uint64_t flips = headless_flip_count();
    show_true_color_frame(true_color.data());
    EXPECT_EQ(headless_flip_count(), flips);
}

TEST(NextRandom, FollowsTheSharedSequenceFromStateOne)
{
    reset_shared_state();
    const uint32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (uint32_t value : expected)
        EXPECT_EQ(next_random(), value);
    for (int i = 0; i < 100000; ++i)
        ASSERT_LE(next_random(), 32767u);
}

TEST(TimeLimit, StopsTheShowWhenShowTimeIsReached)
{
    start_headless(320, 200);
    set_show_time_limit(100);
    std::vector<uint8_t> frame(64000, 0);
    std::vector<uint32_t> true_color(640 * 480, 0);
    int frames = 0;
    while (!stop_requested && frames < 1000) {
        present_frame(frame.data(), true_color.data());
        ++frames;
    }
    EXPECT_TRUE(show_time_limit_reached());
    EXPECT_EQ(frames, 7);  // pumps at 0, 16, ..., 100 ms
    set_show_time_limit(0);
}

}  // namespace
