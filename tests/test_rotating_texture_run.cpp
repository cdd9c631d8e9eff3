#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "scenes/rotating_texture.h"
#include "support_effect_scenes.h"

namespace {

std::vector<FixturePicture> rotating_pictures()
{
    auto grey = [](int c) { return static_cast<uint32_t>(c * 0x010101); };
    return {
        fixture_picture("ROTEX1.GIF", 256, 256, [](int i) { return (i * 3 + (i >> 8) * 5) & 255; }, grey),
        fixture_picture("ROTEX2.GIF", 256, 256, [](int i) { return (i >> 4) & 255; }, grey),
        // Never drawn, so a small one does.
        fixture_picture("ROTEX3.GIF", 8, 8, [](int) { return 1; }, grey),
    };
}

// What the scene looked like at each ms.
struct Snapshot {
    int32_t phase;
    int32_t texel_offset;
    int texture;  // 1 or 2: which picture it draws; 0 none
    uint8_t sync;
    uint32_t colour_255;
};
std::vector<Snapshot> seen;
void watch(uint32_t ms)
{
    const RotatingTextureState& s = rotating_texture_state;
    int texture = 0;
    for (int k = 0; k < 2; ++k)
        if (s.rotating_texture_pictures[k] && s.texture == s.rotating_texture_pictures[k]->pixels)
            texture = k + 1;
    Snapshot snapshot{s.phase, s.texel_offset, texture, music_sync.load(), color_table[255]};
    // Between two calls nothing was seen: those ms keep the earlier state.
    if (seen.size() <= ms)
        seen.resize(ms + 1, seen.empty() ? snapshot : seen.back());
    seen[ms] = snapshot;
}

// color_table[255] under the three ramps: (61, 61, 0), (51, 41, 30), (20, 51, 61).
constexpr uint32_t ramp_1_255 = 0x00F4F400;
constexpr uint32_t ramp_2_255 = 0x00CCA478;
constexpr uint32_t ramp_3_255 = 0x0050CCF4;

TEST(RotatingTextureRun, CuesChangeOffsetTextureRampAndPhase)
{
    LowResolutionFrames frames(320, 200);
    std::memset(work_frame, 77, 64000);  // what the tunnel left
    write_fixture_archive("brovanel-test-rotex", rotating_pictures());
    seen.clear();
    scene_script::start({{150, 1}, {250, 5}, {350, 2}, {450, 4}, {600, 3}, {700, 1}, {900, 4}}, nullptr, watch);
    EXPECT_TRUE(run_rotating_texture());
    scene_script::finish();
    ASSERT_GT(seen.size(), 900u);

    struct Expect {
        uint32_t ms;
        int32_t phase, texel_offset;
        int texture;
        uint8_t sync;
        uint32_t colour_255;
    };
    const Expect expected[] = {
        {140, 1, 0, 1, 0, ramp_1_255},
        {200, 1, 1, 1, 1, ramp_1_255},  // cue 1: offset 1, the cue stays
        {300, 1, 1, 1, 5, ramp_1_255},  // 5 does nothing
        {400, 1, 1, 2, 0, ramp_2_255},  // cue 2: second texture and ramp, the cue cleared
        {550, 1, 1, 2, 4, ramp_2_255},  // 4 does nothing in the first phase
        {650, 2, 2, 1, 3, ramp_3_255},  // cue 3: third ramp, offset 2, first texture again
        {850, 2, 2, 1, 1, ramp_3_255},  // 1 does nothing in the second
    };
    for (const Expect& e : expected) {
        const Snapshot& s = seen[e.ms];
        EXPECT_EQ(s.phase, e.phase) << e.ms;
        EXPECT_EQ(s.texel_offset, e.texel_offset) << e.ms;
        EXPECT_EQ(s.texture, e.texture) << e.ms;
        EXPECT_EQ(s.sync, e.sync) << e.ms;
        EXPECT_EQ(s.colour_255, e.colour_255) << e.ms;
    }
    EXPECT_EQ(rotating_texture_state.phase, 0);
    EXPECT_GT(rotating_texture_state.frames_drawn, 40u);

    // The outermost rows and columns keep what the earlier scene left.
    int border_changed = 0, inside_changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool border = x == 0 || x == 319 || y == 0 || y == 199;
            bool changed = work_frame[y * 320 + x] != 77;
            (border ? border_changed : inside_changed) += changed;
        }
    EXPECT_EQ(border_changed, 0);
    EXPECT_GT(inside_changed, 1000);
    EXPECT_EQ(rotating_texture_state.height_frame, nullptr);
    EXPECT_EQ(rotating_texture_state.light_table, nullptr);
    EXPECT_EQ(rotating_texture_state.rotating_texture_pictures[2], nullptr);
}

TEST(RotatingTextureRun, FirstFramesShowTheEarlierContentThroughTheFirstRamp)
{
    LowResolutionFrames frames(320, 200);
    std::memset(work_frame, 128, 64000);
    write_fixture_archive("brovanel-test-rotex", rotating_pictures());
    scene_script::start({{5, -1}}, [] { return front_pixel(160, 100); });
    EXPECT_FALSE(run_rotating_texture());
    scene_script::finish();
    // The first pass comes 1 ms after the start: nothing drawn yet. The
    // second, a refresh later, draws one frame and sees the Escape.
    ASSERT_EQ(scene_script::shown.size(), 2u);
    EXPECT_EQ(scene_script::shown[0], 0x00686800u);  // index 128 of the first ramp: (26, 26, 0)
    EXPECT_EQ(rotating_texture_state.frames_drawn, 1u);
}

TEST(RotatingTextureRun, EscapeInTheFirstPhaseSkipsTheSecond)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-rotex", rotating_pictures());
    seen.clear();
    scene_script::start({{200, -1}, {300, 3}}, nullptr, watch);
    EXPECT_FALSE(run_rotating_texture());
    scene_script::finish();
    for (const Snapshot& s : seen)
        ASSERT_NE(s.phase, 2);
    EXPECT_EQ(stop_requested, 1);
}

TEST(RotatingTextureRun, MissingPictureFailsBeforeShowingAnything)
{
    LowResolutionFrames frames(320, 200);
    std::vector<FixturePicture> pictures = rotating_pictures();
    pictures.erase(pictures.begin() + 1);
    write_fixture_archive("brovanel-test-rotex", pictures);
    clear_load_failure();
    EXPECT_FALSE(run_rotating_texture());
    EXPECT_NE(std::string(load_failure()).find("ROTEX2.GIF"), std::string::npos) << load_failure();
    EXPECT_EQ(headless_flip_count(), 0u);
    EXPECT_EQ(rotating_texture_state.rotating_texture_pictures[0], nullptr);
}

}  // namespace
