// Seeks into the glyph tunnel: into its middle, back and forward within it,
// forward from the rotating texture before it, onto its first and last
// frames, and on into the object scene, whose first frame dissolves from the
// frame the glyph tunnel drew at cue 9 and never presented. The rotozoom
// follows the scene's frame counter and the glyphs demo_clock, which the
// scene and the timer both advance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_folder.h"
#include "scenes/glyph_tunnel.h"
#include "support_pack.h"
#include "support_seek.h"

namespace {

using namespace support_seek;

const bool marked = add_frame_mark("glyph tunnel frames", [] { return glyph_tunnel_state.frame_count; });

constexpr int scene_index = 4;

class SeekGlyphTunnel : public ::testing::Test {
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

struct SceneFrames {
    size_t first = 0;  // the scene's first frame in the whole run
    size_t last = 0;   // its last presented one
};

SceneFrames scene_frames(const WholeRun& whole)
{
    SceneFrames f;
    f.first = first_of_scene(whole, show_scene_names[scene_index]);
    f.last = first_of_scene(whole, show_scene_names[scene_index + 1]) - 1;
    EXPECT_LT(f.first + 200, f.last);
    // Every frame it draws but the last is presented, one a frame.
    const std::vector<int64_t>& counts = whole.marks.at("glyph tunnel frames");
    EXPECT_EQ(counts[f.first], 1);
    EXPECT_EQ(counts[f.last], static_cast<int64_t>(f.last - f.first + 1));
    EXPECT_EQ(counts[f.last + 1], counts[f.last] + 1) << "the frame of cue 9 is drawn";
    return f;
}

TEST_F(SeekGlyphTunnel, LandsOnTheWholeRunsFrame)
{
    const WholeRun& whole = whole_run(640);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    SceneFrames f = scene_frames(whole);
    const double first = seconds_of(frames[f.first]);
    const double last = seconds_of(frames[f.last]);
    const SeekCase cases[] = {
        {"into the middle, back", first + 11, to_time(first + 6.5)},
        {"forward from the rotating texture past what was played", first - 8, to_time(first + 8.2)},
        {"to its first frame from the rotating texture", first - 1, by_scenes(1)},
        {"back to its first frame", first + 9, by_scenes(-1)},
        {"a frame after its first", first + 3, onto(frames[f.first + 1])},
        {"five seconds back", whole_ms_frame(frames, first + 12), by_time(-5)},
        {"one frame back", first + 4.5, frame_back()},
        {"onto its last frame", first + 6, onto(frames[f.last])},
        {"to the next scene's first frame, made from the frame not shown", first + 10, by_scenes(1)},
        {"onto the next scene's second frame", last - 1, onto(frames[f.last + 2])},
    };
    for (const SeekCase& c : cases)
        check_seek(640, c);
}

TEST_F(SeekGlyphTunnel, LandsAt320)
{
    const WholeRun& whole = whole_run(320);
    const std::vector<ShownFrame>& frames = whole.recording.frames;
    SceneFrames f = scene_frames(whole);
    const double first = seconds_of(frames[f.first]);
    const SeekCase cases[] = {
        {"into the middle, back", first + 11, to_time(first + 6.5)},
        {"to the next scene's first frame, made from the frame not shown", first + 10, by_scenes(1)},
    };
    for (const SeekCase& c : cases)
        check_seek(320, c);
}

}  // namespace
