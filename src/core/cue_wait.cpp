/*
 * Keeps one record of what the running scene waits for and since when, and checks it against an
 * optional limit. Scenes set the record, and check_cue_wait reads it with the show's time.
 */
#include "core/cue_wait.h"

#include "core/state.h"
#include "platform/clock.h"

namespace {
uint8_t wait_cue = 0;
uint8_t wait_after = 0;
uint32_t wait_since_ms = 0;
uint32_t limit_ms = 0;
bool limit_reached = false;
void (*limit_hook)() = nullptr;
}  // namespace

void note_scene_waits_for(uint8_t cue, uint8_t after)
{
    wait_cue = cue;
    wait_after = after;
    wait_since_ms = platform_clock_peek();
}

void clear_scene_wait()
{
    wait_cue = 0;
    wait_after = 0;
}

uint8_t scene_wait_cue()
{
    return wait_cue;
}

uint8_t scene_wait_after()
{
    return wait_after;
}

uint32_t scene_wait_since_ms()
{
    return wait_since_ms;
}

void set_cue_wait_limit(uint32_t ms, void (*hook)())
{
    limit_ms = ms;
    limit_hook = hook;
    limit_reached = false;
}

uint32_t cue_wait_limit()
{
    return limit_ms;
}

bool cue_wait_limit_reached()
{
    return limit_reached;
}

void check_cue_wait(uint32_t now_ms)
{
    // A seek put the show's time back: the wait counts from there.
    if (now_ms < wait_since_ms)
        wait_since_ms = now_ms;
    // The clamp above keeps this unsigned subtraction from wrapping. A wait of exactly the limit
    // still passes: with 1000 ms from 500, 1500 returns and 1501 stops.
    if (limit_ms == 0 || wait_cue == 0 || now_ms - wait_since_ms <= limit_ms)
        return;
    // Set again on each overdue check, while the hook below runs once per set_cue_wait_limit.
    stop_requested = 1;
    if (limit_reached)
        return;
    limit_reached = true;
    if (limit_hook)
        limit_hook();
}
