// The SDL2 backends, chosen by platform_use_sdl.
#pragma once

#include "platform/audio_device.h"
#include "platform/display.h"

const DisplayBackend* sdl_display_backend();
const AudioDeviceBackend* sdl_audio_backend();
