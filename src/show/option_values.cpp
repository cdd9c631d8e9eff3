#include "show/option_values.h"

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of text[from, to) as a number; false when there are none,
// when another character is among them, or when it does not fit 64 bits.
bool digits_value(const std::string& text, size_t from, size_t to, uint64_t* value)
{
    if (from >= to)
        return false;
    uint64_t v = 0;
    for (size_t i = from; i < to; ++i) {
        if (!is_digit(text[i]))
            return false;
        uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (v > (UINT64_MAX - digit) / 10)
            return false;
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

}  // namespace

bool parse_whole_number(const std::string& text, uint64_t low, uint64_t high, uint64_t* value)
{
    uint64_t v = 0;
    if (!digits_value(text, 0, text.size(), &v) || v < low || v > high)
        return false;
    *value = v;
    return true;
}

bool parse_seconds(const std::string& text, uint32_t max_seconds, uint32_t* ms)
{
    size_t point = text.find('.');
    size_t whole_end = point == std::string::npos ? text.size() : point;
    uint64_t whole = 0;
    if (whole_end > 0 && !digits_value(text, 0, whole_end, &whole))
        return false;
    // Milliseconds of the fraction, rounded up: the first three digits,
    // and one more when any later digit is not 0.
    uint64_t fraction_ms = 0;
    if (point != std::string::npos) {
        if (point + 1 == text.size())
            return false;  // "5." says nothing after its point
        bool more = false;
        for (size_t i = point + 1; i < text.size(); ++i) {
            if (!is_digit(text[i]))
                return false;
            size_t place = i - point;
            if (place <= 3)
                fraction_ms = fraction_ms * 10 + static_cast<uint64_t>(text[i] - '0');
            else if (text[i] != '0')
                more = true;
        }
        for (size_t place = text.size() - point - 1; place < 3; ++place)
            fraction_ms *= 10;
        fraction_ms += more ? 1 : 0;
    } else if (whole_end == 0) {
        return false;  // empty
    }
    if (whole > max_seconds)
        return false;
    uint64_t total = whole * 1000 + fraction_ms;
    if (total == 0 || total > uint64_t{max_seconds} * 1000)
        return false;
    *ms = static_cast<uint32_t>(total);
    return true;
}

bool parse_frame_range(const std::string& text, uint64_t max_count, uint64_t* first, uint64_t* last)
{
    size_t dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    uint64_t a = 0, b = 0;
    if (!digits_value(text, 0, dash, &a) || !digits_value(text, dash + 1, text.size(), &b))
        return false;
    if (b < a || b - a >= max_count)
        return false;
    *first = a;
    *last = b;
    return true;
}
