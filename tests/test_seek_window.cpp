// Seeks into the window scene: onto its first and last frames, onto the
// turns of the scenery's swing and the fall back to 760 drops, between two
// steps, onto the first steps after its checkpoints, from the object scene
// before it (past what was played), from inside it and from the closing
// scene after it. Each lands on the whole run's frame and goes on as the
// whole run does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/checkpoint.h"
#include "core/data_folder.h"
#include "scenes/window_scene.h"
#include "show/checkpoint_store.h"
#include "support_pack.h"
#include "support_seek.h"

namespace {

using namespace support_seek;

const bool window_marked = add_frame_mark("window drops", [] { return window_state.active_drops; }) &&
                           add_frame_mark("window offset", [] { return window_state.scenery_offset; });

// Where the window scene's moments lie in a whole run, as frame numbers.
// Every frame of the scene is a step's.
struct WindowFrames {
    size_t first = 0;
    size_t turn_right = 0;  // the swing at 332, before it turns
    size_t turn_left = 0;   // the swing at -12
    size_t drops_back = 0;  // the first step back at 760 drops
    size_t last = 0;        // the step whose pass sees cue 5
};

WindowFrames window_frames(const WholeRun& run)
{
    WindowFrames w;
    const std::vector<int64_t>& drops = run.marks.at("window drops");
    const std::vector<int64_t>& offset = run.marks.at("window offset");
    w.first = first_of_scene(run, "window");
    w.last = first_of_scene(run, "closing") - 1;
    for (size_t i = w.first; i <= w.last; ++i) {
        if (w.turn_right == 0 && offset[i] == 332)
            w.turn_right = i;
        if (w.turn_left == 0 && offset[i] == -12)
            w.turn_left = i;
        if (w.drops_back == 0 && drops[i] == 760 && drops[i - 1] == 798)
            w.drops_back = i;
    }
    return w;
}

// A time shown by a frame at a whole ms (every third frame at 60 Hz): a seek
// by time counts from the whole ms of the frame on screen.
double whole_ms(double seconds)
{
    return std::ceil(seconds * 20) / 20;
}

class SeekWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack_ = support_pack::built_pack();
        if (pack_.empty())
            GTEST_SKIP() << "no asset pack built";
        set_data_folder(pack_);
        ASSERT_TRUE(window_marked);
    }
    void TearDown() override { set_data_folder(""); }

    // The moments, checked to lie where the scene puts them.
    WindowFrames moments(int size)
    {
        const WholeRun& whole = whole_run(size);
        WindowFrames w = window_frames(whole);
        const std::vector<int64_t>& drops = whole.marks.at("window drops");
        EXPECT_EQ(whole.recording.frames[w.last].scene, "window");
        EXPECT_EQ(drops[w.first], 52) << "the first step shows 50 drops and counts 2 more";
        EXPECT_GT(w.turn_left, w.turn_right);
        EXPECT_NE(w.turn_right, 0u);
        EXPECT_NE(w.drops_back, 0u);
        EXPECT_EQ(drops[w.drops_back - 1], 798);
        return w;
    }

    std::string pack_;
};

TEST_F(SeekWindow, LandsOnTheScenesTurnsAndEnds)
{
    WindowFrames w = moments(640);
    const std::vector<ShownFrame>& frames = whole_run(640).recording.frames;
    const double start = seconds_of(frames[w.first]);
    const double end = seconds_of(frames[w.last]);
    const SeekCase cases[] = {
        {"from the object scene to the window's first frame", start - 3, by_scenes(1)},
        {"back onto the first frame", start + 8, onto(frames[w.first])},
        {"back onto the swing at 332", start + 9, onto(frames[w.turn_right])},
        {"forward onto the swing at -12", start + 1, onto(frames[w.turn_left])},
        {"onto the first step back at 760 drops", start + 12, onto(frames[w.drops_back])},
        {"from the closing scene onto the last frame", end + 3, onto(frames[w.last])},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

TEST_F(SeekWindow, LandsInTheMiddleFromBeforeInsideAndAfter)
{
    WindowFrames w = moments(640);
    const std::vector<ShownFrame>& frames = whole_run(640).recording.frames;
    const double start = seconds_of(frames[w.first]);
    const double end = seconds_of(frames[w.last]);
    // 8 ms after a step's frame: the passes meanwhile only look at the clock.
    const double between_steps = seconds_of(frames[w.first + 500]) + 0.008;
    const SeekCase cases[] = {
        {"forward from the object scene past what was played", start - 2, to_time(start + 10.5)},
        {"between two steps", start + 14, to_time(between_steps)},
        {"from the closing scene into the middle", end + 2, to_time(start + 13.25)},
        {"back to the start of its scene", start + 9, by_scenes(-1)},
        {"one frame back", start + 11, frame_back()},
        {"three seconds back", whole_ms(start + 15), by_time(-3)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

// The first step after a checkpoint is the first a resumed scene makes: the
// one after the scene's first checkpoint (before its first step), after one
// while the drops still grow, and after its last.
TEST_F(SeekWindow, LandsOnTheFirstStepsAfterItsCheckpoints)
{
    WindowFrames w = moments(640);
    const std::vector<ShownFrame>& frames = whole_run(640).recording.frames;
    Recording through;
    play(&through, 640, true, static_cast<uint32_t>(seconds_of(frames[w.last]) * 1000));
    std::vector<uint64_t> taken;
    Checkpoint c;
    // The closing scene's first checkpoint can fall on the window's last
    // frame (it loads without moving the clock): from just before it.
    for (uint64_t at = frames[w.last].samples - 1; find_checkpoint_at_or_before(at, &c) && c.scene == 6;
         at = c.samples - 1)
        taken.insert(taken.begin(), c.samples);
    ASSERT_GE(taken.size(), 5u);
    ASSERT_LT(taken[0], frames[w.first].samples) << "no checkpoint before the first step";
    ASSERT_LT(taken[1], frames[w.drops_back].samples) << "no checkpoint while the drops grow";
    double asked = seconds_of(frames[w.last]) + 2;
    for (uint64_t samples : {taken[0], taken[1], taken.back()}) {
        size_t after = frame_at(frames, samples) + 1;
        check_seek(640, {"the first step after the checkpoint at " + std::to_string(samples), asked,
                         onto(frames[after])});
    }
}

TEST_F(SeekWindow, LandsAtTheSmallSizeToo)
{
    WindowFrames w = moments(320);
    const std::vector<ShownFrame>& frames = whole_run(320).recording.frames;
    const double start = seconds_of(frames[w.first]);
    const SeekCase cases[] = {
        {"from the object scene to the window's first frame", start - 3, by_scenes(1)},
        {"back onto the swing at -12", start + 9, onto(frames[w.turn_left])},
        {"from the closing scene onto the last frame", seconds_of(frames[w.last]) + 3, onto(frames[w.last])},
    };
    for (const SeekCase& c : cases)
        check_seek(320, c);
}

}  // namespace
