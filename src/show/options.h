// The command line. Each option's help text sits next to its parsing.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "platform/display.h"
#include "show/sequence.h"

struct Options {
    ShowSettings show;
    DisplayOptions display;
    std::string data_folder;  // "" is the current directory
    std::string capture;      // folder, or FILE.mp4; implies headless
    int fps = 60;             // captured frames per second
    CaptureQuality quality = CaptureQuality::balanced;  // of a captured video
    int capture_width = 0;    // --capture-size of a video; 0: the frame's own
    int capture_height = 0;
    bool force = false;       // --force: empty a capture folder of an older capture first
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
    bool no_config = false;   // --no-config: the settings file is neither read nor written
    bool osd = true;          // --no-osd turns the on-screen display off
    std::set<std::string> given;  // the options on the command line, by name
};

// Parses argv into options. On a bad option or value returns false with a
// message in `error`. The same as parse_command_line, then check_options.
bool parse_options(int argc, char** argv, Options* options, std::string* error);
// The two halves of parse_options, for main to put the kept settings
// between them: the options as given, and whether they go together.
bool parse_command_line(int argc, char** argv, Options* options, std::string* error);
bool check_options(const Options& options, std::string* error);

// The kept settings (core/settings.h) for what the command line left
// open, in a run on screen; headless runs and --no-config take none.
struct Settings;
void apply_settings(const Settings& settings, Options* options);

// The --help text.
std::string usage_text();

// Each option with its value's name (nullptr for a flag) and its help, in
// the order of --help: what the man page's options are made from.
struct OptionHelp {
    const char* name;
    const char* value;
    const char* help;
};
std::vector<OptionHelp> option_help();
