// The one path for a failure that ends the program: the message goes out
// through the program's messages (stderr), and in a run with a window also
// into a message box, so that a window does not just vanish. The boxes
// close by themselves, so that an unattended show still ends: on SIGINT
// or SIGTERM, where --seconds ends the show (the time counts on while a
// box stands), and after box_unanswered_ms() without an answer (60 s
// unless BROVANEL_BOX_SECONDS says otherwise). Once one closed by itself
// or with the window, nobody is there to read the rest: the boxes after it
// are not shown, their messages still go out.
#pragma once

// Turns the message box on (runs with a window or full-screen) or off
// (headless runs print only). Off until main says otherwise.
void set_fatal_error_box(bool enabled);

// Says "brovanel: <text>" through the program's messages and, when the box
// is on, shows the text in a message box (in the window when one is open,
// else the platform's). Returns once the box is answered or closed.
void report_fatal_error(const char* text);

// The box of report_fatal_error with a caption of its own and without the
// message line (the caller says its line): shown when the box is on and a
// display is open.
void show_failure_box(const char* caption, const char* text);

// Boxes shown again, and the time they close at forgotten (tests).
void reset_failure_boxes();
