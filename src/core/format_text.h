// printf-style text into a std::string, for messages built from parts.
#pragma once

#include <string>

// The text of `format` with its arguments, cut at 511 characters.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A count and its noun, singular for 1: "1 frame", "2 frames", "0 frames".
std::string counted(unsigned long long count, const char* one, const char* many);
