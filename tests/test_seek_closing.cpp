// Seeks into the closing scroller, whose state the timer tick moves between
// frames (waves, ripples that draw new places from the shared generator as
// they restart, the scroll and the spotlight): wherever a seek lands in it,
// the frame and those after it are the whole run's. And a seek past the
// end of the show.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/data_folder.h"
#include "core/scene_log.h"
#include "music/music_output.h"
#include "platform/virtual_clock.h"
#include "scenes/closing_scroller.h"
#include "show/checkpoint_store.h"
#include "support_pack.h"
#include "support_seek.h"

namespace {

using namespace support_seek;

const bool scroll_marked = add_frame_mark("closing scroll target", [] { return closing_state.scroll_target; }) &&
                           add_frame_mark("closing scroll rows", [] { return closing_state.scroll_rows; }) &&
                           add_frame_mark("closing ripple 1 cycle", [] { return closing_state.ripples[0].cycle; });

class SeekClosing : public ::testing::Test {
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

// The whole run's frames where the scene's stages begin. The marks hold
// what the scene's state was after each frame; before the scene starts
// they are left from earlier, so each search starts at its first frame.
struct ClosingFrames {
    size_t first = 0;          // the scene's first frame
    size_t text_at_top = 0;    // the text has reached the top and moves up
    size_t band_shrinks = 0;   // the text's last row is in: the band shrinks from the bottom
    size_t ripple_restart = 0; // ripple 1 has drawn a new place
    size_t last = 0;           // the show's last frame
};

// The first frame from `from` (at least 1) whose mark, with the frame
// before's, passes `is`.
size_t first_from(const WholeRun& whole, const std::string& mark, size_t from,
                  std::function<bool(int64_t value, int64_t before)> is)
{
    const std::vector<int64_t>& marks = whole.marks.at(mark);
    for (size_t i = from; i < marks.size(); ++i)
        if (is(marks[i], marks[i - 1]))
            return i;
    return marks.size();
}

ClosingFrames closing_frames(const WholeRun& whole)
{
    EXPECT_TRUE(scroll_marked);
    ClosingFrames f;
    f.first = first_of_scene(whole, "closing");
    f.text_at_top = first_from(whole, "closing scroll target", f.first, [](int64_t v, int64_t) { return v == 0; });
    f.band_shrinks =
        first_from(whole, "closing scroll rows", f.text_at_top, [](int64_t v, int64_t) { return v < 200; });
    f.ripple_restart = first_from(whole, "closing ripple 1 cycle", f.first + 1,
                                  [](int64_t v, int64_t before) { return v < before; });
    f.last = whole.recording.frames.size() - 1;
    EXPECT_LT(f.first, f.text_at_top);
    EXPECT_LT(f.ripple_restart, f.text_at_top);
    EXPECT_LT(f.text_at_top, f.band_shrinks);
    EXPECT_LT(f.band_shrinks, f.last);
    return f;
}

TEST_F(SeekClosing, LandsInEachStageOfTheScroll)
{
    const WholeRun& whole = whole_run(640);
    const ClosingFrames f = closing_frames(whole);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    const double start = seconds_of(frames[f.first]);
    const double restart = seconds_of(frames[f.ripple_restart]);
    const double top = seconds_of(frames[f.text_at_top]);
    const double shrinks = seconds_of(frames[f.band_shrinks]);
    const SeekCase cases[] = {
        {"into the text's entry, forward from the scene before", start - 10, to_time(start + 5)},
        {"just after a ripple's restart, past what was played", restart - 1.2, onto(frames[f.ripple_restart + 1])},
        {"onto the frame the text reaches the top", top + 6, onto(frames[f.text_at_top])},
        {"back into the text moving up", top + 40, to_time(top + 20)},
        {"into the band shrinking from the bottom", shrinks + 4, to_time(shrinks + 1.5)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

TEST_F(SeekClosing, LandsOnItsFirstAndLastFramesAndGoesBack)
{
    const WholeRun& whole = whole_run(640);
    const ClosingFrames f = closing_frames(whole);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    const double start = seconds_of(frames[f.first]);
    const double end = seconds_of(frames[f.last]);
    const SeekCase cases[] = {
        {"onto its first frame", start + 9, onto(frames[f.first])},
        {"onto the show's last frame", end - 5, onto(frames[f.last])},
        {"from near the end far back into it", end - 2, to_time(start + 12)},
        {"one frame back", start + 51.3, frame_back()},
        {"back to its own start", start + 25, by_scenes(-1)},
        {"to its start from the scene before", start - 6, by_scenes(1)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

TEST_F(SeekClosing, LandsAtTheLowerSizeToo)
{
    const WholeRun& whole = whole_run(320);
    const ClosingFrames f = closing_frames(whole);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    const double start = seconds_of(frames[f.first]);
    const SeekCase cases[] = {
        {"back within the scene", start + 30, to_time(start + 21)},
        {"onto the show's last frame", seconds_of(frames[f.last]) - 3, onto(frames[f.last])},
    };
    for (const SeekCase& c : cases)
        check_seek(320, c);
}

// One frame back from the frame after one of the scene's checkpoints: onto
// the frame presented just before it, which the landing shows from the
// checkpoint before the pass that follows.
TEST_F(SeekClosing, LandsOnTheFramePresentedBeforeACheckpoint)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    const double start = seconds_of(frames[closing_frames(whole).first]);
    // The checkpoints of this run stay in the store.
    check_seek(640, {"back within the scene", start + 40, to_time(start + 33)});
    Checkpoint checkpoint;
    ASSERT_TRUE(find_checkpoint_at_or_before(static_cast<uint64_t>((start + 38) * samples_per_second), &checkpoint));
    ASSERT_EQ(checkpoint.scene, 7);
    size_t before = frame_at(frames, checkpoint.samples);
    ASSERT_EQ(frames[before].samples, checkpoint.samples);
    ASSERT_LT(before + 1, frames.size());
    check_seek(640, {"one frame back from the frame after a checkpoint", seconds_of(frames[before + 1]), frame_back()});
}

// The timer tick moves the waves every 3rd tick, the scroll every 5th and
// the ripples every 2nd, one tick a frame: at the usual 2 s (120 frames)
// every checkpoint falls where all three counts are 0. Checkpoints 119
// frames apart fall elsewhere in them: the 1st and the 13th of the scene,
// which these seeks resume from, where none of the three counts is 0.
TEST_F(SeekClosing, LandsFromCheckpointsBetweenTheTicksSteps)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    const size_t first = closing_frames(whole).first;
    const double start = seconds_of(frames[first]);
    const CheckpointPolicy usual = checkpoint_policy();
    CheckpointPolicy odd = usual;
    odd.interval_samples = 119 * 800;
    set_checkpoint_policy(odd);
    const SeekCase cases[] = {
        {"back within the text's entry", start + 13, to_time(start + 2.5)},
        {"back into the text moving up", start + 33, to_time(start + 26.5)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
    set_checkpoint_policy(usual);
    // The checkpoints they resumed from (still in the store) are where none
    // of the counts is 0: the first is taken at the pass before the first
    // frame, and one tick comes with every frame.
    for (const SeekCase& c : cases) {
        Checkpoint checkpoint;
        ASSERT_TRUE(find_checkpoint_at_or_before(static_cast<uint64_t>(c.request.ms) * 48, &checkpoint));
        ASSERT_EQ(checkpoint.scene, 7);
        uint64_t ticks = (checkpoint.samples - frames[first - 1].samples) / 800;
        EXPECT_TRUE(ticks % 2 != 0 && ticks % 3 != 0 && ticks % 5 != 0) << c.what << ": " << ticks << " ticks in";
    }
}

// Past the show's end there is no frame to land on: the fast-forward plays
// the rest of the show unseen, and the show ends as a whole run ends (the
// text has passed, at the whole run's time, the music where the whole
// run's ends), with nothing shown after the seek.
TEST_F(SeekClosing, PastTheEndTheShowEndsAsAWholeRunEnds)
{
    const WholeRun& whole = whole_run(640);
    const ClosingFrames f = closing_frames(whole);
    const ShownFrame& last = whole.recording.frames[f.last];
    const double end = seconds_of(last);
    const struct {
        const char* what;
        SeekRequest request;
    } cases[] = {
        {"just past the last frame", to_time(end + 0.02)},
        {"a minute past the end", to_time(end + 60)},
        {"forward by more than is left", by_time(30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SeekRun run = play_with_seek(640, end - 8, c.request);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.landed.empty()) << run.landed.size() << " frames shown after the seek, the first at "
                                        << seconds_of(run.landed.front());
        EXPECT_EQ(virtual_clock_samples(), last.samples);
        EXPECT_EQ(music_output_song_frame(), last.song_frame);
        EXPECT_EQ(closing_state.scroll_rows, 0) << "the text has not passed";
        EXPECT_STREQ(current_scene_name(), "closing");
    }
}

}  // namespace
