// The terminal and the wall clock, for the viewer's status line: neither
// is the show's clock, which stops while paused and is virtual headless.
#pragma once

#include <cstdint>

// True when standard error is a terminal (a status line may be drawn there).
bool stderr_is_terminal();

// Milliseconds of real time since an arbitrary start; never paused.
uint64_t wall_clock_ms();

// Sleeps on the wall clock whatever the show's clock is (a paused show).
void wall_clock_sleep(uint32_t ms);
