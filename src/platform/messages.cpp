/*
 * Passes the program's messages to one replaceable sink. say formats a line and hands it to
 * report_message, which calls the sink, or print_message while none is set.
 */
#include "platform/messages.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
MessageSink sink = nullptr;
}

void set_message_sink(MessageSink new_sink)
{
    sink = new_sink;
}

void report_message(MessageKind kind, const char* text)
{
    (sink ? sink : print_message)(kind, text);
}

void say(const char* format, ...)
{
    // Whole, however long (ffmpeg's lines, paths).
    va_list args, again;
    va_start(args, format);
    // The measuring vsnprintf uses up args, so the one that writes needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    report_message(MessageKind::line, text.c_str());
}

void print_message(MessageKind kind, const char* text)
{
    if (kind == MessageKind::line)
        std::fprintf(stderr, "brovanel: %s\n", text);
    else
        std::fputs(text, stderr);
    std::fflush(stderr);
}
