// Seeks into the rotating texture: onto its first and last frames, onto the
// frames of its cues (the texel offset, the second texture and ramp with
// music_sync and the frame tick reset, the second phase), back and forward
// within it and from the tunnel before it. In the second phase only drawn
// frames are presented, so a target there falls between two presents: the
// seek shows the frame presented before it, also when the checkpoint it goes
// back to was itself taken between two presents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_folder.h"
#include "scenes/rotating_texture.h"
#include "show/checkpoint_store.h"
#include "support_pack.h"
#include "support_seek.h"

namespace {

using namespace support_seek;

// Which picture the scene draws from: 1 or 2, 0 none.
int64_t texture_drawn()
{
    const RotatingTextureState& s = rotating_texture_state;
    for (int k = 0; k < 2; ++k)
        if (s.rotating_texture_pictures[k] && s.texture == s.rotating_texture_pictures[k]->pixels)
            return k + 1;
    return 0;
}

const bool marked = add_frame_mark("rotating texture phase", [] { return rotating_texture_state.phase; }) &&
                    add_frame_mark("rotating texture offset", [] { return rotating_texture_state.texel_offset; }) &&
                    add_frame_mark("rotating texture texture", texture_drawn);

constexpr int scene_index = 3;

// The time of the first frame of the whole run at or after `seconds` that
// was shown on a whole ms. A seek by a time counts from the ms on screen,
// so asked at such a frame it goes exactly the time back.
double whole_ms_frame(const std::vector<ShownFrame>& frames, double seconds)
{
    for (size_t i = frame_at(frames, static_cast<uint64_t>(seconds * samples_per_second)); i < frames.size(); ++i)
        if (frames[i].samples % 48 == 0 && seconds_of(frames[i]) >= seconds)
            return seconds_of(frames[i]);
    return seconds;
}

// A request for the show's time `samples`, in whole ms rounded up.
SeekRequest at_samples(uint64_t samples)
{
    return {SeekKind::to_time, static_cast<int64_t>((samples + 47) / 48), 0};
}

class SeekRotatingTexture : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack_ = support_pack::built_pack();
        if (pack_.empty())
            GTEST_SKIP() << "no asset pack built";
        set_data_folder(pack_);
        ASSERT_TRUE(marked);
    }
    void TearDown() override { set_data_folder(""); }
    std::string pack_;
};

// The frames of the scene in the whole run and where its stages start.
struct SceneFrames {
    size_t first = 0;          // its first frame
    size_t last = 0;           // its last
    size_t offset_one = 0;     // the first after cue 1 (texel offset 1)
    size_t second_texture = 0; // the first after cue 2
    size_t second_phase = 0;   // the first of the second phase
};

SceneFrames scene_frames(const WholeRun& whole)
{
    SceneFrames f;
    f.first = first_of_scene(whole, show_scene_names[scene_index]);
    f.last = first_of_scene(whole, show_scene_names[scene_index + 1]) - 1;
    f.offset_one = first_marked(whole, "rotating texture offset", 1);
    f.second_texture = first_marked(whole, "rotating texture texture", 2);
    f.second_phase = first_marked(whole, "rotating texture phase", 2);
    EXPECT_LT(f.first, f.offset_one);
    EXPECT_LT(f.offset_one, f.second_texture);
    EXPECT_LT(f.second_texture, f.second_phase);
    EXPECT_LT(f.second_phase + 20, f.last);
    return f;
}

TEST_F(SeekRotatingTexture, LandsOnTheWholeRunsFrameAtEachStage)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    SceneFrames f = scene_frames(whole);
    const double first = seconds_of(frames[f.first]);
    const double second_phase = seconds_of(frames[f.second_phase]);
    const SeekCase cases[] = {
        {"into the middle of the first phase, back", first + 12, to_time(first + 5.2)},
        {"forward from the tunnel past what was played", first - 4, to_time(first + 10.3)},
        {"to its first frame from the tunnel", first - 4, by_scenes(1)},
        {"back onto its first frame", first + 9, onto(frames[f.first])},
        {"onto the first frame with the texel offset of cue 1", first + 6, onto(frames[f.offset_one])},
        {"onto the frame that sees cue 2", first + 2, onto(frames[f.second_texture - 1])},
        {"onto the first frame after cue 2", first + 12, onto(frames[f.second_texture])},
        {"a frame into the second texture", first + 2, onto(frames[f.second_texture + 1])},
        {"onto the frame that sees cue 3", first + 18, onto(frames[f.second_phase - 1])},
        {"onto the first frame of the second phase", first + 18, onto(frames[f.second_phase])},
        {"between two presents of the second phase", first + 18,
         at_samples(frames[f.second_phase + 3].samples + 8 * 48)},
        {"back from the second phase into the first", whole_ms_frame(frames, second_phase + 1.2), by_time(-6)},
        {"one frame back in the second phase", second_phase + 1.0, frame_back()},
        {"onto its last frame", first + 12, onto(frames[f.last])},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

// The checkpoint of the second phase lies between two presents; seeks from
// it land on the frame presented before it, on the next present, and
// between the two presents after that.
TEST_F(SeekRotatingTexture, LandsFromACheckpointTakenBetweenTwoPresents)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    SceneFrames f = scene_frames(whole);

    // A run with checkpoints up to the scene's end keeps those of its second phase.
    Recording r;
    const uint64_t end = frames[f.last].samples;
    r.after_frame = [end](const ShownFrame& frame) {
        if (frame.samples >= end)
            stop_requested = 1;
    };
    EXPECT_EQ(play(&r, 640, true), 0);
    Checkpoint checkpoint;
    ASSERT_TRUE(find_checkpoint_at_or_before(end, &checkpoint));
    ASSERT_EQ(checkpoint.scene, scene_index);
    ASSERT_GT(checkpoint.samples, frames[f.second_phase].samples) << "no checkpoint in the second phase";
    size_t before = frame_at(frames, checkpoint.samples);
    ASSERT_LT(frames[before].samples, checkpoint.samples);
    ASSERT_LT(before + 2, f.last);
    const uint64_t next = frames[before + 1].samples;
    ASSERT_LT(checkpoint.samples + 48, next) << "the checkpoint is not between two presents";

    const double asked = seconds_of(frames[f.second_phase]) - 2;
    const SeekCase cases[] = {
        {"onto the checkpoint", asked, at_samples(checkpoint.samples)},
        {"just after the checkpoint", asked, at_samples(checkpoint.samples + 48)},
        {"onto the present after the checkpoint", asked, onto(frames[before + 1])},
        {"between the next two presents", asked, at_samples(frames[before + 1].samples + 5 * 48)},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

TEST_F(SeekRotatingTexture, LandsAt320)
{
    const WholeRun& whole = whole_run(320);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    SceneFrames f = scene_frames(whole);
    const double first = seconds_of(frames[f.first]);
    const SeekCase cases[] = {
        {"into the middle of the first phase, back", first + 12, to_time(first + 5.2)},
        {"between two presents of the second phase", first + 18,
         at_samples(frames[f.second_phase + 10].samples + 9 * 48)},
    };
    for (const SeekCase& c : cases)
        check_seek(320, c);
}

}  // namespace
