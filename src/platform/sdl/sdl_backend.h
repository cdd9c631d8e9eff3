// The SDL2 backends, chosen by platform_use_sdl.
#pragma once

#include "platform/audio_device.h"
#include "platform/display.h"

const DisplayBackend* sdl_display_backend();
const AudioDeviceBackend* sdl_audio_backend();

// Before SDL starts a subsystem: SDL is to install no handlers of its own
// for SIGINT and SIGTERM (it would make them a quit event, which closing
// the window also is); the window catches them itself (stop_signals.h).
void sdl_leave_signals_alone();
