// Seeks: wherever the show is and wherever it is sent, the first frame it
// shows is the very frame a whole run has on screen at the target, and
// from there frames, times and the music go on exactly as in the whole run.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/data_folder.h"
#include "scenes/tunnel.h"
#include "support_pack.h"
#include "support_seek.h"

namespace {

using namespace support_seek;

constexpr uint64_t samples_per_second = 48000;
// Frames compared after the landing.
constexpr size_t frames_after = 40;

// The whole show, once per size, without checkpoints: the reference. The
// tunnel's phase at each frame is kept too (the flashes come where it
// changes).
struct WholeRun {
    Recording recording;
    std::vector<int32_t> tunnel_phase;
};

const WholeRun& whole_run(int size)
{
    static std::map<int, WholeRun> runs;
    auto found = runs.find(size);
    if (found != runs.end())
        return found->second;
    WholeRun& run = runs[size];
    run.recording.after_frame = [&run](const ShownFrame&) { run.tunnel_phase.push_back(tunnel_state.phase); };
    EXPECT_EQ(play(&run.recording, size, false), 0);
    run.recording.after_frame = nullptr;
    return run;
}

struct SeekCase {
    const char* what;
    double at_seconds;  // asked for at the first frame shown at or after this
    SeekRequest request;
};

SeekRequest to_time(double seconds)
{
    return {SeekKind::to_time, static_cast<int64_t>(seconds * 1000), 0};
}

SeekRequest by_time(double seconds)
{
    return {SeekKind::by_time, static_cast<int64_t>(seconds * 1000), 0};
}

SeekRequest by_scenes(int count)
{
    return {SeekKind::by_scenes, 0, count};
}

SeekRequest frame_back()
{
    return {SeekKind::frame_back, 0, 0};
}

// What a seek run saw: the frame on screen when it asked, and the frames
// from the landing on.
struct SeekRun {
    uint64_t asked_at = 0;
    std::vector<ShownFrame> landed;
};

SeekRun play_with_seek(int size, double at_seconds, const SeekRequest& request)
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
        }
    };
    EXPECT_EQ(play(&r, size, true), 0);
    return run;
}

// The whole run's frame the seek is to land on.
size_t expected_landing(const WholeRun& whole, const SeekRun& run, const SeekRequest& request)
{
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    switch (request.kind) {
    case SeekKind::to_time:
        return frame_at(frames, static_cast<uint64_t>(request.ms) * 48);
    case SeekKind::by_time:
        return frame_at(frames, static_cast<uint64_t>(static_cast<int64_t>(run.asked_at) + request.ms * 48));
    case SeekKind::frame_back:
        return frame_at(frames, run.asked_at - 1);
    case SeekKind::by_scenes:
        break;
    }
    // The first frame of the scene `count` on from the one asked in.
    size_t asked = frame_at(frames, run.asked_at);
    int scene = 0;
    for (int i = 0; i < show_scene_count; ++i)
        if (frames[asked].scene == show_scene_names[i])
            scene = i;
    std::string goal = show_scene_names[scene + request.count];
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].scene == goal)
            return i;
    return frames.size();
}

void check_seek(int size, const SeekCase& c)
{
    SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size));
    const WholeRun& whole = whole_run(size);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    SeekRun run = play_with_seek(size, c.at_seconds, c.request);
    ASSERT_GT(run.landed.size(), frames_after) << "the show did not go on after the seek";
    size_t first = expected_landing(whole, run, c.request);
    ASSERT_LT(first + frames_after, frames.size());
    EXPECT_EQ(run.landed[0].hash, frames[first].hash) << "the frame landed on differs from the whole run's frame "
                                                      << first;
    EXPECT_EQ(run.landed[0].scene, frames[first].scene);
    EXPECT_EQ(run.landed[0].song_frame, run.landed[0].samples - (frames[first].samples - frames[first].song_frame))
        << "the song's frame does not follow the show's time";
    for (size_t k = 1; k <= frames_after; ++k) {
        const ShownFrame& got = run.landed[k];
        const ShownFrame& want = frames[first + k];
        ASSERT_EQ(got.samples, want.samples) << "frame " << k << " after the landing";
        ASSERT_EQ(got.hash, want.hash) << "frame " << k << " after the landing";
        ASSERT_EQ(got.song_frame, want.song_frame) << "frame " << k << " after the landing";
        ASSERT_EQ(got.rendered, want.rendered) << "frame " << k << " after the landing";
    }
}

class Seek : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack_ = support_pack::built_pack();
        if (pack_.empty())
            GTEST_SKIP() << "no asset pack built";
        set_data_folder(pack_);
    }
    void TearDown() override { set_data_folder(""); }
    std::string pack_;
};

TEST_F(Seek, LandsOnTheWholeRunsFrameAndGoesOnAsItDoes)
{
    const SeekCase cases[] = {
        {"back within a scene", 80, to_time(60)},
        {"forward past what was played", 60, to_time(90)},
        {"forward across scenes", 70, to_time(130)},
        {"five seconds back", 85, by_time(-5)},
        {"one frame back", 75, frame_back()},
        {"to the next scene's first frame", 70, by_scenes(1)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

TEST_F(Seek, LandsInTheMiddleOfAFlash)
{
    const WholeRun& whole = whole_run(640);
    // The first frame of the tunnel's phase 2 is the first of its flash.
    uint64_t flash = 0;
    for (size_t i = 0; i < whole.tunnel_phase.size(); ++i) {
        if (whole.tunnel_phase[i] == 2) {
            flash = whole.recording.frames[i].samples;
            break;
        }
    }
    ASSERT_NE(flash, 0u);
    // On its second frame: a refresh later, in whole ms.
    uint64_t target_ms = (flash + samples_per_second / 60 + 47) / 48;
    check_seek(640, {"into a flash", 60, {SeekKind::to_time, static_cast<int64_t>(target_ms), 0}});
}

}  // namespace
