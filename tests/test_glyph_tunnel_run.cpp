#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "scenes/glyph_tunnel.h"
#include "support_effect_scenes.h"

namespace {

uint32_t texture_rgb(int c)
{
    return static_cast<uint32_t>((c << 16) | ((c * 3 & 255) << 8) | (255 - c));
}

std::vector<FixturePicture> glyph_tunnel_pictures(int skip_glyph = -1)
{
    std::vector<FixturePicture> pictures;
    for (int j = 0; j < glyph_count; ++j) {
        if (j == skip_glyph)
            continue;
        char name[16];
        glyph_picture_name(j, name);
        // A bar whose width tells the glyphs apart; byte 0 is the shape.
        pictures.push_back(fixture_picture(name, 150, 150, [j](int i) { return i % 150 < 2 + 3 * j ? 0 : 1; },
                                           [](int c) { return static_cast<uint32_t>(c); }));
    }
    pictures.push_back(fixture_picture("TUNROTX1.GIF", 256, 256, [](int i) { return 30 + (i * 5 + (i >> 8)) % 200; },
                                       texture_rgb));
    return pictures;
}

uint8_t last_seen_at_400 = 0;
void watch(uint32_t ms)
{
    if (ms == 400)
        last_seen_at_400 = glyph_tunnel_state.last_seen_sync;
}

TEST(GlyphTunnelRun, EndsOnCueNineWithoutShowingItsLastFrame)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-glyphs", glyph_tunnel_pictures());
    demo_clock = 1000;  // going on from the earlier scenes, not reset
    last_seen_at_400 = 0;
    scene_script::start({{200, 3}, {500, 9}}, nullptr, watch);
    EXPECT_TRUE(run_glyph_tunnel());
    scene_script::finish();

    EXPECT_EQ(last_seen_at_400, 3);  // another value is only remembered
    int32_t frames_drawn = glyph_tunnel_state.frame_count;
    EXPECT_GT(frames_drawn, 25);
    EXPECT_EQ(headless_flip_count(), static_cast<uint64_t>(frames_drawn - 1));
    // One per frame; the timer is not running here.
    EXPECT_EQ(demo_clock, 1000u + static_cast<uint32_t>(frames_drawn));
    // The scene's palette is the texture's.
    for (int c : {0, 1, 100, 255})
        EXPECT_EQ(color_table[c], texture_rgb(c) & 0x00FCFCFC) << c;
    EXPECT_EQ(glyph_tunnel_state.rotozoom_buffer, nullptr);
    EXPECT_EQ(glyph_tunnel_state.glyph_pictures[47], nullptr);
}

TEST(GlyphTunnelRun, EscapeEndsItWithFalse)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-glyphs", glyph_tunnel_pictures());
    scene_script::start({{100, 5}, {300, -1}});
    EXPECT_FALSE(run_glyph_tunnel());
    scene_script::finish();
    EXPECT_EQ(stop_requested, 1);
    EXPECT_EQ(headless_flip_count(), static_cast<uint64_t>(glyph_tunnel_state.frame_count));
}

TEST(GlyphTunnelRun, DrawsBothGlyphsInTheirColoursOverTheStretchedTexture)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-glyphs", glyph_tunnel_pictures());
    demo_clock = 0x40;  // glyph 4 (colour 5) shrinking from 256, glyph 9 (colour 3) growing from 1
    scene_script::start({{1, 9}});
    EXPECT_TRUE(run_glyph_tunnel());
    scene_script::finish();
    // The one frame drawn: demo_clock 0x41, k = 0: sizes 256 and 1.
    ASSERT_EQ(glyph_tunnel_state.frame_count, 1);
    EXPECT_EQ(demo_clock, 0x41u);
    // Glyph 4 is a bar of 14 glyph columns: 14 x 256 / 150 = 23.9 screen
    // columns from column 31, drawn over rows 1..198 in colour 5.
    EXPECT_EQ(work_frame[100 * 320 + 31], 5);
    EXPECT_EQ(work_frame[100 * 320 + 53], 5);
    EXPECT_NE(work_frame[100 * 320 + 56], 5);
    EXPECT_EQ(work_frame[1 * 320 + 40], 5);
    EXPECT_NE(work_frame[0 * 320 + 40], 5);
    // Glyph 9, size 1: one pixel at (159, 99), colour (0x41 >> 5) + 1 = 3.
    EXPECT_EQ(work_frame[99 * 320 + 159], 3);
}

TEST(GlyphTunnelRun, MissingGlyphFailsNamingIt)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-glyphs", glyph_tunnel_pictures(10));
    clear_load_failure();
    EXPECT_FALSE(run_glyph_tunnel());
    EXPECT_NE(std::string(load_failure()).find("10GLYPH.GIF"), std::string::npos) << load_failure();
    EXPECT_EQ(headless_flip_count(), 0u);
    EXPECT_EQ(glyph_tunnel_state.glyph_pictures[0], nullptr);
}

}  // namespace
