// Seeks: wherever the show is and wherever it is sent, the first frame it
// shows is the very frame a whole run has on screen at the target, and
// from there frames, times and the music go on exactly as in the whole run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_folder.h"
#include "scenes/tunnel.h"
#include "show/checkpoint_store.h"
#include "support_pack.h"
#include "support_seek.h"

namespace {

using namespace support_seek;

const bool tunnel_phase_marked = add_frame_mark("tunnel phase", [] { return tunnel_state.phase; });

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
        {"back across scenes", 70, to_time(20)},
        {"five seconds back", 85, by_time(-5)},
        {"five seconds back from a frame between two ms", 85.01, by_time(-5)},
        {"one frame back", 75, frame_back()},
        {"one frame on", 75, frame_forward()},
        {"to the next scene's first frame", 70, by_scenes(1)},
        {"back to the start of its scene", 70, by_scenes(-1)},
        {"to the start", 30, to_time(0)},
        {"into the title's reveal", 20, to_time(0.7)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

// A key held down asks for seek after seek before the first has landed:
// they add up, from the target of the one before.
TEST_F(Seek, SeeksByTimeAskedBeforeTheLastLandedAddUp)
{
    const WholeRun& whole = whole_run(640);
    SeekRun run = play_with_seek(640, 70, by_time(5), [] { request_seek(by_time(5)); });
    EXPECT_EQ(run.status, 0);
    expect_landed_on(whole, run, frame_at(whole.recording.frames, run.asked_at + 10 * samples_per_second));
    run = play_with_seek(640, 70, to_time(100), [] { request_seek(by_time(-30)); });
    EXPECT_EQ(run.status, 0);
    expect_landed_on(whole, run, frame_at(whole.recording.frames, 70 * samples_per_second));
}

TEST_F(Seek, OneFrameBackAtTheFirstFrameStaysThere)
{
    const WholeRun& whole = whole_run(640);
    check_seek(640, {"one frame back at the first", seconds_of(whole.recording.frames[0]), frame_back()});
}

TEST_F(Seek, LandsInTheMiddleOfAFlash)
{
    ASSERT_TRUE(tunnel_phase_marked);
    const WholeRun& whole = whole_run(640);
    // The tunnel's phase 2 begins with a flash of two white frames: onto the
    // second.
    size_t flash = first_marked(whole, "tunnel phase", 2);
    ASSERT_LT(flash + 1, whole.recording.frames.size());
    check_seek(640, {"into a flash", 60, onto(whole.recording.frames[flash + 1])});
}

// A checkpoint is taken at the top of a pass, after the frame before it
// was presented: a seek onto that frame resumes there and shows it from
// the checkpoint, and the frame the pass then draws follows it.
TEST_F(Seek, LandsOnTheFramePresentedJustBeforeACheckpoint)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    // Its checkpoints stay in the store after the run.
    check_seek(640, {"back within a scene", 64, to_time(56)});
    Checkpoint checkpoint;
    ASSERT_TRUE(find_checkpoint_at_or_before(60 * samples_per_second, &checkpoint));
    size_t before = frame_at(frames, checkpoint.samples);
    ASSERT_EQ(frames[before].samples, checkpoint.samples);
    ASSERT_LT(before + 1, frames.size());
    check_seek(640, {"onto the frame presented before a checkpoint", 64, onto(frames[before])});
    check_seek(640, {"one frame back from the frame after a checkpoint", seconds_of(frames[before + 1]), frame_back()});
}

TEST_F(Seek, LandsBetweenACheckpointAndTheFrameAfterIt)
{
    // A target after a checkpoint but before the first frame the resumed
    // scene presents: the landing shows the frame kept in the checkpoint,
    // then that first frame.
    const WholeRun& whole = whole_run(640);
    Recording through;
    play(&through, 640, true, 66000);
    Checkpoint c;
    ASSERT_TRUE(find_checkpoint_at_or_before(65 * samples_per_second, &c));
    ASSERT_EQ(c.scene, 2);
    size_t kept = frame_at(whole.recording.frames, c.samples);
    ASSERT_LT(kept + 1, whole.recording.frames.size());
    int64_t ms = static_cast<int64_t>((c.samples + 47) / 48);
    ASSERT_LT(static_cast<uint64_t>(ms) * 48, whole.recording.frames[kept + 1].samples);
    check_seek(640, {"between a checkpoint and the frame after it", 70, {SeekKind::to_time, ms, 0}});
}

// The frames of the whole run followed by a refresh that shows no frame of
// its own (where a scene gives way to the next): a target there falls
// between two flips, and the frame before is on screen over it.
std::vector<size_t> frames_before_a_refresh_without_one(const std::vector<ShownFrame>& frames)
{
    constexpr uint64_t refresh_samples = samples_per_second / 60;
    std::vector<size_t> found;
    for (size_t i = 0; i + 1 < frames.size(); ++i)
        if (frames[i + 1].samples - frames[i].samples > refresh_samples)
            found.push_back(i);
    return found;
}

// A seek asked for at the first frame shown at or after `at_seconds`, and a
// second asked for while the first frame it lands on is on screen, as a key
// read then asks for it; the frames from the second landing on.
SeekRun play_with_seek_on_landing(int size, double at_seconds, const SeekRequest& first, const SeekRequest& second)
{
    SeekRun run;
    Recording r;
    int asked = 0;
    r.after_frame = [&](const ShownFrame& frame) {
        if (asked == 2) {
            run.landed.push_back(frame);
            if (run.landed.size() > frames_after)
                stop_requested = 1;
        } else if (asked == 1) {
            asked = 2;
            run.asked_at = frame_on_screen_samples();
            request_seek(second);
        } else if (frame.samples >= static_cast<uint64_t>(at_seconds * samples_per_second)) {
            asked = 1;
            request_seek(first);
        }
    };
    run.status = play(&r, size, true);
    return run;
}

// Onto a refresh without a frame of its own, the frame before is shown
// (named after the scene that presented it, though the next one runs by
// then), and from the next frame on the show goes on as the whole run does; a
// frame step asked for while it is on screen steps from it.
TEST_F(Seek, LandsOnARefreshWithoutAFrameOfItsOwn)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    const std::vector<size_t> befores = frames_before_a_refresh_without_one(frames);
    ASSERT_FALSE(befores.empty()) << "every refresh of the show has a frame: nothing falls between two flips";
    for (size_t before : befores) {
        ASSERT_GT(before, 0u);
        // Just after the refresh that has no frame of its own, in whole ms.
        const SeekRequest between = {SeekKind::to_time,
                                     static_cast<int64_t>((frames[before].samples + samples_per_second / 60 + 47) / 48), 0};
        const double asked = seconds_of(frames[before]) - 3;
        SCOPED_TRACE("between the flips after frame " + std::to_string(before));
        {
            SCOPED_TRACE("onto the refresh");
            SeekRun run = play_with_seek(640, asked, between);
            EXPECT_EQ(run.status, 0);
            expect_landed_on(whole, run, before);
        }
        const struct {
            const char* what;
            SeekRequest request;
            size_t lands_on;
        } steps[] = {
            {"then one frame back", frame_back(), before - 1},
            {"then one frame on", frame_forward(), before + 1},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            SeekRun run = play_with_seek_on_landing(640, asked, between, step.request);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.asked_at, frames[before].samples) << "the step was not asked on the landing's frame";
            expect_landed_on(whole, run, step.lands_on);
        }
    }
}

}  // namespace
