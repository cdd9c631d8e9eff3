// The system's message box (SDL's) in a process of its own, which the
// show can end. SDL's box waits in an event loop of its own (on X11 in a
// process SDL starts for it, which outlives a show that is ended), so a
// show waiting on it in-process could neither close it nor end; here the
// box's process and the ones it starts are one process group, which is
// ended as a whole when the box closes by itself (message_box.h).
#pragma once

#include <SDL.h>

#include <string>

#include "platform/message_box.h"

// Shows the box described by `data` until it is answered or closes by
// itself; how it ended, and on an answer the id of the button in *button.
// For use before the show's window is open (it forks the program, as
// SDL's own box does).
BoxEnd sdl_box_in_process(const SDL_MessageBoxData& data, const BoxLimits& limits, int* button);

// `text` broken at spaces into lines of at most 64 characters (a longer
// word stays whole): the system's box shows each line as one line.
std::string sdl_box_text(const char* text);
