/*
 * Formats messages and hands them to one process-wide sink, or to standard error while none is
 * set; there a line's control bytes are escaped first.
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
    // Measuring uses up args, so the second pass, which writes, needs its own copy.
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative length, taken as 0.
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    report_message(MessageKind::line, text.c_str());
}

std::string printable_text(const char* text)
{
    std::string out;
    // Reading p[1] is in bounds: after the last byte it is the terminating null, which fails the
    // C1 test.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        bool control = (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F;
        // U+0080 to U+009F: 0xC2 then 0x80 to 0x9F.
        bool c1 = c == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
        if (!control && !c1) {
            out += static_cast<char>(c);
            continue;
        }
        int count = c1 ? 2 : 1;
        for (int i = 0; i < count; ++i) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", p[i]);
            out += escaped;
        }
        // The loop's ++p steps over the last byte: 0xC2 0x85 becomes \xc2\x85, with p moved one
        // here and one there.
        p += count - 1;
    }
    return out;
}

void print_message(MessageKind kind, const char* text)
{
    if (kind == MessageKind::line)
        std::fprintf(stderr, "brovanel: %s\n", printable_text(text).c_str());
    else
        std::fputs(text, stderr);
    std::fflush(stderr);
}
