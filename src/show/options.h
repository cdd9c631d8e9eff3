// The command line. Each option's help text sits next to its parsing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "show/sequence.h"

struct Options {
    ShowSettings show;
    DisplayOptions display;
    std::string data_folder;  // "" is the current directory
    std::string capture;      // folder, or FILE.mp4; implies headless
    int fps = 60;             // captured frames per second
    int refresh = 60;         // the display's refresh rate, in every mode
    std::string digest;       // --digest FILE; implies headless
    bool digest_pngs = false; // --digest-png FIRST-LAST
    uint64_t digest_png_first = 0;
    uint64_t digest_png_last = 0;
    bool fps_given = false;
    bool verbose = false;
    std::string frame_times;  // --frame-times FILE (a window's run)
    std::string screenshot_dir;  // "" is the current folder
    bool list_scenes = false;
    bool loop = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses argv into options. On a bad option or value returns false with a
// message in `error`.
bool parse_options(int argc, char** argv, Options* options, std::string* error);

// The --help text.
std::string usage_text();
