#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "shell/display.h"
#include "shell/state.h"
#include "shell/timer.h"

namespace {

// The tick runs from the pump in presentation: at most once per presented
// frame and once per 10 ms, and ticks missed meanwhile are not made up.
class TimerTick : public testing::Test {
protected:
    void SetUp() override
    {
        reset_shared_state();
        reset_display_state();
        reset_timer();
        clock_use_virtual(60);
        start_timer();
    }
    void TearDown() override { reset_timer(); }
    std::vector<uint32_t> frame = std::vector<uint32_t>(640 * 480, 0);
};

TEST_F(TimerTick, AFrameOf35MsAdvancesTheClockByOneNotThree)
{
    virtual_clock_advance(35 * 48);
    show_true_color_frame(frame.data());
    EXPECT_EQ(demo_clock, 1u);
    show_true_color_frame(frame.data());
    EXPECT_EQ(demo_clock, 1u) << "less than 10 ms since the last tick";
}

TEST_F(TimerTick, AnInactiveWindowSleepsOneMsPerCallAndStillTicks)
{
    ASSERT_EQ(display_active, 0u);
    uint32_t start = platform_clock_peek();
    for (int call = 0; call < 30; ++call)
        show_true_color_frame(frame.data());
    EXPECT_EQ(platform_clock_peek() - start, 30u);
    // Calls at 0..29 ms after the timer started: ticks at 10 and 20.
    EXPECT_EQ(demo_clock, 2u);
}

TEST_F(TimerTick, TheClockWrapsAt32Bits)
{
    demo_clock = 0xFFFFFFFFu;
    timer_tick();
    EXPECT_EQ(demo_clock, 0u);
}

}  // namespace
