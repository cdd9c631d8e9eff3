// Moving through the show: what the viewer asks for (a seek), leaving the
// scene that runs so that the show can put itself back to a checkpoint,
// and where the fast-forward that follows lands. The show (show/seek.cpp)
// carries a seek out; the viewer's keys and the timeline ask for one;
// presentation asks here what to do with each frame meanwhile.
#pragma once

#include <cstdint>

// --- asking --------------------------------------------------------------------
enum class SeekKind {
    to_time,    // the frame on screen at `ms` of show time
    by_time,    // `ms` (signed) from the frame on screen
    by_scenes,  // `count` scenes on (negative: back); -1 from past a scene's first
                // seconds goes to that scene's own start
    frame_back, // the frame shown before the one on screen
    frame_forward,  // the frame shown after the one on screen
};
struct SeekRequest {
    SeekKind kind = SeekKind::to_time;
    int64_t ms = 0;
    int count = 0;
};

// Asks for a seek: the scene running is left at once (stop_requested is
// set, and presentation shows nothing and waits for nothing until the show
// has carried the seek out), the music stops where it is. A second request
// before the first is carried out replaces it.
void request_seek(const SeekRequest& request);
// Between request_seek and the show taking it.
bool seek_requested();
// The show takes the request it carries out.
bool take_seek_request(SeekRequest* request);
// When the last seek was first asked for (monotonic_clock_ns), for how
// long a seek takes.
uint64_t seek_requested_at_ns();

// --- the frame on screen -------------------------------------------------------
// The show's time (samples) at which the frame now on screen was shown; 0
// before the first.
uint64_t frame_on_screen_samples();
void note_frame_on_screen(uint64_t samples);

// --- landing ---------------------------------------------------------------------
// Where a fast-forward ends. The frame shown first is the very frame a
// whole run has on screen there.
struct LandingTarget {
    enum Kind {
        none,         // no landing: the fast-forward runs to the end (--list-scenes)
        scene_start,  // the first frame of `scene` (0 to 7)
        at_time,      // the frame on screen at `samples` of show time
        after_time,   // the first frame shown after `samples`
    } kind = none;
    int scene = -1;
    uint64_t samples = 0;
    // scene_start only: this long after the scene's start instead (the
    // show makes it a time when the scene starts).
    uint64_t after_samples = 0;
};
void set_landing_target(const LandingTarget& target);
const LandingTarget& landing_target();

// What presentation does with a frame while fast-forwarding, given the
// refresh boundary (samples) a flip now lands on and the scene running.
enum class LandingStep {
    skip,         // not yet: the flip only moves the show's time
    land_here,    // this frame is the target: show it
    land_before,  // the frame presented before this one is on screen at the
                  // target: show that one now, then go on with this one
};
LandingStep landing_step(uint64_t boundary_samples, uint64_t next_boundary_samples, int scene);

// Called once when a fast-forward lands, before the landing frame is
// shown: the show hands its music and clock over (registered by the show).
void set_landing_listener(void (*listener)());
void notify_landing();

// Called by the display when the first frame after a landing is on
// screen; the listener (the show) hears of it once per landing.
void set_landed_frame_listener(void (*listener)());
void notify_frame_on_screen();

// Back to a fresh process (tests).
void reset_seek_control();
