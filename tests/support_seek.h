// The show played in this process, headless, frame by frame: every frame
// shown (its time, the hash of the picture, where the music's renderer
// stands), and seeks asked for at chosen moments, the way the viewer's keys
// ask for them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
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
    frame.scene = frame_on_screen_scene();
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

constexpr uint64_t samples_per_second = 48000;
// Frames compared after a landing.
constexpr size_t frames_after = 40;

// Values a test wants to know of each frame of the whole run (a scene's
// phase, say), registered before the first whole run by name.
inline std::map<std::string, std::function<int64_t()>>& frame_marks()
{
    static std::map<std::string, std::function<int64_t()>> marks;
    return marks;
}
inline bool add_frame_mark(const std::string& name, std::function<int64_t()> mark)
{
    frame_marks()[name] = std::move(mark);
    return true;
}

// The whole show, once per size, without checkpoints: the reference.
struct WholeRun {
    Recording recording;
    std::map<std::string, std::vector<int64_t>> marks;  // per frame, by name
};

inline const WholeRun& whole_run(int size)
{
    static std::map<int, WholeRun> runs;
    auto found = runs.find(size);
    if (found != runs.end())
        return found->second;
    WholeRun& run = runs[size];
    run.recording.after_frame = [&run](const ShownFrame&) {
        for (const auto& [name, mark] : frame_marks())
            run.marks[name].push_back(mark());
    };
    EXPECT_EQ(play(&run.recording, size, false), 0);
    run.recording.after_frame = nullptr;
    return run;
}

// The first frame of the whole run whose mark `name` has `value`.
inline size_t first_marked(const WholeRun& run, const std::string& name, int64_t value)
{
    const std::vector<int64_t>& marks = run.marks.at(name);
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i] == value)
            return i;
    return marks.size();
}

// The first frame of the whole run in `scene`.
inline size_t first_of_scene(const WholeRun& run, const std::string& scene)
{
    const std::vector<ShownFrame>& frames = run.recording.frames;
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].scene == scene)
            return i;
    return frames.size();
}

inline double seconds_of(const ShownFrame& frame)
{
    return static_cast<double>(frame.samples) / samples_per_second;
}

struct SeekCase {
    std::string what;
    double at_seconds;  // asked for at the first frame shown at or after this
    SeekRequest request;
    // Called as the seek is asked for (none: nothing), to put a scene's
    // globals as a process that never played it has them, say.
    std::function<void()> at_seek = nullptr;
};

inline SeekRequest to_time(double seconds)
{
    return {SeekKind::to_time, static_cast<int64_t>(seconds * 1000), 0};
}
// Exactly onto a frame of the whole run: its time in whole ms, rounded up.
inline SeekRequest onto(const ShownFrame& frame)
{
    return {SeekKind::to_time, static_cast<int64_t>((frame.samples + 47) / 48), 0};
}
inline SeekRequest by_time(double seconds)
{
    return {SeekKind::by_time, static_cast<int64_t>(seconds * 1000), 0};
}
inline SeekRequest by_scenes(int count)
{
    return {SeekKind::by_scenes, 0, count};
}
inline SeekRequest frame_back()
{
    return {SeekKind::frame_back, 0, 0};
}
inline SeekRequest frame_forward()
{
    return {SeekKind::frame_forward, 0, 0};
}

// What a seek run saw: the frame on screen when it asked, and the frames
// from the landing on.
struct SeekRun {
    uint64_t asked_at = 0;
    std::vector<ShownFrame> landed;
    int status = -1;
};

inline SeekRun play_with_seek(int size, double at_seconds, const SeekRequest& request,
                              const std::function<void()>& at_seek = nullptr)
{
    SeekRun run;
    Recording r;
    bool asked = false;
    r.after_frame = [&](const ShownFrame& frame) {
        if (asked) {
            run.landed.push_back(frame);
            if (run.landed.size() > frames_after)
                stop_requested = 1;
            return;
        }
        if (frame.samples >= static_cast<uint64_t>(at_seconds * samples_per_second)) {
            asked = true;
            run.asked_at = frame.samples;
            request_seek(request);
            if (at_seek)
                at_seek();
        }
    };
    run.status = play(&r, size, true);
    return run;
}

// The whole run's frame a seek is to land on.
inline size_t expected_landing(const WholeRun& whole, const SeekRun& run, const SeekRequest& request)
{
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    switch (request.kind) {
    case SeekKind::to_time:
        return frame_at(frames, static_cast<uint64_t>(request.ms) * 48);
    case SeekKind::by_time: {
        int64_t target = static_cast<int64_t>(run.asked_at) + request.ms * 48;
        return frame_at(frames, target < 0 ? 0 : static_cast<uint64_t>(target));
    }
    case SeekKind::frame_back:
        return frame_at(frames, run.asked_at > 0 ? run.asked_at - 1 : 0);
    case SeekKind::frame_forward:
        return frame_at(frames, run.asked_at) + 1;
    case SeekKind::by_scenes:
        break;
    }
    // The first frame of the scene `count` on from the one asked in; back
    // from more than 2 s into a scene first goes to its own start.
    size_t asked = frame_at(frames, run.asked_at);
    int scene = 0;
    for (int i = 0; i < show_scene_count; ++i)
        if (frames[asked].scene == show_scene_names[i])
            scene = i;
    int goal = scene + request.count;
    size_t own_first = first_of_scene(whole, show_scene_names[scene]);
    if (request.count < 0 && run.asked_at >= frames[own_first].samples + 2 * samples_per_second)
        goal += 1;
    goal = goal < 0 ? 0 : goal >= show_scene_count ? show_scene_count - 1 : goal;
    return first_of_scene(whole, show_scene_names[goal]);
}

// The frames from a landing on are the whole run's from its frame `first`
// on: the picture landed on (and, when asked, the scene it is logged in),
// then the frames after it, their times and the music's position.
// `frames_after` frames are compared (fewer near the end of the show).
inline void expect_landed_on(const WholeRun& whole, const SeekRun& run, size_t first, bool same_scene = true)
{
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    ASSERT_LT(first, frames.size());
    size_t compare = std::min(frames_after, frames.size() - 1 - first);
    ASSERT_GE(run.landed.size(), compare + 1) << "the show did not go on after the seek";
    EXPECT_EQ(run.landed[0].hash, frames[first].hash) << "the frame landed on differs from the whole run's frame "
                                                      << first;
    if (same_scene) {
        EXPECT_EQ(run.landed[0].scene, frames[first].scene);
    }
    EXPECT_EQ(run.landed[0].song_frame, run.landed[0].samples - (frames[first].samples - frames[first].song_frame))
        << "the song's frame does not follow the show's time";
    for (size_t k = 1; k <= compare; ++k) {
        const ShownFrame& got = run.landed[k];
        const ShownFrame& want = frames[first + k];
        ASSERT_EQ(got.samples, want.samples) << "frame " << k << " after the landing";
        ASSERT_EQ(got.hash, want.hash) << "frame " << k << " after the landing";
        ASSERT_EQ(got.song_frame, want.song_frame) << "frame " << k << " after the landing";
        ASSERT_EQ(got.rendered, want.rendered) << "frame " << k << " after the landing";
    }
}

// The seek lands on the whole run's frame, and the show goes on from there
// as the whole run does.
inline void check_seek(int size, const SeekCase& c)
{
    SCOPED_TRACE(c.what + " at " + std::to_string(size));
    const WholeRun& whole = whole_run(size);
    SeekRun run = play_with_seek(size, c.at_seconds, c.request, c.at_seek);
    EXPECT_EQ(run.status, 0);
    expect_landed_on(whole, run, expected_landing(whole, run, c.request));
}

}  // namespace support_seek
