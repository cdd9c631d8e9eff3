/*
 * Prints the message first, then, if the box flag is on, shows it wrapped at spaces in a message
 * box, so the printed line is out even when the box fails.
 */
#include "core/fatal_error.h"

#include <string>

#include "platform/display.h"
#include "platform/messages.h"

namespace {
bool box_enabled = false;
constexpr const char* box_caption = "Brovanel";
constexpr size_t box_line_width = 64;

// The box shows each line as one line: long messages are broken at spaces.
std::string wrapped(const char* text)
{
    std::string out;
    size_t line = 0;
    for (const char* word = text; *word;) {
        const char* end = word;
        while (*end && *end != ' ')
            ++end;
        size_t length = static_cast<size_t>(end - word);
        // The 1 is the joining space: with 60 characters on the line, a 3-letter word still fits
        // (64) and a 4-letter one wraps. A word longer than 64 stays whole.
        if (line > 0 && line + 1 + length > box_line_width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out.append(word, length);
        line += length;
        word = *end ? end + 1 : end;
    }
    return out;
}

}  // namespace

void set_fatal_error_box(bool enabled)
{
    box_enabled = enabled;
}

void report_fatal_error(const char* text)
{
    report_message(MessageKind::line, text);
    if (box_enabled && !platform_message_box(box_caption, wrapped(text).c_str()))
        report_message(MessageKind::line, "(the message box could not be shown)");
}
