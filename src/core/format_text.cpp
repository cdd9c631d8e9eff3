/*
 * Builds message text as std::string values; formatting goes through a fixed stack buffer, so
 * overlong text is cut, not overrun.
 */
#include "core/format_text.h"

#include <cstdarg>
#include <cstdio>

std::string counted(unsigned long long count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string format_text(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
