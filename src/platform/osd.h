// The on-screen display: a short message (with the volume as a bar under
// it), the show's timeline, the fast-forward's progress and the key help,
// drawn by the display
// backend over the picture it presents. It is never drawn into the frame,
// the back buffer, a capture or a digest: the backend lays it over the
// window's picture after the frame is final.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How long a message stays up.
constexpr uint64_t osd_message_ms = 2000;

// Called by main: false (--no-osd) keeps messages and the volume bar off;
// the key help and the fast-forward's progress are drawn all the same, as
// the viewer asked for them.
void osd_set_enabled(bool enabled);
bool osd_enabled();

// Called by the viewer: `text` for osd_message_ms of real time, with a bar
// filled `bar` percent under it (-1 for none).
void osd_show_message(const std::string& text, int bar = -1);
// The message now up, "" when none (it expires on the wall clock).
std::string osd_message();
// Takes the message down at once, if it is `text`.
void osd_hide_message(const std::string& text);

// A notice for a desktop launch, where no terminal shows what the program
// says (a settings line not understood, no sound device): up for
// osd_notice_ms of real time from the first draw that can show it, at the
// top left under the message, its lines broken to the overlay's width.
// Notices given before that draw are all shown together. Off with
// --no-osd; not drawn under the key help or a message box.
constexpr uint64_t osd_notice_ms = 6000;
void osd_show_notice(const std::string& text);
// The notices now up, oldest first (they expire on the wall clock).
std::vector<std::string> osd_notices(uint64_t now_ms);

// A word in the top right corner, small, up until hidden ("Paused" while
// the show is paused). Like a message it stays off with --no-osd; it is
// not drawn under the key help (which says so itself) or a message box.
void osd_show_badge(const std::string& text);
void osd_hide_badge();
// The badge now up, "" when none.
std::string osd_badge();

// The key help: one line per key, a key column and what it does.
struct OsdHelpLine {
    const char* keys;
    const char* what;
};
// Shown until hidden; `lines` must outlive it.
void osd_show_help(const std::vector<OsdHelpLine>* lines, const std::string& title);
void osd_hide_help();
bool osd_help_shown();

// The fast-forward's progress: a title, a bar filled `permille`/1000 and a
// line under it. Up until osd_hide_progress.
void osd_show_progress(const std::string& title, int permille, const std::string& detail);
void osd_hide_progress();

// The timeline at the bottom: a bar across the show with the part played
// filled, a playhead, a tick at each scene's start with its name (names
// that would run into the next tick are shortened or left out; the current
// scene's name is always shown) and the time "m:ss.t / m:ss.t" under it.
// Like a message it stays off with --no-osd; it is not drawn (nor hit)
// while the key help is up.
struct OsdTimelineMark {
    std::string name;  // the scene
    uint32_t ms = 0;   // its start in show time
};
struct OsdTimeline {
    uint32_t now_ms = 0;     // the show time of the frame on screen
    // The whole show; 0 when not known yet: the time then reads "m:ss.t / ?"
    // and the bar runs to the next whole minute past the later of now_ms
    // and the last mark.
    uint32_t length_ms = 0;
    std::vector<OsdTimelineMark> marks;  // the scene starts known so far, in show order
    bool pinned = false;     // stays up until hidden or shown again unpinned (a paused show)
};
// Up for osd_message_ms of real time from the first draw that can show it
// (or until hidden, when pinned). Calling it again with the same timeline
// only restarts that time (the viewer calls it at each pointer_moved and
// timeline_seek event); the generation changes only when what is drawn does.
void osd_show_timeline(const OsdTimeline& timeline);
// Moves the playhead of the timeline (cheap; meant for every frame). The
// generation changes only when that moves the playhead by an overlay pixel
// (at the size last drawn), changes the time's tenth or the current scene.
void osd_set_timeline_time(uint32_t now_ms);
void osd_hide_timeline();
// Whether the timeline is up at `now_ms` (wall_clock_ms()).
bool osd_timeline_shown(uint64_t now_ms);

// A message box over the picture (a failed show's messages, drawn in the
// window rather than in a box of the system's, so that the show can close
// it itself): the caption, the text (its lines broken at '\n' and, to fit,
// at spaces; what does not fit below is cut), how to answer it and, when
// closes_at_ms is not 0, the seconds until it closes by itself at that
// wall_clock_ms(). While it is up the picture is dimmed, nothing else of
// the display is drawn and the timeline is not hit.
void osd_show_box(const std::string& caption, const std::string& text, uint64_t closes_at_ms);
void osd_hide_box();
bool osd_box_shown();
// The box's lines at `now_ms` as they are drawn on an overlay of width x
// height, from the caption to the seconds left (tests).
std::vector<std::string> osd_box_lines(uint64_t now_ms, int width, int height);

// --- for the display backends ---------------------------------------------------
// True when something is to be drawn at `now_ms` (wall_clock_ms()).
bool osd_visible(uint64_t now_ms);
// Changes whenever what is drawn changes, so that a backend redraws its
// overlay only then.
uint64_t osd_generation(uint64_t now_ms);
// The pixels of the overlay's image per font pixel, for an output of
// width x height: text stays readable on a large screen.
int osd_scale_for(int width, int height);
// The overlay's image for an output of output_width x output_height pixels:
// its size, each of its pixels covering scale x scale output pixels from
// the output's top left (the last row and column may run past the output).
struct OsdOverlaySize {
    int width = 0;
    int height = 0;
    int scale = 1;
};
OsdOverlaySize osd_overlay_size(int output_width, int output_height);
// The overlay pixel under the window point (x, y) of a window whose size is
// window_width x window_height in the units of its pointer events, when
// its output (what osd_overlay_size is given) is output_width x
// output_height pixels: they differ on a high-density screen.
void osd_overlay_point(int x, int y, int window_width, int window_height, int output_width, int output_height,
                       int* overlay_x, int* overlay_y);
// The show time under the overlay pixel (x, y) of an overlay of width x
// height: true when the timeline is up at `now_ms` and (x, y) is on its bar
// (or within a few pixels of it); the bar's ends give 0 and its last time.
bool osd_timeline_time_at(uint64_t now_ms, int x, int y, int width, int height, uint32_t* ms);
// The show time under column x wherever the pointer is, held to the bar's
// ends (a drag that began on the bar and went off it). With the length
// unknown it may be later than anything known yet.
uint32_t osd_timeline_time_along(int x, int width, int height);
// The scene names as the timeline draws them on an overlay of width x
// height: each from column x, in full or shortened (tests).
struct OsdTimelineLabel {
    int x = 0;
    std::string text;
    bool current = false;  // the scene of now_ms, drawn brighter
};
std::vector<OsdTimelineLabel> osd_timeline_labels(int width, int height);
// Draws everything visible into `pixels`, width x height 32-bit pixels
// 0xAARRGGBB (alpha not premultiplied), `pitch` pixels a row, after
// clearing them to transparent. Lines that do not fit are cut.
void osd_draw(uint64_t now_ms, uint32_t* pixels, int width, int height, int pitch);

// What is up at `now_ms`, for a backend that shows it with elements of its
// own instead of pixels (a browser's page): the message ("" for none) and
// its bar (-1 for none), the key help (null for none) and its title, the
// fast-forward's progress, and the timeline when it is up.
struct OsdContent {
    std::string message;
    int bar = -1;
    const std::vector<OsdHelpLine>* help = nullptr;
    std::string help_title;
    bool progress = false;
    std::string progress_title;
    int permille = 0;
    std::string progress_detail;
    bool timeline_up = false;
    OsdTimeline timeline;
};
OsdContent osd_content(uint64_t now_ms);

// Nothing up, enabled (tests, a new run).
void reset_osd();
