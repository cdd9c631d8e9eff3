// Seeks into the photo gallery: into its fade-in, onto the loop's first
// pass, onto passes that step and passes that only present, onto the step
// that brings in a photo, into the melt of the last photo, into the fade-out
// and onto the scene's first and last frames, from before the scene, from
// inside it and from the tunnel after it. Each lands on the whole run's
// frame and goes on as the whole run does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/checkpoint.h"
#include "core/data_folder.h"
#include "core/state.h"
#include "scenes/gallery.h"
#include "support_pack.h"
#include "support_seek.h"
#include "show/checkpoint_store.h"

namespace {

using namespace support_seek;

const bool gallery_marked = add_frame_mark("gallery slot", [] { return gallery_state.current_slot; }) &&
                            add_frame_mark("gallery last step", [] { return gallery_state.last; }) &&
                            add_frame_mark("sync", [] { return music_sync.load(); }) &&
                            // Which of its two buffers the melt reads from: it changes at every melt step.
                            add_frame_mark("gallery melt order", [] {
                                return std::less<const uint8_t*>()(gallery_state.melt_front, gallery_state.melt_back);
                            });

// Where the gallery's stages lie in a whole run, as frame numbers.
struct GalleryFrames {
    size_t first = 0;         // the first frame, before the fade-in
    size_t loop = 0;          // the stepping loop's first pass
    size_t photo = 0;         // the step that brings in photo 5
    size_t no_step = 0;       // a pass that presents without stepping
    size_t last_melting = 0;  // photo 10 melting with nothing rising
    size_t fade_out = 0;      // the pass that sees cue 4, before the fade to black
    size_t last = 0;          // the last frame
};

bool in_gallery(const WholeRun& run, size_t frame)
{
    return frame < run.recording.frames.size() && run.recording.frames[frame].scene == "gallery";
}

GalleryFrames gallery_frames(const WholeRun& run)
{
    GalleryFrames g;
    const std::vector<int64_t>& slot = run.marks.at("gallery slot");
    const std::vector<int64_t>& last = run.marks.at("gallery last step");
    const std::vector<int64_t>& sync = run.marks.at("sync");
    g.first = first_of_scene(run, "gallery");
    // The first frame, then the 64 of the fade-in.
    g.loop = g.first + 65;
    g.last = g.first;
    while (in_gallery(run, g.last + 1))
        ++g.last;
    for (size_t i = g.loop; i <= g.last; ++i) {
        if (g.photo == 0 && slot[i] == 5)
            g.photo = i;
        if (g.no_step == 0 && g.photo != 0 && i > g.photo + 10 && last[i] == last[i - 1])
            g.no_step = i;
        if (g.last_melting == 0 && slot[i] == 11)
            g.last_melting = i;
        if (g.fade_out == 0 && sync[i] == 4)
            g.fade_out = i;
    }
    return g;
}

// A time shown by a frame at a whole ms (every third frame at 60 Hz): a seek
// by time counts from the whole ms of the frame on screen.
double whole_ms(double seconds)
{
    return std::ceil(seconds * 20) / 20;
}

class SeekGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack_ = support_pack::built_pack();
        if (pack_.empty())
            GTEST_SKIP() << "no asset pack built";
        set_data_folder(pack_);
        ASSERT_TRUE(gallery_marked);
    }
    void TearDown() override { set_data_folder(""); }

    // The stages, checked to lie where the scene puts them.
    GalleryFrames stages(int size)
    {
        const WholeRun& whole = whole_run(size);
        GalleryFrames g = gallery_frames(whole);
        EXPECT_TRUE(in_gallery(whole, g.loop));
        EXPECT_EQ(whole.marks.at("gallery slot")[g.loop], -1) << "the loop's first pass steps";
        EXPECT_NE(g.photo, 0u);
        EXPECT_NE(g.no_step, 0u);
        EXPECT_NE(g.last_melting, 0u);
        EXPECT_GT(g.fade_out, g.last_melting);
        // The fade-out's 64 frames end the scene.
        EXPECT_EQ(g.last, g.fade_out + 64);
        return g;
    }

    std::string pack_;
};

TEST_F(SeekGallery, LandsOnEachKindOfFrameOfTheScene)
{
    GalleryFrames g = stages(640);
    const std::vector<ShownFrame>& frames = whole_run(640).recording.frames;
    const double start = seconds_of(frames[g.first]);
    const double end = seconds_of(frames[g.last]);
    const SeekCase cases[] = {
        {"from the title to the gallery's first frame", start - 4, by_scenes(1)},
        {"from the title into the fade-in", start - 3, onto(frames[g.first + 30])},
        {"back onto the loop's first pass", start + 12, onto(frames[g.loop])},
        {"back onto the step that brings in a photo", start + 25, onto(frames[g.photo])},
        {"forward onto a pass without a step", start + 3, onto(frames[g.no_step])},
        {"the pass after that step", start + 20, onto(frames[g.no_step + 1])},
        {"into the middle", start + 30, to_time(start + 18.3)},
        {"while the last photo melts alone", end - 2, onto(frames[g.last_melting + 40])},
        {"from the tunnel into the fade-out", end + 4, onto(frames[g.fade_out + 20])},
        {"from the tunnel onto the last frame", end + 6, onto(frames[g.last])},
        {"back to the start of its scene", start + 10, by_scenes(-1)},
        {"one frame back", start + 15, frame_back()},
        {"five seconds back across a cue", whole_ms(start + 16), by_time(-5)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

TEST_F(SeekGallery, LandsAtTheSmallSizeToo)
{
    GalleryFrames g = stages(320);
    const std::vector<ShownFrame>& frames = whole_run(320).recording.frames;
    const double start = seconds_of(frames[g.first]);
    const SeekCase cases[] = {
        {"into the middle", start + 30, to_time(start + 18.3)},
        {"onto a pass without a step", start + 3, onto(frames[g.no_step])},
        {"from the tunnel into the fade-out", seconds_of(frames[g.last]) + 4, onto(frames[g.fade_out + 20])},
    };
    for (const SeekCase& c : cases)
        check_seek(320, c);
}

// Checkpoints at another interval while it lives.
struct CheckpointInterval {
    explicit CheckpointInterval(uint64_t samples) : kept(checkpoint_policy())
    {
        CheckpointPolicy policy = kept;
        policy.interval_samples = samples;
        set_checkpoint_policy(policy);
    }
    ~CheckpointInterval() { set_checkpoint_policy(kept); }
    CheckpointPolicy kept;
};

// The frames right after a checkpoint are the first a resumed scene makes:
// the first pass after it and the first step after it, for a checkpoint
// with the melting pair in each of its two orders.
TEST_F(SeekGallery, LandsOnTheFirstFramesAfterItsCheckpoints)
{
    GalleryFrames g = stages(640);
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    // Every 2 s a melt has made an even number of steps, so that every
    // checkpoint has the pair in the same order; 63 frames apart they
    // alternate.
    CheckpointInterval interval(63 * 800);
    // The gallery's checkpoints, from a run that keeps them up to its end.
    Recording through;
    play(&through, 640, true, static_cast<uint32_t>(seconds_of(frames[g.last]) * 1000));
    std::vector<uint64_t> taken;
    Checkpoint c;
    for (uint64_t at = frames[g.last].samples; find_checkpoint_at_or_before(at, &c) && c.scene == 1; at = c.samples - 1)
        taken.insert(taken.begin(), c.samples);
    ASSERT_GE(taken.size(), 10u);

    const std::vector<int64_t>& slot = whole.marks.at("gallery slot");
    const std::vector<int64_t>& last = whole.marks.at("gallery last step");
    const std::vector<int64_t>& order = whole.marks.at("gallery melt order");
    bool order_seen[2] = {false, false};
    std::vector<SeekCase> cases;
    for (uint64_t samples : taken) {
        // The first frame after it is its own pass's; the frame before it
        // tells how the scene stood there.
        size_t after = frame_at(frames, samples) + 1;
        if (slot[after - 1] < 1 || slot[after - 1] > 10 || order_seen[order[after - 1]])
            continue;
        order_seen[order[after - 1]] = true;
        size_t step = after;
        while (last[step] == last[step - 1])
            ++step;
        std::string which = "the checkpoint at " + std::to_string(samples);
        double asked = seconds_of(frames[g.last]) + 2;
        cases.push_back({"the first frame after " + which, asked, onto(frames[after])});
        if (step != after)
            cases.push_back({"the first step after " + which, asked, onto(frames[step])});
        else
            cases.push_back({"the pass after the first step after " + which, asked, onto(frames[step + 1])});
    }
    ASSERT_TRUE(order_seen[0] && order_seen[1]) << "no checkpoint with each order of the melting pair";
    for (const SeekCase& s : cases)
        check_seek(640, s);
}

}  // namespace
