/*
 * Keeps the latest load failure as formatted text in one static buffer.
 */
#include "core/failure.h"

#include <cstdarg>
#include <cstdio>

namespace {
char failure_text[512];
}

void set_load_failure(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut; the terminator always fits.
    std::vsnprintf(failure_text, sizeof failure_text, format, args);
    va_end(args);
}

const char* load_failure()
{
    // Points into the shared buffer, so a later set or clear changes what the caller sees.
    return failure_text;
}

void clear_load_failure()
{
    failure_text[0] = '\0';
}
