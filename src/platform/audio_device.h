// The sound output the music plays through in a window (SDL's audio
// device, or a browser page's). Headless runs have none: the music renders
// in step with the virtual clock instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Fills `frames` frames of interleaved 16-bit stereo; called on the audio
// thread.
using AudioRenderCallback = void (*)(int16_t* samples, int frames);
// The frame of the device's stream (counted from 0 at open) that the
// listener hears now.
using AudioHeardCallback = void (*)(uint64_t frame);
// A cue of the song: the song's frame at which its row starts, and its
// value.
using AudioCueCallback = void (*)(uint64_t song_frame, uint8_t value);
// Where a device with its own copy of the song starts it.
struct SongStart {
    uint64_t from_frame = 0;  // the song frame heard first
    // After a seek (when the cues come from the song's timeline and only
    // the place matters) the row that holds from_frame: its order, its row
    // in the pattern and the song frame it starts at. The device goes to
    // that row and on to from_frame (see cue_renderer_seek) instead of
    // rendering the song from its start, as it does without it (the
    // hand-over of a late start), exactly as the show's renderer did.
    bool at_row = false;
    int order = 0;
    int row = 0;
    uint64_t row_start = 0;
    // The show is paused (a seek that lands while paused): nothing is heard
    // until pause(false), and opening returns at once.
    bool paused = false;
};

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
    // A device that plays the song from a copy of its own, rendered away
    // from the show's thread (a browser page's music worker), opens with
    // this instead of `open`: it gets the module file's bytes (the caller's,
    // kept while it plays) and where to start (SongStart), renders the
    // song exactly as the cue renderer does, and calls `cue` on the show's
    // thread for each cue from there on once its row is heard. It returns
    // once the song's start is heard (or a while later with the song still
    // silent), so that the show's time starts with the sound.
    bool (*open_song)(const uint8_t* module, size_t size, const SongStart& start, AudioCueCallback cue,
                      std::string* error) = nullptr;
    // Opens the device before the show's music, pulling from `render` from
    // then on (silence until the song starts), for an output that takes a
    // while to get going and whose latency the show must allow for: a sound
    // server's stream. Sets *queued_frames to the frames between a pull on
    // time and the moment its first frame is heard. The device stays open
    // until `close`; `open` is not called. False, without an error, for a
    // device that is better opened with the song (SDL's dummy and disk
    // drivers, which pull at their own pace and play to nobody); false
    // with one when there is no device.
    bool (*open_early)(int rate, AudioRenderCallback render, int* queued_frames, std::string* error) = nullptr;
    // Sets the volume, in percent, at once (a device that renders far
    // ahead); without it the samples are scaled as they are rendered.
    void (*set_volume)(int percent) = nullptr;
};

// Called once at start-up by main for windowed runs.
void platform_use_audio_device(const AudioDeviceBackend* backend);
// The device backend chosen, or none (headless).
const AudioDeviceBackend* platform_audio_device();
