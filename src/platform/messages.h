// The one way out for what the program says while it runs and is nobody's
// result: the --verbose log, the status line, capture's progress, warnings
// met while the show plays, fatal errors. A function whose caller can act on
// a failure returns its reason instead; the entry point prints it.
#pragma once

#include <string>

enum class MessageKind {
    line,    // one line: the sink adds "brovanel: " and the newline
    status,  // the terminal's status line, written as it is (no newline)
};

// Where messages go. The program's entry point sets it; until then (and in
// tests that set none) they go to standard error, as the program prints
// them. Null restores that.
using MessageSink = void (*)(MessageKind kind, const char* text);
void set_message_sink(MessageSink sink);

void report_message(MessageKind kind, const char* text);

// One line, printf-style, without "brovanel: " and the newline.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes a message to standard error (the browser's console on the page):
// the sink the program's entry point sets. A line's control bytes are
// shown escaped (printable_text).
void print_message(MessageKind kind, const char* text);

// `text` safe to print on a terminal: every control byte but tab and
// newline (the rest of C0, DEL, and C1 written as UTF-8, which terminals
// also obey) as \xNN, so that an escape sequence from an option, a path or
// the settings file is shown and not carried out.
std::string printable_text(const char* text);
