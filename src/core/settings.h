// Settings that stay from one run to the next: the answer to the size
// question, full-screen, the picture's aspect, integer scaling, the
// volume, the mute and the window's size and place, kept in a small text
// file (platform/config_file.h says where):
//
//   size = 320x200
//   fullscreen = no
//
// one "key = value" a line, # starts a comment. Read at start-up of a run
// on screen; written again whenever the viewer answers the size question
// or changes one of them. A damaged line is warned about and its key keeps
// its default; a damaged file never stops the show. A file that was
// refused (unreadable, too large, or with a line that is not understood)
// is never written over: the first change keeps it as PATH.refused-N
// (saying so once) and writes a new file.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"

struct Settings {
    int size = 0;  // 640 or 320; 0 asks the question
    bool fullscreen = true;
    PictureAspect aspect = PictureAspect::four_three;
    bool integer_scale = false;
    int volume = 100;  // 0 to 100
    bool muted = false;
    // The window's size in the screen's units when last seen (0 x 0: as
    // large as fits) and its place (unless window_placed: centred).
    int window_width = 0;
    int window_height = 0;
    bool window_placed = false;
    int window_x = 0;
    int window_y = 0;
};

// The settings a file's text gives, from the defaults; a warning per line
// that is not understood ("LINE N: ...", naming what is used instead).
Settings parse_settings(const std::string& text, std::vector<std::string>* warnings);
// The text of a file holding `settings`; parse_settings reads it back.
std::string format_settings(const Settings& settings);

// --- the settings of this run ---------------------------------------------
// Called by main for a run on screen without --no-config: reads the file
// and from then on writes every change to it. Returns the warnings for main
// to print, each naming the file (and the line); the defaults stand for
// what could not be read. Without this call nothing is read or written.
std::vector<std::string> load_settings(const std::string& path);
// What the file said (the defaults before load_settings, or without a file).
const Settings& stored_settings();
bool settings_kept();

// Called when the viewer changes a setting: kept in the file at once. A
// file that cannot be written is warned about once, through the program's
// messages (the show goes on).
void remember_size(int size);
void remember_fullscreen(bool fullscreen);
void remember_aspect(PictureAspect aspect);
void remember_integer_scale(bool integer_scale);
void remember_volume(int volume);
void remember_muted(bool muted);
// The window's size and place, when they changed (written then only).
void remember_window(int x, int y, int width, int height);

// Nothing read, nothing written, the defaults (tests).
void reset_settings();
