#include "platform/sdl/sdl_display_lost.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "platform/display.h"
#include "platform/messages.h"

namespace {

// Xlib's handler takes the connection (its Display, a pointer); so does
// XDisplayString, which gives the display's name.
using IoErrorHandler = int (*)(void* connection);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);
using DisplayString = const char* (*)(void* connection);

DisplayString display_string = nullptr;

int on_display_lost(void* connection)
{
    const char* name = display_string && connection ? display_string(connection) : nullptr;
    say("the display %s went away (its X server ended, or the connection to it broke); the show ends",
        name && name[0] ? name : "");
    // Xlib may not be called again, nor may this return (Xlib would exit
    // with its own status): what is buffered is written, and the program
    // ends here, its threads with it.
    std::fflush(nullptr);
    _exit(display_lost_status);
}

}  // namespace

void sdl_watch_for_display_loss()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0)
        return;
    // The Xlib SDL has loaded (kept loaded: the handler stays in it).
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib)
        return;
    auto set_handler = reinterpret_cast<SetIoErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    display_string = reinterpret_cast<DisplayString>(dlsym(xlib, "XDisplayString"));
    if (set_handler)
        set_handler(on_display_lost);
}
