// printf-style text into a std::string, for messages built from parts.
#pragma once

#include <string>

// The text of `format` with its arguments, cut at 511 characters.
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
