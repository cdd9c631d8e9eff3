// The settings file's reader on arbitrary bytes, against a reading of its
// own: one "key = value" a line (lines end at \n; # starts a comment;
// spaces, tabs and \r around both are ignored), eight keys with their
// values, anything else a warning naming its line and leaving the defaults.
// What is read must be settings the program can use, written out again it
// must read back the same without a warning, and load_settings must read
// the same from a file as parse_settings from the text. An input whose
// first byte is 0xFE is read as its other bytes, and stands for a file of
// them repeated past the 64 KiB the program reads: load_settings must
// refuse that file with the defaults.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/settings.h"

namespace {

constexpr size_t largest_file = 64 * 1024;

std::string folder;  // private to this run, made once

struct Expected {
    Settings settings;
    std::vector<int> warned_lines;  // the line of each warning, in order
};

std::string trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

// A whole number of at most five digits, with a minus sign before it or
// not, from `low` to 16384.
bool reference_number(const std::string& text, int low, int* out)
{
    size_t digits = text.size() - (!text.empty() && text[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 5)
        return false;
    long v = 0;
    for (size_t i = text.size() - digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        v = -v;
    if (v < low || v > 16384)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// Two such numbers on either side of the first `between`.
bool reference_pair(const std::string& value, char between, int low, int* a, int* b)
{
    size_t at = value.find(between);
    int first = 0, second = 0;
    if (at == std::string::npos || !reference_number(value.substr(0, at), low, &first) ||
        !reference_number(value.substr(at + 1), low, &second))
        return false;
    *a = first;
    *b = second;
    return true;
}

// One line's key and value into `settings`; false when the line is to be
// warned about.
bool reference_apply(const std::string& key, const std::string& value, Settings* settings)
{
    if (key == "size" && (value == "640x480" || value == "320x200" || value == "ask")) {
        settings->size = value == "640x480" ? 640 : value == "320x200" ? 320 : 0;
        return true;
    }
    if ((key == "fullscreen" || key == "integer-scale") && (value == "yes" || value == "no")) {
        (key == "fullscreen" ? settings->fullscreen : settings->integer_scale) = value == "yes";
        return true;
    }
    if (key == "aspect" && (value == "4:3" || value == "square")) {
        settings->aspect = value == "square" ? PictureAspect::square : PictureAspect::four_three;
        return true;
    }
    if (key == "muted" && (value == "yes" || value == "no")) {
        settings->muted = value == "yes";
        return true;
    }
    if (key == "window-size")
        return value == "fit" ? (settings->window_width = settings->window_height = 0, true)
                              : reference_pair(value, 'x', 100, &settings->window_width, &settings->window_height);
    if (key == "window-position") {
        if (value == "centred") {
            settings->window_placed = false;
            return true;
        }
        if (!reference_pair(value, ',', -16384, &settings->window_x, &settings->window_y))
            return false;
        settings->window_placed = true;
        return true;
    }
    if (key == "volume" && !value.empty() && value.size() <= 3 &&
        value.find_first_not_of("0123456789") == std::string::npos) {
        int volume = 0;
        for (char c : value)
            volume = volume * 10 + (c - '0');
        if (volume > 100)
            return false;
        settings->volume = volume;
        return true;
    }
    return false;
}

Expected reference(const std::string& text)
{
    Expected expected;
    size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        std::string content = trimmed(line.substr(0, line.find('#')));
        if (content.empty())
            continue;
        size_t eq = content.find('=');
        if (eq == std::string::npos ||
            !reference_apply(trimmed(content.substr(0, eq)), trimmed(content.substr(eq + 1)), &expected.settings))
            expected.warned_lines.push_back(number);
    }
    return expected;
}

bool same(const Settings& a, const Settings& b)
{
    return a.size == b.size && a.fullscreen == b.fullscreen && a.aspect == b.aspect &&
           a.integer_scale == b.integer_scale && a.volume == b.volume && a.muted == b.muted &&
           a.window_width == b.window_width && a.window_height == b.window_height &&
           a.window_placed == b.window_placed && (!a.window_placed || (a.window_x == b.window_x && a.window_y == b.window_y));
}

bool usable(const Settings& s)
{
    return (s.size == 0 || s.size == 320 || s.size == 640) && s.volume >= 0 && s.volume <= 100 &&
           (s.aspect == PictureAspect::four_three || s.aspect == PictureAspect::square) &&
           ((s.window_width == 0 && s.window_height == 0) ||
            (s.window_width >= 100 && s.window_width <= 16384 && s.window_height >= 100 && s.window_height <= 16384)) &&
           (!s.window_placed || (s.window_x >= -16384 && s.window_x <= 16384 && s.window_y >= -16384 && s.window_y <= 16384));
}

bool starts_with(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

bool write_file(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

// load_settings on `text` in a file: what it reads, its warnings each
// naming the file; a file larger than the program reads gives the defaults.
void check_loaded(const std::string& text, const Settings& parsed, size_t parse_warnings)
{
    std::string path = folder + "/brovanel.conf";
    if (!write_file(path, text))
        fail("the settings file of this input cannot be written");
    std::vector<std::string> warnings = load_settings(path);
    Settings loaded = stored_settings();
    reset_settings();
    for (const std::string& warning : warnings)
        if (!starts_with(warning, path))
            fail("a warning of load_settings does not name the file");
    if (text.size() > largest_file) {
        if (warnings.empty() || !same(loaded, Settings()))
            fail("a file larger than 64 KiB was read");
        return;
    }
    if (!same(loaded, parsed) || warnings.size() != parse_warnings)
        fail("load_settings reads the file otherwise than parse_settings its text");
}

void remove_folder()
{
    std::remove((folder + "/brovanel.conf").c_str());
    rmdir(folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char name[] = "/tmp/fuzz-settings-XXXXXX";
    if (!mkdtemp(name))
        fail("no private folder for the settings files");
    folder = name;
    std::atexit(remove_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool large = size > 1 && data[0] == 0xFE;
    std::string text(reinterpret_cast<const char*>(data) + (large ? 1 : 0), size - (large ? 1 : 0));
    std::vector<std::string> warnings;
    Settings settings = parse_settings(text, &warnings);
    Expected expected = reference(text);
    if (!same(settings, expected.settings))
        fail("parse_settings reads other settings than the reference");
    if (!usable(settings))
        fail("parse_settings gave settings the program cannot use");
    if (warnings.size() != expected.warned_lines.size())
        fail("parse_settings warns of other lines than the reference");
    for (size_t i = 0; i < warnings.size(); ++i)
        if (!starts_with(warnings[i], "line " + std::to_string(expected.warned_lines[i]) + " "))
            fail("a warning does not name its line");
    // Written out, the settings read back the same, without a warning.
    std::vector<std::string> again_warnings;
    Settings again = parse_settings(format_settings(settings), &again_warnings);
    if (!same(again, settings) || !again_warnings.empty())
        fail("the written settings do not read back the same");
    if (large) {
        std::string file;
        while (file.size() <= largest_file)
            file += text.empty() ? std::string(1, '#') : text;
        check_loaded(file, Settings(), 0);
    } else {
        check_loaded(text, settings, warnings.size());
    }
    return 0;
}
