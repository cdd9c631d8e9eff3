/*
 * Turns a start option's text into a StartPoint and a StartPoint back into text. parse_start_point
 * splits the text at its first plus sign, or else tells scenes from times by the first character
 * and any colon, and hands the parts to the read_ functions. These return false with a short
 * reason in `why`, which refuse wraps into the full message. Times stay in 64 bits until
 * within_latest has checked them, so narrowing to the 32-bit offset loses nothing. The text
 * functions at the end write forms that the readers accept, and the refusals use them too.
 */
#include "show/start_point.h"

#include <cstdio>

#include "show/sequence.h"

namespace {

// The largest value offset_ms can hold, 4294967295 ms.
constexpr uint64_t latest_ms = UINT32_MAX;
// A number read saturates here: far past latest_ms in any unit, and small
// enough that hours of it in ms still fit 64 bits.
constexpr uint64_t saturated = 1000000000000;

const char* const accepted =
    "--start takes a scene (tunnel or 3), a time of the show (2:57, 1:23.5 or 177.5s) or a scene plus "
    "seconds (tunnel+10 or closing+1:05)";
const char* const why_fraction = "times are whole milliseconds: at most three digits after the point";
const char* const why_clock = "a time is M:SS, M:SS.fff, H:MM:SS or H:MM:SS.fff, SS and MM two digits (1:05)";
const char* const why_seconds = "seconds are digits, at most three of them after a point (177.5s)";

// Returns false so that a caller can set the message and leave in one statement.
bool refuse(const std::string& text, const std::string& why, std::string* error)
{
    *error = "--start \"" + text + "\": " + why + "; " + accepted;
    return false;
}

bool is_digit(char c)
{
    // A plain range test does not depend on the locale and is defined for negative char values,
    // unlike isdigit.
    return c >= '0' && c <= '9';
}

bool all_digits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!is_digit(c))
            return false;
    }
    return true;
}

// The digits of text[from, to), saturating at `saturated`; false when there
// are none or another character is among them.
bool digits_value(const std::string& text, size_t from, size_t to, uint64_t* value)
{
    // An empty range is refused here, which is how "5." (nothing after the point) and ":05"
    // (nothing before the colon) fail.
    if (from >= to)
        return false;
    uint64_t v = 0;
    for (size_t i = from; i < to; ++i) {
        if (!is_digit(text[i]))
            return false;
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        // Clamping after each digit keeps v at or below 10^12, so the next v * 10 + 9 cannot
        // overflow however long the number is. Once clamped, further digits leave it there.
        if (v > saturated)
            v = saturated;
    }
    *value = v;
    return true;
}

// Declared early because within_latest needs it, while its definition relies on clock_text further
// down.
std::string latest_text();

bool within_latest(uint64_t ms, std::string* why)
{
    if (ms <= latest_ms)
        return true;
    *why = "the latest start is " + latest_text();
    return false;
}

// "S" or "S.f" to "S.fff" as ms; `bare_why` says what the text should be
// when it is neither.
bool read_seconds(const std::string& text, const char* bare_why, uint64_t* ms, std::string* why)
{
    size_t point = text.find('.');
    size_t whole_end = point == std::string::npos ? text.size() : point;
    uint64_t whole = 0;
    if (whole_end == 0) {
        *why = point == std::string::npos ? bare_why : "seconds start with a digit (0.5s)";
        return false;
    }
    if (!digits_value(text, 0, whole_end, &whole)) {
        *why = bare_why;
        return false;
    }
    uint64_t fraction = 0;
    if (point != std::string::npos) {
        size_t digits = text.size() - point - 1;
        // Checked before the digit count, so a stray letter in a long fraction is reported as a
        // wrong form and not as too many digits.
        if (!digits_value(text, point + 1, text.size(), &fraction)) {
            *why = digits == 0 ? "a point needs digits after it (2.5s)" : bare_why;
            return false;
        }
        if (digits > 3) {
            *why = why_fraction;
            return false;
        }
        // Scales the fraction to thousandths by its digit count, leading zeros included: "2.5"
        // gives 5, then 500; "2.05" also gives 5, but two digits scale it to 50.
        for (size_t place = digits; place < 3; ++place)
            fraction *= 10;
    }
    *ms = whole * 1000 + fraction;
    return within_latest(*ms, why);
}

// "M:SS", "M:SS.fff", "H:MM:SS" or "H:MM:SS.fff" as ms.
bool read_clock(const std::string& text, uint64_t* ms, std::string* why)
{
    // The text must hold at least one colon; both callers check that first.
    size_t first = text.find(':');
    size_t second = text.find(':', first + 1);
    if (second != std::string::npos && text.find(':', second + 1) != std::string::npos) {
        *why = why_clock;
        return false;
    }
    size_t seconds_at = (second == std::string::npos ? first : second) + 1;
    // The seconds: two digits, then the fraction.
    size_t point = text.find('.', seconds_at);
    size_t seconds_end = point == std::string::npos ? text.size() : point;
    uint64_t seconds = 0;
    // Exactly two digits are needed, so "1:5" is refused rather than read as 1:05 or 1:50. An s
    // after the seconds makes them too long and fails here as well.
    if (seconds_end - seconds_at != 2 || !digits_value(text, seconds_at, seconds_end, &seconds)) {
        *why = why_clock;
        return false;
    }
    if (seconds >= 60) {
        *why = "seconds after a colon go up to 59";
        return false;
    }
    uint64_t fraction_ms = 0;
    if (point != std::string::npos) {
        // A zero before the point turns ".5" into "0.5", so read_seconds applies its own fraction
        // rules and yields 500 ms.
        std::string fraction(1, '0');
        fraction.append(text, point, std::string::npos);
        if (!read_seconds(fraction, why_clock, &fraction_ms, why))
            return false;
    }
    uint64_t high = 0;  // minutes, or hours before H:MM:SS's minutes
    if (!digits_value(text, 0, first, &high)) {
        *why = why_clock;
        return false;
    }
    uint64_t minutes = high;
    if (second != std::string::npos) {
        uint64_t low = 0;
        if (second - first - 1 != 2 || !digits_value(text, first + 1, second, &low)) {
            *why = why_clock;
            return false;
        }
        // This limit holds only between two colons; with one colon the minutes are free, so
        // "90:00" is 5400000 ms.
        if (low >= 60) {
            *why = "minutes between two colons go up to 59";
            return false;
        }
        // For "1:02:03" this is 1 * 60 + 2 = 62 minutes, and the total becomes 3723000 ms.
        minutes = high * 60 + low;
    }
    *ms = minutes * 60000 + seconds * 1000 + fraction_ms;
    return within_latest(*ms, why);
}

// Seconds with an s (one space before it allowed) as ms.
bool read_seconds_with_s(const std::string& text, uint64_t* ms, std::string* why)
{
    std::string number = text.substr(0, text.size() - 1);
    // Only one space is dropped; a second one stays in the number and makes read_seconds refuse
    // it.
    if (!number.empty() && number.back() == ' ')
        number.pop_back();
    return read_seconds(number, why_seconds, ms, why);
}

std::string clock_text(uint64_t ms, bool all_fraction_digits);

// What a number without a colon or s could have meant, in both time forms.
std::string time_hint(const std::string& text)
{
    uint64_t ms = 0;
    std::string ignored;
    std::string hint = "a time needs a colon or s";
    // The hint offers both spellings only if the text reads as seconds: "90" gives "1:30 or 90s".
    if (read_seconds(text, why_seconds, &ms, &ignored))
        hint += ": " + clock_text(ms, false) + " or " + text + "s";
    return hint;
}

// The text must not be empty, since back() is read. Colons are tested first, so "1:05s" is judged
// as a clock time.
bool read_time(const std::string& text, uint64_t* ms, std::string* why)
{
    if (text.find(':') != std::string::npos)
        return read_clock(text, ms, why);
    if (text.back() == 's' || text.back() == 'S')
        return read_seconds_with_s(text, ms, why);
    *why = all_digits(text) ? "scenes are numbered 1 to 8, and " + time_hint(text) : time_hint(text);
    return false;
}

// What follows SCENE+: seconds with or without the s, or a time with colons.
bool read_offset(const std::string& text, uint64_t* ms, std::string* why)
{
    if (text[0] == '-') {
        *why = "the seconds after a + cannot be negative";
        return false;
    }
    if (text.find(':') != std::string::npos)
        return read_clock(text, ms, why);
    if (text.back() == 's' || text.back() == 'S')
        return read_seconds_with_s(text, ms, why);
    // A bare number is accepted here, unlike in read_time, because the scene is already named and
    // the number can only be seconds.
    return read_seconds(text, "after a + come seconds (10, 2.5 or 10s) or a time (1:05)", ms, why);
}

bool read_scene(const std::string& text, int* scene, std::string* why)
{
    // Scene numbers are the table index plus one, which leaves 0 to mean no scene. On failure
    // *scene is left untouched.
    std::string name = find_show_scene(text);
    for (int i = 0; i < show_scene_count; ++i) {
        if (name == show_scene_names[i]) {
            *scene = i + 1;
            return true;
        }
    }
    if (all_digits(text)) {
        *why = "scenes are numbered 1 to 8";
        return false;
    }
    *why = "no scene is called \"" + text + "\" (";
    for (int i = 0; i < show_scene_count; ++i)
        *why += std::string(i == 0 ? "" : i + 1 == show_scene_count ? " or " : ", ") + show_scene_names[i];
    *why += ")";
    return false;
}

// "3", "2.5", "0.125": seconds with as many fraction digits as they need.
std::string seconds_text(uint64_t ms)
{
    std::string text = std::to_string(ms / 1000);
    uint64_t fraction = ms % 1000;
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, ".%03u", static_cast<unsigned>(fraction));
        std::string part = digits;
        // The fraction is not zero, so the loop stops at a digit before it reaches the point:
        // ".500" becomes ".5".
        while (part.back() == '0')
            part.pop_back();
        text += part;
    }
    return text;
}

// "2:57.000" and "1:02:03.000"; without all_fraction_digits "2:57" and "1:23.5".
std::string clock_text(uint64_t ms, bool all_fraction_digits)
{
    uint64_t minutes = ms / 60000;
    char text[48];
    if (minutes >= 60)
        std::snprintf(text, sizeof text, "%llu:%02u:", static_cast<unsigned long long>(minutes / 60),
                      static_cast<unsigned>(minutes % 60));
    else
        std::snprintf(text, sizeof text, "%u:", static_cast<unsigned>(minutes));
    std::string seconds = seconds_text(ms % 60000);
    // Pads one-digit seconds to the two that read_clock demands: "3.5" becomes "03.5". The size
    // test comes first, so seconds[1] exists when it is read.
    if (seconds.size() == 1 || seconds[1] == '.')
        seconds = "0" + seconds;
    if (all_fraction_digits) {
        size_t point = seconds.find('.');
        if (point == std::string::npos)
            seconds += ".";
        // Filling up to six characters completes the fraction: "23.5" becomes "23.500", and "57."
        // becomes "57.000".
        seconds.resize(6, '0');  // SS.fff
    }
    return text + seconds;
}

std::string latest_text()
{
    return clock_text(latest_ms, true);
}

}  // namespace

// Works on a local copy, so *point changes only on success and *error only on failure.
bool parse_start_point(const std::string& text, StartPoint* point, std::string* error)
{
    StartPoint found;
    found.given = true;
    uint64_t ms = 0;
    std::string why;
    size_t plus = text.find('+');
    if (text.empty())
        return refuse(text, "nothing given", error);
    if (plus != std::string::npos) {
        std::string scene = text.substr(0, plus);
        std::string offset = text.substr(plus + 1);
        if (scene.empty())
            return refuse(text, "a + needs a scene before it (tunnel+10)", error);
        if (offset.empty())
            return refuse(text, "a + needs seconds after it (tunnel+10)", error);
        // The scene is read first, so when both parts are wrong the message is about the scene.
        if (!read_scene(scene, &found.scene, &why) || !read_offset(offset, &ms, &why))
            return refuse(text, why, error);
    } else if (text[0] == '-') {
        return refuse(text, "a time cannot be negative", error);
    } else if (is_digit(text[0]) || text[0] == '.' || text.find(':') != std::string::npos) {
        // Trying the scene first makes "3" scene 3. "2:57" fails as a scene, leaving found.scene
        // at 0, and is then read as a time; if that fails too, read_time's reason replaces the
        // scene's.
        if (!read_scene(text, &found.scene, &why) && !read_time(text, &ms, &why))
            return refuse(text, why, error);
    } else if (!read_scene(text, &found.scene, &why)) {
        return refuse(text, why, error);
    }
    // The cast is lossless: ms is still 0 for a scene alone, or has passed within_latest.
    found.offset_ms = static_cast<uint32_t>(ms);
    *point = found;
    return true;
}

std::string start_point_text(const StartPoint& point)
{
    if (point.scene == 0 || !point.given)
        return clock_text(point.given ? point.offset_ms : 0, true);
    // The range test guards the table index; a number outside 1 to 8 is written out as "scene 9",
    // for example.
    std::string scene = point.scene >= 1 && point.scene <= show_scene_count ? show_scene_names[point.scene - 1]
                                                                            : "scene " + std::to_string(point.scene);
    if (point.offset_ms == 0)
        return scene;
    // The space before the s is the one read_seconds_with_s drops, so "tunnel+2.5 s" can be parsed
    // again.
    return scene + "+" + seconds_text(point.offset_ms) + " s";
}
