// The browser backends (a WebAssembly build): the canvas, the keyboard,
// WebAudio and the page's clock. Chosen by platform_use_sdl, which the
// browser build links in place of the SDL one.
#pragma once

#include "platform/audio_device.h"
#include "platform/display.h"

const DisplayBackend* web_display_backend();
const AudioDeviceBackend* web_audio_backend();
// Real time from performance.now(); sleeps give the page its turn.
void web_use_page_clock();
