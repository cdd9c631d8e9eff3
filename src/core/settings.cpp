/*
 * Holds the settings in memory and mirrors them in a text file of "key = value" lines.
 * load_settings sets the path and parses the file; each remember function then changes the stored
 * copy and has write_store put the whole file out again. Before a load, or with an empty path,
 * changes live in memory only. A file that gave a read error or any warning counts as refused, and
 * must be moved aside before the first write.
 */
#include "core/settings.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/config_file.h"
#include "platform/messages.h"
#include "platform/osd.h"

namespace {

// load_settings and reset_settings replace this as a whole, so path, refusal and the said-once
// flag never outlive the file they belong to.
struct Store {
    std::string path;  // "" while nothing is kept
    Settings settings;
    bool said_write_failure = false;
    // A file that was refused (unreadable, too large, or with a line that
    // is not understood) is never written over: the first change keeps it
    // aside as PATH.refused-N, then writes a new file.
    bool refused = false;
    // Filled when load_settings reads the file, and handed to keep_config_file_aside when that
    // file has to be moved.
    ConfigFileStamp refused_file;
};

Store store;

// Carriage returns go as well, so a file with CRLF line ends reads the same. Text of nothing but
// blanks becomes "".
std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Exact, lower-case words only; on anything else the target keeps its value, which is how a
// default survives a bad line.
bool parse_yes_no(const std::string& value, bool* out)
{
    if (value == "yes") {
        *out = true;
        return true;
    }
    if (value == "no") {
        *out = false;
        return true;
    }
    return false;
}

bool parse_volume(const std::string& value, int* out)
{
    // Digits only and at most three of them, so signs are refused and atoi cannot overflow. "007"
    // passes as 7; "101" gets this far but fails the limit below.
    if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int v = std::atoi(value.c_str());
    if (v > 100)
        return false;
    *out = v;
    return true;
}

// "WxH" or "X,Y": two whole numbers apart, each within its bounds.
bool parse_pair(const std::string& value, char between, int low, int high, int* a, int* b)
{
    // Splits at the first separator; a second one ends up in the right-hand number and is refused
    // there as a non-digit, as in "640x480x2".
    size_t at = value.find(between);
    if (at == std::string::npos)
        return false;
    auto number = [low, high](std::string text, int* out) {
        // The sign is taken off before the digit check, so a lone "-" is left empty and refused.
        bool negative = !text.empty() && text[0] == '-';
        if (negative)
            text.erase(0, 1);
        // Five digits at most keep atoi within int; the bounds are checked on the signed result.
        if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int v = std::atoi(text.c_str()) * (negative ? -1 : 1);
        if (v < low || v > high)
            return false;
        *out = v;
        return true;
    };
    // Both numbers are read before either is stored: with a lower bound of 100, "800x50" changes
    // nothing, not even the width.
    int first = 0, second = 0;
    if (!number(value.substr(0, at), &first) || !number(value.substr(at + 1), &second))
        return false;
    *a = first;
    *b = second;
    return true;
}

const char* yes_no(bool value)
{
    return value ? "yes" : "no";
}

// One key's value into `settings`; false with what the key takes.
bool apply_setting(const std::string& key, const std::string& value, Settings* settings, std::string* takes)
{
    // Each known key fills `takes` before its value is tested. parse_settings relies on this:
    // after a false return, an empty `takes` means the key is unknown, a filled one that the value
    // is bad. A new key needs the same order, and a matching line in format_settings.
    if (key == "size") {
        *takes = "640x480, 320x200 or ask; the default ask is used";
        // A size of 0 stands for "ask".
        if (value == "640x480")
            settings->size = 640;
        else if (value == "320x200")
            settings->size = 320;
        else if (value == "ask")
            settings->size = 0;
        else
            return false;
        return true;
    }
    if (key == "fullscreen") {
        *takes = "yes or no; the default yes is used";
        return parse_yes_no(value, &settings->fullscreen);
    }
    if (key == "aspect") {
        *takes = "4:3 or square; the default 4:3 is used";
        if (value == "4:3")
            settings->aspect = PictureAspect::four_three;
        else if (value == "square")
            settings->aspect = PictureAspect::square;
        else
            return false;
        return true;
    }
    if (key == "integer-scale") {
        *takes = "yes or no; the default no is used";
        return parse_yes_no(value, &settings->integer_scale);
    }
    if (key == "volume") {
        *takes = "a whole number from 0 to 100; the default 100 is used";
        return parse_volume(value, &settings->volume);
    }
    if (key == "muted") {
        *takes = "yes or no; the default no is used";
        return parse_yes_no(value, &settings->muted);
    }
    if (key == "window-size") {
        *takes = "WxH (each 100 to 16384) or fit; the default fit is used";
        if (value == "fit") {
            // 0 by 0 stands for "fit"; format_settings writes a size only when both are above 0.
            settings->window_width = settings->window_height = 0;
            return true;
        }
        return parse_pair(value, 'x', 100, 16384, &settings->window_width, &settings->window_height);
    }
    if (key == "window-position") {
        *takes = "X,Y (each -16384 to 16384) or centred; the default centred is used";
        if (value == "centred") {
            settings->window_placed = false;
            return true;
        }
        // The position counts as placed only once both numbers have been accepted.
        if (!parse_pair(value, ',', -16384, 16384, &settings->window_x, &settings->window_y))
            return false;
        settings->window_placed = true;
        return true;
    }
    *takes = "";
    return false;
}

void say_write_failure(const std::string& error)
{
    // One flag serves failed writes and failed moves alike: later changes still try to write, but
    // the viewer is told once per load.
    if (!store.said_write_failure) {
        store.said_write_failure = true;
        say("the settings cannot be kept: %s", error.c_str());
        osd_show_notice("The settings cannot be kept: " + error);
    }
}

// The refused file moved out of the way, said once; false when it stays
// where it is (and is then never written over).
bool keep_refused_file_aside()
{
    std::string aside, error;
    if (!keep_config_file_aside(store.path, store.refused_file, &aside, &error)) {
        // `refused` stays set, so the next change tries the move again.
        say_write_failure(error + "; it was refused at start and is left as it is");
        return false;
    }
    store.refused = false;
    if (!aside.empty())
        say("%s was refused at start: it is kept as %s, and the settings are written to a new %s", store.path.c_str(),
            aside.c_str(), store.path.c_str());
    return true;
}

void write_store()
{
    if (store.path.empty())
        return;
    // This has to come before the write, which would otherwise replace the refused file's
    // contents.
    if (store.refused && !keep_refused_file_aside())
        return;
    std::string error;
    // The file is built from the settings alone, so comments, unknown keys and line order from the
    // old one do not carry over.
    if (!write_config_file(store.path, format_settings(store.settings), &error))
        say_write_failure(error);
}

}  // namespace

// Starts from the defaults and applies the lines in order, so a key given twice keeps its last
// good value. A bad line costs one warning and the rest are still read. `warnings` must not be
// null.
Settings parse_settings(const std::string& text, std::vector<std::string>* warnings)
{
    Settings settings;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A '#' anywhere starts a comment, so no value can contain one. "volume = 80 # low" leaves
        // "volume = 80", then key "volume" and value "80".
        std::string content = trim(line.substr(0, line.find('#')));
        if (content.empty())
            continue;
        // Quotes the line with its comment, as the user sees it in the file.
        std::string where = "line " + std::to_string(number) + " \"" + trim(line) + "\": ";
        size_t eq = content.find('=');
        if (eq == std::string::npos) {
            warnings->push_back(where + "not \"key = value\"; the line is ignored");
            continue;
        }
        std::string key = trim(content.substr(0, eq));
        std::string value = trim(content.substr(eq + 1));
        std::string takes;
        if (apply_setting(key, value, &settings, &takes))
            continue;
        if (takes.empty())
            warnings->push_back(where + "unknown key \"" + key + "\"; the line is ignored");
        else
            warnings->push_back(where + key + " takes " + takes);
    }
    return settings;
}

// Writes the keys and words apply_setting reads back; a spelling it does not know would bring a
// warning at the next load, and with it a refused file.
std::string format_settings(const Settings& settings)
{
    std::string text = "# Brovanel's settings, written when they are changed in the program (see brovanel(6)).\n";
    text += std::string("size = ") + (settings.size == 640 ? "640x480" : settings.size == 320 ? "320x200" : "ask") +
            "\n";
    text += std::string("fullscreen = ") + yes_no(settings.fullscreen) + "\n";
    text += std::string("aspect = ") + (settings.aspect == PictureAspect::square ? "square" : "4:3") + "\n";
    text += std::string("integer-scale = ") + yes_no(settings.integer_scale) + "\n";
    text += "volume = " + std::to_string(settings.volume) + "\n";
    text += std::string("muted = ") + yes_no(settings.muted) + "\n";
    text += "window-size = " +
            (settings.window_width > 0 && settings.window_height > 0
                 ? std::to_string(settings.window_width) + "x" + std::to_string(settings.window_height)
                 : std::string("fit")) +
            "\n";
    text += "window-position = " +
            (settings.window_placed ? std::to_string(settings.window_x) + "," + std::to_string(settings.window_y)
                                    : std::string("centred")) +
            "\n";
    return text;
}

std::vector<std::string> load_settings(const std::string& path)
{
    store = Store();
    if (path.empty())
        return {"neither XDG_CONFIG_HOME nor HOME is set: the settings are not kept"};
    store.path = path;
    std::string text, error;
    bool exists = false;
    // On a read error the fresh Store above still holds the defaults, and the path stays set so
    // that later changes can be kept.
    if (!read_config_file(path, &text, &exists, &error, &store.refused_file)) {
        store.refused = true;
        return {path + ": " + error + "; the default settings are used"};
    }
    std::vector<std::string> warnings;
    store.settings = parse_settings(text, &warnings);
    // One warning is enough to refuse the file, though its good lines are in use: rewriting it
    // would lose what the user meant by the bad one.
    store.refused = !warnings.empty();
    for (std::string& warning : warnings)
        warning = path + " " + warning;
    return warnings;
}

const Settings& stored_settings()
{
    // A reference to the live copy: later changes show through it.
    return store.settings;
}

bool settings_kept()
{
    return !store.path.empty();
}

void remember_size(int size)
{
    store.settings.size = size;
    write_store();
}

void remember_fullscreen(bool fullscreen)
{
    store.settings.fullscreen = fullscreen;
    write_store();
}

void remember_aspect(PictureAspect aspect)
{
    store.settings.aspect = aspect;
    write_store();
}

void remember_integer_scale(bool integer_scale)
{
    store.settings.integer_scale = integer_scale;
    write_store();
}

void remember_volume(int volume)
{
    // Stored unchecked. The caller keeps it within 0 to 100, or the next load would refuse the
    // line.
    store.settings.volume = volume;
    write_store();
}

void remember_muted(bool muted)
{
    store.settings.muted = muted;
    write_store();
}

void remember_window(int x, int y, int width, int height)
{
    Settings& s = store.settings;
    // An unchanged window costs no write. window_placed is part of the test, so a centred window
    // whose old numbers happen to match is still recorded as placed.
    if (s.window_placed && s.window_x == x && s.window_y == y && s.window_width == width && s.window_height == height)
        return;
    s.window_placed = true;
    s.window_x = x;
    s.window_y = y;
    s.window_width = width;
    s.window_height = height;
    write_store();
}

void reset_settings()
{
    // Drops the path too, so later changes write nothing until the next load; the file itself is
    // not touched.
    store = Store();
}
