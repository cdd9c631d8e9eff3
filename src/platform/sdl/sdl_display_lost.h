// The display server going away under the window (it ended, or the
// connection to it broke). On X11, Xlib then calls its I/O error handler,
// whose default prints "X connection to :N broken" and exits with status
// 1, which the program gives for a missing or damaged file; nothing can
// use the window after it. The program's own handler says in a line of
// its own that the display went away and ends the program with
// display_lost_status (display.h). The handler is set through the Xlib SDL
// loaded, found by name, so that the program needs neither Xlib's headers
// nor a link to it. Other video drivers are left as SDL runs them.
#pragma once

// Called once the window is open.
void sdl_watch_for_display_loss();
