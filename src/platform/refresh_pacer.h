// Flips at the show's refresh rate in real time. Headless, the virtual
// clock's flip lands on the refresh boundary by itself. In a window the
// show's time is paced by real time (clock.h), so frame k of a scene is
// meant for the same refresh boundary as headless: a frame made in time
// waits here for its boundary and is shown; a frame whose boundary has
// already passed is not shown and its flip does not wait, so that the show
// catches up with its music instead of pushing every later frame back. The
// tick and the scenes see the same flips either way. The flip waits for the
// next boundary of the show's own refresh, so the show keeps its pace on a
// 60, 75, 144 or 30 Hz monitor alike.
#pragma once

#include <cstdint>

// How a present reaches the screen.
enum class PresentPacing {
    vsync,            // the monitor runs at the refresh rate: its blank paces the flip
    wait_then_vsync,  // a faster monitor: wait for the boundary, then its next blank
    wait,             // a slower monitor or none with a blank to wait for: a precise wait
    animation_frame,  // a browser's page: the present itself waits for the page's first
                      // animation frame from pace_present_from_ns() on, whatever its rate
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

// A late frame is still shown when nothing has been shown for this long,
// so that the picture keeps moving while the show catches up (or on a
// machine that cannot make its frames in time at all).
constexpr uint64_t longest_unshown_ns = 100000000;

// Called by the display of a real-time run before a frame is converted for
// the screen. True when the frame is to be shown: its refresh boundary is
// still to come (or nothing has been shown for longest_unshown_ns). False
// when it is left out: the show's time has then moved to that boundary as
// a flip would have moved it, and nothing is to be drawn.
bool pace_frame_due();

// Called by the flip of a real-time display just before the present: moves
// the show's time to the frame's boundary, waits for it as the pacing
// wants (not for a late frame) and returns the boundary's number.
uint64_t pace_refresh_before_present();
// Called instead of the present when the display presented nothing (the
// frame had not changed): waits for the frame's boundary where the present
// would have waited for a blank or an animation frame.
void pace_refresh_without_present();
// Called just after the present returns (or pace_refresh_without_present).
void pace_refresh_after_present();

// In animation_frame pacing, asked by the present after
// pace_refresh_before_present: the real time (ns since start) from which
// the frame may be shown, half a refresh before its boundary, as the
// vsync pacing's wait. A frame made in time is shown at the first
// animation frame from then on, on a display of any rate (one slower than
// the refresh shows frames late, and the pacing then leaves others out);
// 0 for a late frame, shown at the first animation frame.
uint64_t pace_present_from_ns();

// Called by the virtual clock's flip with the boundary it landed on.
void count_virtual_flip(uint64_t boundary);

// The frames of a run so far. Headless every frame is shown and costs no
// time. In real time:
struct RefreshCounts {
    uint64_t flips = 0;      // frames made: every flip the show asked for
    uint64_t shown = 0;      // frames presented
    uint64_t not_shown = 0;  // frames left out, their boundary already past
    uint64_t late = 0;       // frames whose making alone took longer than a refresh
    // The making time of the frames that had one (all but the first of a
    // real-time run: time since the previous frame was done with, less the
    // show's own waits), summed: their mean is the show's cost per frame.
    uint64_t timed = 0;
    uint64_t work_ns = 0;
};
RefreshCounts refresh_counts();

// The mean making time of the last frames (about 30), in ns: above a
// refresh, the machine cannot keep up even without presenting.
uint64_t recent_frame_work_ns();

// What the frame last done with cost in real time, for --frame-times.
struct FrameTiming {
    // Its making: from the previous frame done with to pace_frame_due, less
    // the show's own waits (none for the first frame after a restart).
    bool made_timed = false;
    uint64_t make_ns = 0;
    // Its present, for a frame shown: from pace_frame_due to the flip's
    // return, less the wait for its boundary (conversion, drawing and the
    // display's present).
    uint64_t present_ns = 0;
};
FrameTiming last_frame_timing();

// Called by the clock whenever real time starts again or jumps (a new run,
// the end of a fast-forward, the music's start): the next frame has no
// making time to count, and a late one is shown.
void restart_refresh_pacing();

// Back to the state at start, counts included (tests).
void reset_refresh_pacer();
