#include "core/timer.h"

#include "core/state.h"
#include "platform/clock.h"

namespace {
bool running = false;
uint32_t last_tick_ms = 0;
uint32_t time_limit_ms = 0;
bool limit_reached = false;
void (*closing_animation_step)() = nullptr;
}  // namespace

void start_timer()
{
    running = true;
    last_tick_ms = platform_clock_peek();
}

bool timer_running()
{
    return running;
}

void pump_timer()
{
    uint32_t now = platform_clock_peek();
    if (time_limit_ms != 0 && now >= time_limit_ms) {
        limit_reached = true;
        stop_requested = 1;
    }
    if (running && now - last_tick_ms >= 10) {
        last_tick_ms = now;
        timer_tick();
    }
}

void timer_tick()
{
    demo_clock += 1;
    if (closing_animation_enabled && closing_animation_step != nullptr)
        closing_animation_step();
}

void set_closing_animation_step(void (*step)())
{
    closing_animation_step = step;
}

void set_show_time_limit(uint32_t ms)
{
    time_limit_ms = ms;
    limit_reached = false;
}

bool show_time_limit_reached()
{
    return limit_reached;
}

void reset_timer()
{
    running = false;
    closing_animation_step = nullptr;
    last_tick_ms = 0;
    time_limit_ms = 0;
    limit_reached = false;
}
