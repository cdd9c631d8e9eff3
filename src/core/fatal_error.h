// The one path for a failure that ends the program: the message goes out
// through the program's messages (stderr), and in a run with a window also
// into a message box, so that a window does not just vanish.
#pragma once

// Turns the message box on (runs with a window or full-screen) or off
// (headless runs print only). Off until main says otherwise.
void set_fatal_error_box(bool enabled);

// Says "brovanel: <text>" through the program's messages and, when the box
// is on, shows the text in a message box (the platform's; no window is
// needed). Returns.
void report_fatal_error(const char* text);
