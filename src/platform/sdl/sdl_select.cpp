/*
 * Plugs SDL's display and audio backends into the platform layer.
 */
#include "platform/platform_sdl.h"

#include <SDL.h>

#include "platform/sdl/sdl_backend.h"

void platform_use_sdl()
{
    platform_use_display_backend(sdl_display_backend());
    platform_use_audio_device(sdl_audio_backend());
}

void sdl_leave_signals_alone()
{
    // SDL reads the hint as it starts up, so this must come first.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}
