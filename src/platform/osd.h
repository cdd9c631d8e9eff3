// The on-screen display: a short message (with the volume as a bar under
// it), the fast-forward's progress and the key help, drawn by the display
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

// --- for the display backends ---------------------------------------------------
// True when something is to be drawn at `now_ms` (wall_clock_ms()).
bool osd_visible(uint64_t now_ms);
// Changes whenever what is drawn changes, so that a backend redraws its
// overlay only then.
uint64_t osd_generation(uint64_t now_ms);
// The pixels of the overlay's image per font pixel, for an output of
// width x height: text stays readable on a large screen.
int osd_scale_for(int width, int height);
// Draws everything visible into `pixels`, width x height 32-bit pixels
// 0xAARRGGBB (alpha not premultiplied), `pitch` pixels a row, after
// clearing them to transparent. Lines that do not fit are cut.
void osd_draw(uint64_t now_ms, uint32_t* pixels, int width, int height, int pitch);

// What is up at `now_ms`, for a backend that shows it with elements of its
// own instead of pixels (a browser's page): the message ("" for none) and
// its bar (-1 for none), the key help (null for none) and its title, and
// the fast-forward's progress.
struct OsdContent {
    std::string message;
    int bar = -1;
    const std::vector<OsdHelpLine>* help = nullptr;
    std::string help_title;
    bool progress = false;
    std::string progress_title;
    int permille = 0;
    std::string progress_detail;
};
OsdContent osd_content(uint64_t now_ms);

// Nothing up, enabled (tests, a new run).
void reset_osd();
