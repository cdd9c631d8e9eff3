// Flips at the show's refresh rate in real time. Headless, the virtual
// clock's flip lands on the refresh boundary by itself; in a window the
// flip waits here for the next boundary of the same refresh, so the show
// keeps its pace on a 60, 75, 144 or 30 Hz monitor alike. Also counts, for
// --verbose, the frames that took longer than a refresh.
#pragma once

#include <cstdint>

// How a present reaches the screen.
enum class PresentPacing {
    vsync,            // the monitor runs at the refresh rate: its blank paces the flip
    wait_then_vsync,  // a faster monitor: wait for the boundary, then its next blank
    wait,             // a slower monitor or none with a blank to wait for: a precise wait
};

// The pacing for a monitor of `monitor_hz` (0 when unknown, or when its
// present cannot wait for the blank) at the show's refresh rate. A monitor
// within 1 Hz of the refresh counts as equal (59 and 60 Hz modes).
PresentPacing choose_present_pacing(int monitor_hz, int refresh_rate);

// Called by the display backend when it opens (and again when it moves to
// another monitor). The default is `wait`.
void set_present_pacing(PresentPacing pacing);
PresentPacing present_pacing();
// A few words for the verbose log: what the flip waits for.
const char* present_pacing_text(PresentPacing pacing);

// Called by the flip of a real-time display just before the present: waits
// as the pacing wants and returns the number of the refresh boundary the
// frame is meant for.
uint64_t pace_refresh_before_present();
// Called just after the present returns.
void pace_refresh_after_present();

// Called by the virtual clock's flip with the boundary it landed on.
void count_virtual_flip(uint64_t boundary);

// Flips so far, and those whose frame took longer than a refresh to make
// (time between the end of the previous flip and this one, less the time
// the show spent waiting in its own busy polls and sleeps). Headless frames
// cost no time, so they are never late there.
struct RefreshCounts {
    uint64_t flips = 0;
    uint64_t late = 0;
    // The making time of the flips that had one (all but the first flip of
    // a real-time run; none headless), summed: their mean is the show's
    // cost per frame on this machine.
    uint64_t timed = 0;
    uint64_t work_ns = 0;
};
RefreshCounts refresh_counts();

// Back to the state at start (tests, and a new real-time run).
void reset_refresh_pacer();
