// The browser build's choice of backends for a run on screen. main asks for
// "the window's backends" through platform_use_sdl; in the browser they are
// the canvas, WebAudio and the page's clock.
#include "platform/platform_sdl.h"
#include "platform/web/web_backend.h"

void platform_use_sdl()
{
    web_use_page_clock();
    platform_use_display_backend(web_display_backend());
    platform_use_audio_device(web_audio_backend());
}
