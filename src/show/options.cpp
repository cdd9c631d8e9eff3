/*
 * Turns the command line into an Options by way of one table, whose rows pair each option's name
 * and help with the function that stores it. parse_command_line looks up each argument and lets
 * its row write the fields; check_options then refuses combinations that do not go together,
 * whatever order they came in. Between the two passes go the fields and the set of names given,
 * which tells a default that was asked for from an option left out. usage_text and option_help
 * read the same table, so a new row reaches the parser, --help and the man page together.
 */
#include "show/options.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "core/viewer_keys.h"
#include "show/option_values.h"

namespace {

// One row of the table. Whether value is null decides if the parser takes an argument for the
// option, and the same text names that argument in the help and in the "needs a value" message.
struct OptionSpec {
    const char* name;
    const char* value;  // nullptr for a flag
    const char* help;
    // Applies the option; returns false with a message for a bad value.
    std::function<bool(Options*, const char*, std::string*)> apply;
};

// The longest --seconds: over 46 days, and its milliseconds fit 32 bits.
constexpr uint32_t max_seconds = 4000000;
// The most frames --digest-png writes.
constexpr uint64_t max_digest_pngs = 10001;

// Puts the strict 64-bit parser behind long bounds. low and high must not be negative, because the
// casts would turn a negative bound into a huge one. As high is itself a long, an accepted number
// fits when cast back. On failure *out keeps its value.
bool parse_int(const char* text, long low, long high, long* out)
{
    uint64_t v = 0;
    if (!parse_whole_number(text, static_cast<uint64_t>(low), static_cast<uint64_t>(high), &v))
        return false;
    *out = static_cast<long>(v);
    return true;
}

// The table is built on the first call and lives until the program ends, so pointers to its rows
// and their texts stay valid for callers. The order of the rows is the order of the help and of
// the man page.
const std::vector<OptionSpec>& option_specs()
{
    static const std::vector<OptionSpec> specs = {
        {"--data", "DIR", "folder holding BROVANEL.DAT and BROVANEL.S3M (default: the current folder, else the pack "
                         "folder beside the program, else the installed data folder: the first that holds "
                         "BROVANEL.DAT)",
         [](Options* o, const char* v, std::string*) {
             // An empty value is accepted here, unlike for --capture or --digest: it stores the
             // same "" the field starts with.
             o->data_folder = v;
             return true;
         }},
        {"--size", "WxH", "640x480 or 320x200: answers the start-up question without asking",
         [](Options* o, const char* v, std::string* e) {
             // The match is exact, so "640X480" is refused. Only the width is stored, and it
             // stands for the whole frame size.
             if (std::strcmp(v, "640x480") == 0) {
                 o->show.size = 640;
             } else if (std::strcmp(v, "320x200") == 0) {
                 o->show.size = 320;
             } else {
                 *e = std::string("--size takes 640x480 or 320x200, not \"") + v + "\"";
                 return false;
             }
             return true;
         }},
        {"--window", nullptr, "play in a window instead of full-screen",
         [](Options* o, const char*, std::string*) {
             // --window and --fullscreen write the same field, so the field alone shows only the
             // later of the two; check_options finds the clash through the names given.
             o->display.fullscreen = false;
             return true;
         }},
        {"--fullscreen", nullptr, "play full-screen (the default, unless the settings file says otherwise)",
         [](Options* o, const char*, std::string*) {
             o->display.fullscreen = true;
             return true;
         }},
        {"--scale", "N", "with --window: scale the picture by a whole factor N (1 to 8; default: fits the screen)",
         [](Options* o, const char* v, std::string* e) {
             long n = 0;
             if (!parse_int(v, 1, 8, &n)) {
                 *e = std::string("--scale takes a whole number from 1 to 8, not \"") + v + "\"";
                 return false;
             }
             // check_option_combinations reads a scale of 0 as none asked for, which the low bound
             // of 1 keeps free.
             o->display.scale = static_cast<int>(n);
             return true;
         }},
        {"--pixel-format", "F", "back buffer format: 32, 32-swapped, 24, 24-swapped, 565 or 565-swapped (default 32)",
         [](Options* o, const char* v, std::string* e) {
             struct Name {
                 const char* name;
                 DisplayPixelFormat format;
             };
             // Names are compared exactly, in lower case. A new format needs a row here, and its
             // name in the help and in the error message below, which are written out by hand.
             static const Name names[] = {
                 {"32", DisplayPixelFormat::rgb32},       {"32-swapped", DisplayPixelFormat::rgb32_swapped},
                 {"24", DisplayPixelFormat::rgb24},       {"24-swapped", DisplayPixelFormat::rgb24_swapped},
                 {"565", DisplayPixelFormat::rgb565},     {"565-swapped", DisplayPixelFormat::rgb565_swapped},
             };
             for (const Name& n : names) {
                 if (std::strcmp(v, n.name) == 0) {
                     o->display.format = n.format;
                     return true;
                 }
             }
             *e = std::string("--pixel-format takes 32, 32-swapped, 24, 24-swapped, 565 or 565-swapped, not \"") +
                  v + "\"";
             return false;
         }},
        {"--headless", nullptr, "no window and no sound device: a virtual clock plays the show as fast as it can, "
                                "the same on every machine",
         [](Options* o, const char*, std::string*) {
             o->show.headless = true;
             return true;
         }},
        {"--capture", "PATH", "headless, and record the show: PATH/frame-NNNNNN.png and PATH/audio.wav, "
                              "or a video with sound when PATH ends in .mp4, .mov, .mkv or .webm, in any case "
                              "(needs ffmpeg)",
         [](Options* o, const char* v, std::string* e) {
             // An empty capture means "no capture" to the checks and to run_program, so
             // "--capture=" has to be refused here or it would pass for an option never given.
             if (!*v) {
                 *e = "--capture needs a folder or a video file name (.mp4, .mov, .mkv or .webm)";
                 return false;
             }
             o->capture = v;
             // Headless is set while parsing, so the later checks need to test only this one field
             // to cover a capture too.
             o->show.headless = true;
             return true;
         }},
        {"--fps", "N", "with --capture: frames per second of the recording (1 to 240, default 60), each the "
                       "frame on screen at its instant; the show itself, a --digest and --seconds keep to its "
                       "refresh whatever N is (with --headless alone it changes nothing)",
         [](Options* o, const char* v, std::string* e) {
             long n = 0;
             if (!parse_int(v, 1, 240, &n)) {
                 *e = std::string("--fps takes a whole number from 1 to 240, not \"") + v + "\"";
                 return false;
             }
             o->fps = static_cast<int>(n);
             // fps starts at 60, so the number cannot tell "--fps 60" from no --fps; this flag
             // can, and the check on combinations relies on it.
             o->fps_given = true;
             return true;
         }},
        {"--quality", "Q", "how a --capture video is encoded by x264, with the size and SSIM of the whole show at "
                           "640x480: fast (ultrafast CRF 15: 391 MB, SSIM 0.988; the quickest, the largest file), "
                           "balanced (the default; veryfast CRF 18: 169 MB, SSIM 0.980; a file to share, in about "
                           "2.5 times fast's time) or best (medium CRF 12: 301 MB, SSIM 0.994; the highest quality, "
                           "in about 6 times fast's time); refused with a folder of PNG frames, which it would not "
                           "change",
         [](Options* o, const char* v, std::string* e) {
             struct Name {
                 const char* name;
                 CaptureQuality quality;
             };
             // The list is a temporary that lives as long as the loop. No flag is kept beside the
             // value: whether --quality was given is read from the set of names.
             for (Name n : {Name{"fast", CaptureQuality::fast}, Name{"balanced", CaptureQuality::balanced},
                            Name{"best", CaptureQuality::best}}) {
                 if (std::strcmp(v, n.name) == 0) {
                     o->quality = n.quality;
                     return true;
                 }
             }
             *e = std::string("--quality takes fast, balanced or best, not \"") + v + "\"";
             return false;
         }},
        {"--capture-size", "WxH", "the size of a --capture video (even, up to 7680x4320; for example "
                                  "1440x1080 or 2880x2160, which video sites keep far more of than of 640x480): "
                                  "the picture as a window of that size shows it (see --aspect and "
                                  "--integer-scale), between black bars where it does not fill it; the default "
                                  "is the show's own size. PNG frames are always the show's own",
         [](Options* o, const char* v, std::string* e) {
             long width = 0, height = 0;
             // The text is split at the first x: "1440x1080" gives "1440" and "1080". A second x
             // stays in the height, as in "1440x1080x2", and is refused there because the parser
             // takes digits only.
             const char* x = std::strchr(v, 'x');
             std::string w = x ? std::string(v, x) : std::string();
             // The order of the tests matters: a missing x ends the condition before x + 1 is
             // formed from a null pointer, and the evenness tests run only on numbers that were
             // parsed. 1441x1080 is within the bounds but fails for its odd width.
             if (!x || !parse_int(w.c_str(), 2, 7680, &width) || !parse_int(x + 1, 2, 4320, &height) ||
                 width % 2 != 0 || height % 2 != 0) {
                 *e = std::string("--capture-size takes WIDTHxHEIGHT, each even, from 2x2 to 7680x4320, not \"") +
                      v + "\"";
                 return false;
             }
             // Both sides are stored only once both are good, and each is at least 2, so a width
             // above 0 is enough to say later that a size was given.
             o->capture_width = static_cast<int>(width);
             o->capture_height = static_cast<int>(height);
             return true;
         }},
        {"--force", nullptr, "with --capture: replace a video file that is already there, or first remove an "
                             "older capture from a folder (its frame-*.png, audio.wav and unfinished files, and "
                             "nothing else); either is otherwise refused",
         [](Options* o, const char*, std::string*) {
             o->force = true;
             return true;
         }},
        {"--refresh", "HZ", "the display's refresh rate, in a window, full-screen and headless alike (50 to 120, "
                            "default 60): the show flips and its 10 ms timer ticks at most once per refresh",
         [](Options* o, const char* v, std::string* e) {
             long n = 0;
             // The bounds are shared constants, but the message and the help spell out 50 and 120,
             // so a change to the constants has to be made in those texts too.
             if (!parse_int(v, min_refresh_rate, max_refresh_rate, &n)) {
                 *e = std::string("--refresh takes a whole number of Hz from 50 to 120, not \"") + v + "\"";
                 return false;
             }
             o->refresh = static_cast<int>(n);
             return true;
         }},
        {"--seconds", "S", "end the show after S seconds of show time, exactly, a fade under way or not (exit "
                           "status 0; a capture is that long); with --start, S seconds from where it starts (a "
                           "scene's start, or the time given); the show then also plays without its module",
         [](Options* o, const char* v, std::string* e) {
             // The milliseconds go straight into the show's settings: "2.5" stores 2500, and the
             // largest value, 4000000, stores 4000000000, below the 32-bit limit of 4294967295.
             // Since 0 is refused and fractions round up, a given limit is at least 1 ms, which
             // leaves 0 to mean no limit in show_bound.
             if (!parse_seconds(v, max_seconds, &o->show.seconds_ms)) {
                 *e = std::string("--seconds takes a positive number of seconds (such as 20 or 2.5) up to ") +
                      std::to_string(max_seconds) + ", not \"" + v + "\"";
                 return false;
             }
             return true;
         }},
        {"--verbose", nullptr, "log the data folder and each scene's start and end (show time, and why it ended) "
                               "on stderr; in a window also each scene's frames made, shown and left out to "
                               "catch up",
         [](Options* o, const char*, std::string*) {
             o->verbose = true;
             return true;
         }},
        {"--frame-times", "FILE", "in a window: write one line per frame to FILE: its scene, its refresh time in "
                                  "the show, the moment it reached the screen (or - when it was left out to "
                                  "catch up), and the real time it took to make and to present (or -), in "
                                  "microseconds (for bench/realtime.sh and bench/window_load.sh)",
         [](Options* o, const char* v, std::string* e) {
             // An empty name would read as "no frame times wanted" everywhere else, so it is an
             // error here.
             if (!*v) {
                 *e = "--frame-times needs a file name";
                 return false;
             }
             o->frame_times = v;
             return true;
         }},
        {"--aspect", "A", "4:3 (default: both frame sizes shown as the 4:3 pictures they were made for, "
                          "320x200 rows stretched by 1.2) or square (square pixels)",
         [](Options* o, const char* v, std::string* e) {
             if (std::strcmp(v, "4:3") == 0) {
                 o->display.aspect = PictureAspect::four_three;
             } else if (std::strcmp(v, "square") == 0) {
                 o->display.aspect = PictureAspect::square;
             } else {
                 *e = std::string("--aspect takes 4:3 or square, not \"") + v + "\"";
                 return false;
             }
             return true;
         }},
        {"--integer-scale", nullptr, "scale the picture by whole factors only (bigger black bars, "
                                     "every pixel the same size)",
         [](Options* o, const char*, std::string*) {
             o->display.integer_scale = true;
             return true;
         }},
        {"--screenshot-dir", "DIR", "where F12 saves screenshots (default: the current folder)",
         [](Options* o, const char* v, std::string* e) {
             if (!*v) {
                 *e = "--screenshot-dir needs a folder";
                 return false;
             }
             o->screenshot_dir = v;
             return true;
         }},
        {"--list-scenes", nullptr, "print the eight scenes with their start times (as --start takes a time) "
                                   "and exit (plays the show through quickly, without a window)",
         [](Options* o, const char*, std::string*) {
             o->list_scenes = true;
             return true;
         }},
        {"--start", "POINT", "start at a scene, by name (in any case) or number 1 to 8 (see --list-scenes), at a "
                             "time of the show as M:SS, H:MM:SS or seconds with an s (2:57, 1:23.5, 1:02:03, "
                             "177.5s), or at seconds into a scene (tunnel+10, 3+2.5s, closing+1:05); a plain "
                             "number is a scene's, and times are whole milliseconds (at most three digits after "
                             "the point); what comes before the start is played through quickly, without picture "
                             "or sound, its first frame is the one a whole show has there, and a capture from it "
                             "is that stretch of a whole capture",
         [](Options* o, const char* v, std::string* e) {
             // Parsed into a local first, so that a bad start point leaves the one in the options
             // as it was. The parser gets the error string itself, as this row adds no message of
             // its own.
             StartPoint point;
             if (!parse_start_point(v, &point, e))
                 return false;
             o->show.start = point;
             return true;
         }},
        {"--loop", nullptr, "play the show again from the start each time it ends",
         [](Options* o, const char*, std::string*) {
             o->loop = true;
             return true;
         }},
        {"--quiet", nullptr, "no status line on the terminal",
         [](Options* o, const char*, std::string*) {
             o->quiet = true;
             return true;
         }},
        {"--no-osd", nullptr, "no messages or volume bar over the picture (the key help and the fast-forward's "
                              "progress bar still show)",
         [](Options* o, const char*, std::string*) {
             // The one on-screen display field starts true, so this flag clears it where most
             // flags set theirs.
             o->osd = false;
             return true;
         }},
        {"--no-config", nullptr, "neither read nor write the settings file (~/.config/brovanel/brovanel.conf)",
         [](Options* o, const char*, std::string*) {
             o->no_config = true;
             return true;
         }},
        {"--digest", "FILE", "headless, and write FILE: one line per frame shown (frame, show time in ms, "
                             "scene, hash of the 32-bit frame), then digests of the whole show and of its music",
         [](Options* o, const char* v, std::string* e) {
             if (!*v) {
                 *e = "--digest needs a file name";
                 return false;
             }
             o->digest = v;
             // As with --capture, setting headless here lets --digest work without --headless
             // beside it.
             o->show.headless = true;
             return true;
         }},
        {"--digest-png", "A-B", "with --digest, which it needs: also write frames A to B (at most 10001) as "
                                "FILE.frame-NNNNNN.png",
         [](Options* o, const char* v, std::string* e) {
             // Both ends count: 5000-15000 is 10001 frames, the most allowed, and 5000-15001 is
             // refused.
             if (!parse_frame_range(v, max_digest_pngs, &o->digest_png_first, &o->digest_png_last)) {
                 *e = std::string("--digest-png takes a range A-B of frame numbers, A at most B, of at most ") +
                      std::to_string(max_digest_pngs) + " frames, not \"" + v + "\"";
                 return false;
             }
             // First and last both start at 0, so the numbers alone could not say whether a range
             // was asked for.
             o->digest_pngs = true;
             return true;
         }},
        {"--version", nullptr, "print the version and exit",
         [](Options* o, const char*, std::string*) {
             o->version = true;
             return true;
         }},
        {"--help", nullptr, "print this help and exit (-h does the same)",
         [](Options* o, const char*, std::string*) {
             // Only noted here; run_program prints the help once the whole line has been parsed. A
             // bad option after --help is therefore still an error, while options that merely
             // clash are not, as the help comes before check_options.
             o->help = true;
             return true;
         }},
    };
    return specs;
}

}  // namespace

// Copies the rows without their functions. The texts are not copied: the pointers lead to string
// literals, which last as long as the program.
std::vector<OptionHelp> option_help()
{
    std::vector<OptionHelp> table;
    for (const OptionSpec& s : option_specs())
        table.push_back({s.name, s.value, s.help});
    return table;
}

namespace {

// Options that would otherwise be ignored in the company they are in.
bool check_option_combinations(const Options& o, std::string* error)
{
    // Tests the final fullscreen value and not whether --window was given, because run_program
    // applies the kept settings before this check and they may have a say in it.
    if (o.display.scale != 0 && o.display.fullscreen) {
        *error = "--scale needs --window (full-screen fits the picture to the screen)";
        return false;
    }
    // A capture sets headless by itself, so the message names the option the user typed.
    // run_program loads the kept settings only for runs on screen, so they do not bring a window
    // into a headless run.
    if (o.show.headless && !o.display.fullscreen) {
        *error = std::string(o.capture.empty() ? "--headless" : "--capture") + " opens no window: drop --window";
        return false;
    }
    if (o.digest_pngs && o.digest.empty()) {
        *error = "--digest-png writes frames beside the --digest file: it needs --digest FILE";
        return false;
    }
    if (o.list_scenes && o.show.start.given) {
        *error = "--list-scenes lists every scene from the show's start: it takes no --start";
        return false;
    }
    // Headless covers --capture as well, which sets it.
    if (o.fps_given && !o.show.headless) {
        *error = "--fps sets the frame rate of a capture: it needs --capture (or --headless)";
        return false;
    }
    // Goes by the name given, since quality has a default: "--quality balanced" without a capture
    // is refused just as "--quality best" is.
    if (o.given.count("--quality") && o.capture.empty()) {
        *error = "--quality sets how a captured video is encoded: it needs --capture";
        return false;
    }
    if (o.capture_width > 0 && o.capture.empty()) {
        *error = "--capture-size sets the size of a captured video: it needs --capture";
        return false;
    }
    if (o.force && o.capture.empty()) {
        *error = "--force replaces an older capture (a folder's or a video file): it needs --capture";
        return false;
    }
    // Has to come before the headless test below: a capture is headless too, and would otherwise
    // be told about a --headless that was not typed.
    if (o.loop && !o.capture.empty()) {
        *error = "--loop cannot be combined with --capture";
        return false;
    }
    if (o.loop && o.show.headless) {
        *error = "--loop plays in a window; it cannot be combined with --headless";
        return false;
    }
    if (!o.frame_times.empty() && o.show.headless) {
        *error = "--frame-times times a run in a window; a headless run has no real time";
        return false;
    }
    // The first clash found is the one reported, so a command line with several shows them one run
    // at a time.
    return true;
}

}  // namespace

bool parse_options(int argc, char** argv, Options* options, std::string* error)
{
    // The && keeps the checks from running on half-parsed options and from replacing the parser's
    // message. No kept settings are applied on this path.
    return parse_command_line(argc, argv, options, error) && check_options(*options, error);
}

bool check_options(const Options& options, std::string* error)
{
    // Only the set of names can show this clash. It is tested first, before the fullscreen value
    // left by the later option is used to judge --scale and headless runs.
    if (options.given.count("--window") && options.given.count("--fullscreen")) {
        *error = "--window and --fullscreen: choose one";
        return false;
    }
    return check_option_combinations(options, error);
}

// Works from left to right and stops at the first error, with the options before it already
// applied, so the contents are not to be used after a false. An option given twice is applied
// twice, and the later value stands.
bool parse_command_line(int argc, char** argv, Options* options, std::string* error)
{
    // argv[0] is the program's own name and is skipped.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string inline_value;
        bool has_inline = false;
        size_t eq = arg.find('=');
        // rfind from position 0 is a test for the prefix "--". The split is at the first '=', so
        // "--data=a=b" is --data with the value "a=b". An argument without the two dashes is not
        // split.
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_inline = true;
        }
        // Replaced before the lookup, so -h needs no row and is recorded as --help.
        if (arg == "-h")
            arg = "--help";
        const OptionSpec* spec = nullptr;
        // The loop does not stop at a match, which makes no difference while the names in the
        // table are unique. The pointer kept is to a row of the static table, so it outlasts the
        // loop.
        for (const OptionSpec& s : option_specs()) {
            if (arg == s.name)
                spec = &s;
        }
        // Plain words end up here too, as the program takes no arguments other than options. The
        // message quotes argv[i] because arg may have lost its "=value" by now.
        if (!spec) {
            *error = "unknown option \"" + std::string(argv[i]) + "\" (see --help)";
            return false;
        }
        const char* value = nullptr;
        if (spec->value) {
            if (has_inline) {
                // Points into inline_value, which ends with this turn of the loop, so a row must
                // copy the text or parse it at once and not keep the pointer. "--data=" gives an
                // empty value here, not a missing one.
                value = inline_value.c_str();
            } else if (i + 1 < argc) {
                // Takes the next argument whatever it looks like and moves i past it: in "--data
                // --loop" the folder is "--loop", and no loop is set.
                value = argv[++i];
            } else {
                *error = std::string(spec->name) + " needs a value " + spec->value;
                return false;
            }
        } else if (has_inline) {
            *error = std::string(spec->name) + " takes no value";
            return false;
        }
        // A flag gets "" in place of null, so that no row is handed a null pointer to compare or
        // build a string from.
        if (!spec->apply(options, value ? value : "", error))
            return false;
        // Recorded only after the value was accepted, and under the table's name, which is the
        // spelling the given.count tests use.
        options->given.insert(spec->name);
    }
    return true;
}

namespace {

// The help's widest line, and where each option's text starts.
constexpr size_t help_columns = 80;
// Shared by usage_text, which pads the option column to it, and wrapped_help, which indents by it;
// the two line up only while both use this value.
constexpr size_t help_indent = 22;

// `text` broken at spaces into lines of at most help_columns, each line
// after the first indented under the first's start (help_indent).
std::string wrapped_help(const std::string& text)
{
    // 80 - 22 leaves 58 characters of help on a line.
    const size_t room = help_columns - help_indent;
    std::string out, line;
    for (size_t at = 0; at < text.size();) {
        // After the last word find returns npos, which min turns into the end of the text.
        size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        // Skips the space. After the last word this is one past the size, which ends the loop.
        at = end + 1;
        // The 1 is the space before the word: with 50 characters on the line, a word of 7 makes 58
        // and fits, while one of 8 makes 59 and starts a new line. The test for an empty line lets
        // a word longer than the room stand whole on its own line, without an empty line before
        // it.
        if (!line.empty() && line.size() + 1 + word.size() > room) {
            out += line + "\n" + std::string(help_indent, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is still held in line when the loop ends. It gets no newline here; usage_text
    // adds it.
    return out + line;
}

}  // namespace

std::string usage_text()
{
    std::string text =
        "Usage: brovanel [OPTION]...\n"
        "Plays the Brovanel demo: eight software-rendered scenes in time with its music.\n"
        "Escape or closing the window ends the show.\n\n"
        "Options:\n";
    for (const OptionSpec& s : option_specs()) {
        std::string left = "  ";
        left += s.name;
        if (s.value) {
            left += ' ';
            left += s.value;
        }
        // The name must leave at least one blank before the help. "  --frame-times FILE" is 20
        // characters and is padded to 22; "  --screenshot-dir DIR" is 22 already, so its help
        // starts on the next line at the same indent.
        if (left.size() < help_indent) {
            left.resize(help_indent, ' ');
        } else {
            left += '\n';
            left.append(help_indent, ' ');
        }
        text += left;
        text += wrapped_help(s.help);
        text += '\n';
    }
    text += "\nKeys:\n";
    // The key list and the text after it do not go through wrapped_help, so they have to bring
    // their own line breaks.
    text += viewer_keys_help();
    // The statuses listed are the ones run_program returns, written out by hand: a change to its
    // return values has to be repeated here.
    text +=
        "\nWithout --data, BROVANEL.DAT and BROVANEL.S3M are looked for in the current\n"
        "folder, then in the pack folder the build made beside the program, then in the\n"
        "installed data folder (--verbose says which folder was used).\n"
        "\nExit status:\n"
        "  0  the show ended by itself, or the viewer ended it (Escape, closing the\n"
        "     window)\n"
        "  1  a file it needs is missing or damaged (the message names the file and the\n"
        "     fault), the capture failed while recording, or --digest-png asked for\n"
        "     frames past the show's end\n"
        "  2  a bad option, no display to open a window on, a capture target that cannot\n"
        "     be used (another capture is writing it, a folder holds an older capture or\n"
        "     the video file is there, and --force is not given), or an output (--digest,\n"
        "     --frame-times, --capture, --screenshot-dir) that names one of the show's\n"
        "     inputs (the archive, the module, the settings file); also when the display\n"
        "     went away under the window\n"
        "  128+N  signal N ended it (130: SIGINT, 143: SIGTERM), unless the show had\n"
        "         failed before\n"
        "\nA failed show's message box, and the size question, close by themselves on\n"
        "SIGINT or SIGTERM, when --seconds runs out, and after 60 s without an answer\n"
        "(BROVANEL_BOX_SECONDS=N: after N seconds).\n";
    return text;
}
