// The values of the command line's options, read strictly: digits only (no
// sign, no spaces, no exponent), and a number too large for its type is
// refused rather than cut or saturated.
#pragma once

#include <cstdint>
#include <string>

// A whole number from low to high.
bool parse_whole_number(const std::string& text, uint64_t low, uint64_t high, uint64_t* value);

// Seconds as D, D.D or .D (digits), above 0 and at most max_seconds; in
// milliseconds, rounded up (0.0001 is 1 ms).
bool parse_seconds(const std::string& text, uint32_t max_seconds, uint32_t* ms);

// A range of frames "A-B": A <= B, and at most max_count frames.
bool parse_frame_range(const std::string& text, uint64_t max_count, uint64_t* first, uint64_t* last);
