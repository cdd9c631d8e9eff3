// The show played in this process, headless, frame by frame: every frame
// shown (its time, the hash of the picture, where the music's renderer
// stands), and seeks asked for at chosen moments, the way the viewer's keys
// ask for them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/display.h"
#include "core/scene_log.h"
#include "core/seek_control.h"
#include "core/state.h"
#include "core/viewer.h"
#include "music/music_output.h"
#include "platform/clock.h"
#include "platform/digest_hash.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/virtual_clock.h"
#include "show/checkpoint_store.h"
#include "show/sequence.h"

namespace support_seek {

struct ShownFrame {
    uint64_t samples = 0;          // the show's time it was shown at
    uint64_t hash = 0;             // the front buffer's pixels
    uint64_t song_frame = 0;       // the song's frame then
    uint64_t rendered = 0;         // the frames the music's renderer had rendered
    std::string scene;
};

struct Recording {
    std::vector<ShownFrame> frames;
    // Called after each frame is recorded; may ask for a seek or stop.
    std::function<void(const ShownFrame&)> after_frame;
};

inline Recording*& recording()
{
    static Recording* current = nullptr;
    return current;
}

inline void note_frame()
{
    Recording* r = recording();
    if (!r)
        return;
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    Hash64Stream* hash = hash64_stream_new();
    for (int y = 0; y < display_height; ++y)
        hash64_stream_add(hash, front + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(display_width) * 4);
    ShownFrame frame;
    frame.samples = virtual_clock_samples();
    frame.hash = hash64_stream_value(hash);
    hash64_stream_free(hash);
    frame.song_frame = music_output_song_frame();
    frame.rendered = music_output_rendered_frames();
    frame.scene = current_scene_name();
    r->frames.push_back(frame);
    if (r->after_frame)
        r->after_frame(r->frames.back());
}

// Plays the show headless at `size` (640 or 320) in this process, keeping
// checkpoints when asked, and records every frame shown.
inline int play(Recording* r, int size, bool checkpoints, uint32_t seconds_ms = 0)
{
    prepare_show_again();
    reset_display_state();
    reset_seek_control();
    platform_use_display_backend(headless_display_backend());
    headless_skip_unseen_frames(false);
    clock_use_virtual(60);
    ShowSettings settings;
    settings.size = size;
    settings.headless = true;
    settings.record_checkpoints = checkpoints;
    settings.seconds_ms = seconds_ms;
    recording() = r;
    set_frame_shown_listener(note_frame);
    int status = run_show(settings);
    set_frame_shown_listener(nullptr);
    recording() = nullptr;
    return status;
}

// The frame a run has on screen at `samples`: the last one shown at or
// before it (the first when none was).
inline size_t frame_at(const std::vector<ShownFrame>& frames, uint64_t samples)
{
    size_t found = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].samples > samples)
            break;
        found = i;
    }
    return found;
}

}  // namespace support_seek
