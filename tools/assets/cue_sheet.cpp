// Reads the cue sheet: "scene value time" per line, '#' comments.
#include <cctype>
#include <cstdint>
#include <sstream>

#include "assets/music.h"
#include "platform/file_bytes.h"

namespace {

// Turns the sheet's text into a list of cues in strictly rising time order, each with a known
// scene, a value from 0 to 255 and a time that falls on a music row. read_cue_sheet only loads the
// file and hands its text to parse_cue_sheet, which also serves text already in memory. The first
// bad line ends the parse with a message giving path and line number.
const char* const scene_names[] = {"title", "gallery", "tunnel", "rotating-texture", "glyph-tunnel", "object", "window"};

bool known_scene(const std::string& name)
{
    for (const char* s : scene_names) {
        if (name == s)
            return true;
    }
    return false;
}

// "m:ss.fff" or "ss.fff" to whole milliseconds, without floating point so
// that "0:05.76" is exactly 5760.
bool parse_time(const std::string& text, long* ms)
{
    // "1:02.5" gives 1 minute, "02" and "5", so 60000 + 2000 + 500 = 62500. Seconds may pass 59:
    // "1:75" is 135000. *ms is set only on success.
    long minutes = 0;
    std::string rest = text;
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        std::string m = text.substr(0, colon);
        if (m.empty() || m.size() > 3)
            return false;
        for (char ch : m) {
            if (!std::isdigit(static_cast<unsigned char>(ch)))
                return false;
        }
        minutes = std::stol(m);
        rest = text.substr(colon + 1);
    }
    size_t dot = rest.find('.');
    std::string whole = rest.substr(0, dot), fraction = dot == std::string::npos ? "" : rest.substr(dot + 1);
    // With the limit of three digits on minutes, these lengths keep the sum at 69939999 or less,
    // which fits a 32-bit long, and keep stol from throwing.
    if (whole.empty() || whole.size() > 4 || fraction.size() > 3)
        return false;
    for (char ch : whole + fraction) {
        if (!std::isdigit(static_cast<unsigned char>(ch)))
            return false;
    }
    // Padding on the right makes the digits thousandths: "5" becomes "500", not 5 ms.
    while (fraction.size() < 3)
        fraction += '0';
    *ms = minutes * 60000 + std::stol(whole) * 1000 + std::stol(fraction);
    return true;
}

}  // namespace

bool read_cue_sheet(const std::string& path, std::vector<Cue>* cues, std::string* error)
{
    // A text of a few hundred lines: a megabyte is plenty.
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!read_file_bytes(path, uint64_t{1} << 20, &bytes, &reason)) {
        *error = path + ": cannot read the cue sheet: " + reason;
        return false;
    }
    return parse_cue_sheet(std::string(bytes.begin(), bytes.end()), path, cues, error);
}

bool parse_cue_sheet(const std::string& text, const std::string& path, std::vector<Cue>* cues, std::string* error)
{
    std::istringstream in(text);
    // Cues from an earlier call are dropped. After a failure the list may hold the lines read
    // before the bad one.
    cues->clear();
    std::string line;
    // Below any valid time, so a first cue at 0 passes the test for increasing times.
    long last_ms = -1;
    // Blank and comment lines are counted too, so number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream fields(line);
        std::string scene, value_text, time_text, extra;
        if (!(fields >> scene))
            continue;
        auto fail = [&](const std::string& why) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        };
        // Reading a fourth field must fail: a line has exactly three.
        if (!(fields >> value_text >> time_text) || (fields >> extra))
            return fail("expected \"scene value time\"");
        if (!known_scene(scene))
            return fail("unknown scene \"" + scene + "\"");
        // The length and digit tests come before stoi, which would throw on letters or huge
        // numbers. "007" passes as 7; "-1" does not.
        bool digits = !value_text.empty() && value_text.size() <= 3;
        for (char ch : value_text)
            digits = digits && std::isdigit(static_cast<unsigned char>(ch));
        if (!digits || std::stoi(value_text) > 255)
            return fail("the value must be a whole number from 0 to 255, not \"" + value_text + "\"");
        long ms = 0;
        if (!parse_time(time_text, &ms))
            return fail("the time must read minutes:seconds or seconds, not \"" + time_text + "\"");
        if (ms % row_milliseconds != 0)
            return fail("the time " + time_text + " is not on a row (a multiple of " +
                        std::to_string(row_milliseconds) + " ms)");
        // Equal times are refused as well, so no two cues share a row.
        if (ms <= last_ms)
            return fail("the times must increase from line to line");
        last_ms = ms;
        Cue cue;
        cue.scene = scene;
        cue.value = std::stoi(value_text);
        cue.milliseconds = ms;
        cue.line = number;
        cues->push_back(cue);
    }
    if (cues->empty()) {
        *error = path + ": the cue sheet holds no cues";
        return false;
    }
    return true;
}
