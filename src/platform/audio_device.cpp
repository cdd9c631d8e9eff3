/*
 * Keeps the one audio backend pointer that the music output asks for; null until set.
 */
#include "platform/audio_device.h"

namespace {
const AudioDeviceBackend* device = nullptr;
}

void platform_use_audio_device(const AudioDeviceBackend* backend)
{
    device = backend;
}

const AudioDeviceBackend* platform_audio_device()
{
    return device;
}
