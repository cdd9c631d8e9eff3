// Seeks into the object scene, whose own frame is painted over from frame
// to frame and dissolved into the shown frame by the shared generator:
// wherever a seek lands in it, the frame and those after it are the whole
// run's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/data_folder.h"
#include "scenes/object_scene.h"
#include "show/checkpoint_store.h"
#include "support_pack.h"
#include "support_seek.h"

namespace {

using namespace support_seek;

class SeekObject : public ::testing::Test {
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

// The scene's first and last frames in a whole run.
struct SceneFrames {
    const ShownFrame& first;
    const ShownFrame& last;
};

SceneFrames object_frames(const WholeRun& whole)
{
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    size_t first = first_of_scene(whole, "object");
    size_t next = first_of_scene(whole, "window");
    EXPECT_LT(first, next);
    EXPECT_LT(next, frames.size());
    return {frames[first], frames[next - 1]};
}

// The first frame at or after `seconds` shown at a whole millisecond (every
// third at 60 Hz): a seek by time counts from the frame on screen in whole
// milliseconds.
double at_whole_ms(double seconds)
{
    return std::ceil(seconds * 20) / 20;
}

TEST_F(SeekObject, LandsOnTheWholeRunsFrameAndGoesOnAsItDoes)
{
    const SceneFrames scene = object_frames(whole_run(640));
    const double start = seconds_of(scene.first);
    const SeekCase cases[] = {
        {"into the middle, forward from the scene before", start - 8, to_time(start + 8)},
        {"back within the scene", start + 14, to_time(start + 5)},
        {"into the first second, dissolving over the last picture", start + 10, to_time(start + 0.4)},
        {"onto its first frame", start + 6, onto(scene.first)},
        {"onto its last frame, past what was played", start + 3, onto(scene.last)},
        {"one frame back", start + 9.5, frame_back()},
        {"three seconds back", at_whole_ms(start + 12), by_time(-3)},
        {"to its start from the scene before", start - 3, by_scenes(1)},
        {"back to its own start", start + 10, by_scenes(-1)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

// Onto the frame presented just before one of the scene's checkpoints,
// which the landing shows from the checkpoint before the pass that follows.
TEST_F(SeekObject, LandsOnTheFramePresentedBeforeACheckpoint)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    const double start = seconds_of(object_frames(whole).first);
    // The checkpoints of this run stay in the store.
    check_seek(640, {"back within the scene", start + 10, to_time(start + 4.5)});
    Checkpoint checkpoint;
    ASSERT_TRUE(find_checkpoint_at_or_before(static_cast<uint64_t>((start + 9) * samples_per_second), &checkpoint));
    ASSERT_EQ(checkpoint.scene, 5);
    size_t before = frame_at(frames, checkpoint.samples);
    ASSERT_EQ(frames[before].samples, checkpoint.samples);
    ASSERT_EQ(frames[before].scene, "object");
    check_seek(640, {"onto the frame presented before a checkpoint", start + 12, onto(frames[before])});
}

// Resuming takes nothing from what the scene's globals held before: a
// process resuming from checkpoints it did not make has never played the
// scene, and has the start and the frame as at its beginning.
TEST_F(SeekObject, ResumesWithoutWhatItsStateHeldBefore)
{
    const double start = seconds_of(object_frames(whole_run(640)).first);
    auto as_never_played = [] {
        object_state.start = 0;
        std::memset(object_state.object_frame, 0, 320 * 200);
    };
    check_seek(640, {"back within the scene", start + 11, to_time(start + 6.5), as_never_played});
}

TEST_F(SeekObject, LandsAtTheLowerSizeToo)
{
    const SceneFrames scene = object_frames(whole_run(320));
    const double start = seconds_of(scene.first);
    const SeekCase cases[] = {
        {"back within the scene", start + 12, to_time(start + 7)},
        {"onto its last frame", start + 2, onto(scene.last)},
    };
    for (const SeekCase& c : cases)
        check_seek(320, c);
}

}  // namespace
