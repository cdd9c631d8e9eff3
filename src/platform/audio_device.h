// The sound output the music plays through in a window (SDL's audio
// device). Headless runs have none: the music renders in step with the
// virtual clock instead.
#pragma once

#include <cstdint>
#include <string>

// Fills `frames` frames of interleaved 16-bit stereo; called on the audio
// thread.
using AudioRenderCallback = void (*)(int16_t* samples, int frames);
// The frame of the device's stream (counted from 0 at open) that the
// listener hears now.
using AudioHeardCallback = void (*)(uint64_t frame);

struct AudioDeviceBackend {
    // Opens a 48 kHz stereo device that pulls from `render`; false with a
    // reason when there is no device. A device that says what is heard
    // calls `heard` as its output moves on.
    bool (*open)(int rate, AudioRenderCallback render, AudioHeardCallback heard, std::string* error);
    // Stops pulling and closes the device.
    void (*close)();
    // Stops pulling (the sound stops where it is) or starts again.
    void (*pause)(bool paused);
    // True for a device that renders well ahead of its output and calls
    // `heard`: the cues then go by what is heard. Otherwise a pull is taken
    // to come just before its buffer plays.
    bool reports_heard = false;
};

// Called once at start-up by main for windowed runs.
void platform_use_audio_device(const AudioDeviceBackend* backend);
// The device backend chosen, or none (headless).
const AudioDeviceBackend* platform_audio_device();
