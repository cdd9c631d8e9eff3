// The viewer's controls around the show: pause, screenshots, volume, the
// full-screen toggle, the status line and fast-forward. They act between
// frames and after them; none of them changes a frame or a cue.
#pragma once

#include <cstdint>
#include <string>

#include "core/viewer_keys.h"
#include "platform/osd.h"

struct ViewerSettings {
    std::string screenshot_folder;  // "" is the current folder
    bool status_line = true;        // only ever drawn on a terminal
    bool progress_line = true;      // the fast-forward's, likewise
    bool window = false;            // on screen: the fast-forward's progress is drawn there
    int volume = 100;               // at start, 0 to 100
    bool muted = false;             // at start
};

// Called by main at start-up.
void set_viewer_settings(const ViewerSettings& settings);

// Carries out one action; called by window_procedure for each key.
void viewer_act(ViewerAction action);

// --- pause -------------------------------------------------------------------
bool viewer_paused();
// Called by the pump when a pause was asked for: stops the show's clock and
// the music, keeps the window drawn and the events read, and returns when
// the viewer resumes or asks to stop. Headless there is no viewer to
// resume: the pause lasts while queued events remain.
void viewer_hold_while_paused();

// --- the frame on screen ------------------------------------------------------
// Called by the presenters with the indexed frame they present.
// `colors` is the colour table it is shown with (none: color_table when
// it reaches the screen).
void viewer_note_frame(const uint8_t* frame, int width, int height, const uint32_t* colors = nullptr);
// The frame last noted (to note another for a moment and then it again).
const uint8_t* viewer_noted_frame(int* width, int* height, const uint32_t** colors);
// Called after each flip: keeps the frame now on screen (pixels and colour
// table) for screenshots, counts it for the status line.
void viewer_frame_shown();
// Called instead of viewer_frame_shown for a frame left out because the
// machine fell behind: counted for the status line; a machine that cannot
// make the frames in time at all is said so once in the verbose log.
void viewer_frame_not_shown();
uint64_t viewer_frames_not_shown();
// A show this far behind its music while its frames take longer than a
// refresh to make is not catching up.
constexpr uint64_t cannot_keep_up_lag_ns = 500000000;
// Called after viewer_frame_shown with nothing; nullptr removes it (tests
// and tools that watch the show frame by frame).
void set_frame_shown_listener(void (*listener)());
// Writes the frame on screen as a PNG at its own size through its colour
// table (F12). The path of the file, or false with a reason.
bool viewer_take_screenshot(std::string* path, std::string* error);

// --- moving through the show -------------------------------------------------
// Left and Right, and with Shift.
constexpr int64_t viewer_seek_short_ms = 5000;
constexpr int64_t viewer_seek_long_ms = 30000;
// The mouse moved over the window: the timeline comes up for a while.
void viewer_pointer_moved();
// A seek has landed: a timeline that is up shows what the show knows now,
// and, when it was one of the viewer's seeks (not a late start), a display
// that shows the viewer's state is told (its count of landings goes up).
void viewer_seek_landed();
// A press or drag on the timeline at `ms` of show time.
void viewer_timeline_seek(uint32_t ms);
// Who knows the show's scenes and length for the timeline (the show);
// the viewer fills in the time of the frame on screen and the pin.
void set_timeline_source(void (*source)(OsdTimeline* timeline));

// --- volume --------------------------------------------------------------------
constexpr int viewer_volume_step = 10;
int viewer_volume();
bool viewer_muted();

// --- ending --------------------------------------------------------------------
// True once the viewer pressed Escape or closed the window (not when the
// show ended by itself): --loop stops then.
bool viewer_quit_requested();

// --- fast-forward ----------------------------------------------------------------
// While on, presentation draws nothing: each presented frame only waits for
// the next refresh of the virtual clock, exactly as a headless flip does,
// so the show reaches the same state as a full run, only faster.
void set_fast_forward(bool on);
bool fast_forward_active();
// What the progress line names while fast-forwarding, and its number in
// the show (1 to 8; 0 for the whole show).
void set_fast_forward_goal(const char* scene, int number = 0);
// A seek's fast-forward, from and to these show times (samples): its
// progress comes up only once it has taken seek_progress_delay_ms, and its
// bar goes by show time. Called after set_fast_forward(true).
constexpr uint64_t seek_progress_delay_ms = 150;
void set_fast_forward_for_seek(uint64_t from_samples, uint64_t to_samples);
// Called by the presentation of a fast-forwarded frame: in a window, the
// progress bar over a black picture (at most ten times a second).
void viewer_fast_forward_progress();
// The progress bar's title, fill (0 to 1000) and line under it, as drawn now.
void fast_forward_progress_text(std::string* title, int* permille, std::string* detail);

// --- status line -------------------------------------------------------------------
// One line on standard error, redrawn in place: scene, show time and total,
// frames per second, volume, paused and muted.
void set_show_length_ms(uint32_t ms);
// Redraws it when due (at most four times a second) or when forced.
void viewer_status_update(bool force);
// Clears it, so that another line can be printed (and at the end).
void viewer_status_clear();
// The line's text as it would be drawn now (tests).
std::string viewer_status_text();

// Back to the state of a fresh process (tests).
void reset_viewer_state();
// A show played again (--loop): its counts start from 0; the volume, the
// mute and the settings stay.
void viewer_start_pass();
