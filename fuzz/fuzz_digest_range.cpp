// The --digest-png range parser on arbitrary text, against a reading of its
// own: "A-B" with A and B plain decimal digits that fit 64 bits, A <= B,
// at most max_count frames. Anything else (spaces, signs, overflow, a
// second dash) is refused.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "show/option_values.h"

namespace {

constexpr uint64_t max_count = 10001;

// The digits as a number, in 128 bits so that an overflow of 64 shows.
bool reference_number(const std::string& digits, uint64_t* value)
{
    if (digits.empty())
        return false;
    unsigned __int128 v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > UINT64_MAX)
            return false;
    }
    *value = static_cast<uint64_t>(v);
    return true;
}

bool reference(const std::string& text, uint64_t* first, uint64_t* last)
{
    size_t dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    if (!reference_number(text.substr(0, dash), first) || !reference_number(text.substr(dash + 1), last))
        return false;
    return *first <= *last && *last - *first < max_count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    uint64_t first = 0, last = 0, want_first = 0, want_last = 0;
    bool parsed = parse_frame_range(text, max_count, &first, &last);
    bool expected = reference(text, &want_first, &want_last);
    if (parsed != expected || (parsed && (first != want_first || last != want_last)))
        std::abort();
    // What was accepted reads back the same when written out plainly.
    if (parsed) {
        uint64_t again_first = 0, again_last = 0;
        std::string plain = std::to_string(first) + "-" + std::to_string(last);
        if (!parse_frame_range(plain, max_count, &again_first, &again_last) || again_first != first ||
            again_last != last)
            std::abort();
    }
    // The same bytes as --seconds and a whole number never crash either.
    uint32_t ms = 0;
    if (parse_seconds(text, 4000000, &ms) && (ms == 0 || ms > 4000000000u))
        std::abort();
    uint64_t n = 0;
    if (parse_whole_number(text, 1, 240, &n) && (n < 1 || n > 240))
        std::abort();
    return 0;
}
