/*
 * Turns calls of pump_timer into the show's ticks and watches its time limit. Each pump takes one
 * clock reading and uses it for the limit, then the cue wait, then the tick. The first two are
 * checked even when the timer has not been started.
 */
#include "core/timer.h"

#include "core/cue_wait.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/state_stream.h"

namespace {
bool running = false;
uint32_t last_tick_ms = 0;
uint32_t time_limit_ms = 0;
bool limit_reached = false;
void (*closing_animation_step)() = nullptr;
void (*limit_hook)() = nullptr;
void (*limit_listener)(uint32_t ms) = nullptr;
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
        // Set again by each pump past the limit, so a scene that clears the flag is still stopped.
        stop_requested = 1;
        if (!limit_reached) {
            // Set before the hook runs, so a pump from inside the hook would not call it again.
            limit_reached = true;
            if (limit_hook)
                limit_hook();
        }
    }
    check_cue_wait(now);
    // The unsigned difference survives the clock's wrap: from 4294967290 to 4 is 10 ms, and the
    // tick is due.
    if (running && now - last_tick_ms >= 10) {
        // Counted from now, not from when the tick fell due: a pump 35 ms late makes one tick, and
        // the next is due 10 ms after it.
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
    // A new limit arms the hook again.
    limit_reached = false;
    if (limit_listener)
        limit_listener(ms);
}

uint32_t show_time_limit()
{
    return time_limit_ms;
}

bool show_time_limit_reached()
{
    return limit_reached;
}

bool show_time_limit_due()
{
    return time_limit_ms != 0 && platform_clock_peek() >= time_limit_ms;
}

void set_show_time_limit_hook(void (*hook)())
{
    limit_hook = hook;
}

void set_show_time_limit_listener(void (*listener)(uint32_t ms))
{
    limit_listener = listener;
}

void reset_timer()
{
    set_cue_wait_limit(0, nullptr);
    clear_scene_wait();
    running = false;
    closing_animation_step = nullptr;
    last_tick_ms = 0;
    time_limit_ms = 0;
    limit_reached = false;
    limit_hook = nullptr;
    limit_listener = nullptr;
}

void save_timer(StateWriter& writer)
{
    state_put_value(writer, running);
    state_put_value(writer, last_tick_ms);
}

bool restore_timer(StateReader& reader)
{
    state_get_value(reader, running);
    // This is a reading of the show clock, so the clock has to be restored to match. One standing
    // behind it makes the difference above wrap to a huge number, and a tick comes at once.
    state_get_value(reader, last_tick_ms);
    return !reader.failed;
}
