/*
 * Hands the platform layer the SDL display and audio function tables.
 */
#include "platform/platform_sdl.h"
#include "platform/sdl/sdl_backend.h"

void platform_use_sdl()
{
    platform_use_display_backend(sdl_display_backend());
    platform_use_audio_device(sdl_audio_backend());
}
