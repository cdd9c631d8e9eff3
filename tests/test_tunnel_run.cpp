/*
 * Runs the whole tunnel scene on the headless display under a script of timed cues, and checks its
 * phases, white flashes, scrolling, stop and load failures. A test sets up the display and the
 * picture archive, starts the script with its callbacks, calls run_tunnel, and reads the records
 * after finish. The callbacks are plain functions that write to globals, so each test clears those
 * it uses before it starts the script.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "scenes/tunnel.h"
#include "support_effect_scenes.h"

namespace {

// Compared exactly, so a nearly white frame does not count as a flash.
constexpr uint32_t white = 0x00FCFCFC;

// The tunnel's pictures: a palette without white (green is always 0), and
// a 256x256 texture.
std::vector<FixturePicture> tunnel_pictures(int texture_side = 256)
{
    // The texture must stay last: the missing-texture test removes it with pop_back.
    return {
        fixture_picture("TUNNEL01.GIF", 16, 16, [](int) { return 0; },
                        [](int c) { return static_cast<uint32_t>(c << 16 | (255 - c)); }),
        fixture_picture("TUNNEL02.GIF", texture_side, texture_side, [](int i) { return (i * 7 + (i >> 8)) & 255; },
                        [](int c) { return static_cast<uint32_t>(c); }),
    };
}

// 1 for a white frame: three far-apart pixels white.
uint32_t white_probe()
{
    return front_pixel(0, 0) == white && front_pixel(319, 199) == white && front_pixel(100, 40) == white;
}

int count_white_after(uint32_t ms)
{
    int count = 0;
    // shown and shown_ms run in parallel, one entry per frame. A frame at exactly ms is not
    // counted.
    for (size_t i = 0; i < scene_script::shown.size(); ++i)
        count += scene_script::shown[i] && scene_script::shown_ms[i] > ms;
    return count;
}

// The phase playing at each ms of the run.
std::vector<int32_t> phase_at;
void watch_phase(uint32_t ms)
{
    // Between two calls nothing was seen: those ms keep the earlier phase.
    if (phase_at.size() <= ms)
        phase_at.resize(ms + 1, phase_at.empty() ? tunnel_state.phase : phase_at.back());
    // After a call at 10 ms, one at 13 fills 11 to 13 with the earlier phase and then sets 13
    // here. Of several calls in one ms the last wins.
    phase_at[ms] = tunnel_state.phase;
}

TEST(TunnelRun, PhasesFollowTheirOwnCuesWithThreeFlashes)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-tunnel", tunnel_pictures());
    phase_at.clear();
    // Cues 9 to 13 lead into phases 1 to 5 and 14 ends the scene, each only from the phase just
    // before. The 10 at 100 ms and the 12 at 450 ms come too early and must be ignored.
    scene_script::start({{100, 10}, {300, 9}, {450, 12}, {600, 10}, {900, 11}, {1200, 12}, {1500, 13}, {1800, 14}},
                        white_probe, watch_phase);
    EXPECT_TRUE(run_tunnel());
    scene_script::finish();

    // Guards the indexing below, and shows that the scene kept running until the cue at 1800 ms.
    ASSERT_GT(phase_at.size(), 1800u);
    EXPECT_EQ(phase_at[290], 0);  // 10 did nothing in phase 0
    EXPECT_EQ(phase_at[350], 1);
    EXPECT_EQ(phase_at[590], 1);  // nor 12 in phase 1
    EXPECT_EQ(phase_at[650], 2);
    EXPECT_EQ(phase_at[950], 3);
    EXPECT_EQ(phase_at[1250], 4);
    EXPECT_EQ(phase_at[1550], 5);
    EXPECT_EQ(tunnel_state.phase, -1);
    EXPECT_EQ(stop_requested, 0);

    // Six white frames, in three pairs: before phases 2, 3 and 4.
    const std::vector<uint32_t>& shown = scene_script::shown;
    ASSERT_GT(shown.size(), 100u);
    int white_frames = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i])
            continue;
        ++white_frames;
        bool paired = (i > 0 && shown[i - 1]) || (i + 1 < shown.size() && shown[i + 1]);
        EXPECT_TRUE(paired) << "frame " << i;
    }
    EXPECT_EQ(white_frames, 6);
    // The drops from 6 to 4, 2 and 0 place exactly two white frames after each of the cues at 600,
    // 900 and 1200 ms.
    EXPECT_EQ(count_white_after(600), 6);
    EXPECT_EQ(count_white_after(900), 4);
    EXPECT_EQ(count_white_after(1200), 2);
    EXPECT_EQ(count_white_after(1500), 0);
    // The frames between are the tunnel in its own palette (green 0).
    EXPECT_EQ(front_pixel(10, 10) & 0x00FF00, 0u);
    // The scene released what it loaded.
    EXPECT_EQ(tunnel_state.tunnel_geometry.distance, nullptr);
    EXPECT_EQ(tunnel_state.wave_table_a, nullptr);
    EXPECT_EQ(tunnel_state.tunnel_texture_picture, nullptr);
}

TEST(TunnelRun, FlashesOfLaterPhasesAreStillShownAfterAStop)
{
    struct Case {
        uint32_t escape_ms;
        int32_t phase;
        int white_after;
    };
    // A stop in phase 2 leaves the flashes before phases 3 and 4, so 4 white frames; phases 0 and
    // 1 still have all three pairs ahead, and from phase 4 on none is left.
    const Case cases[] = {{100, 0, 6}, {300, 1, 6}, {500, 2, 4}, {700, 3, 2}, {900, 4, 0}, {1100, 5, 0}};
    for (const Case& c : cases) {
        LowResolutionFrames frames(320, 200);
        write_fixture_archive("brovanel-test-tunnel", tunnel_pictures());
        // Entries left from a longer run would satisfy the size check below and hide a phase that
        // was never reached.
        phase_at.clear();
        scene_script::start({{200, 9}, {400, 10}, {600, 11}, {800, 12}, {1000, 13}, {c.escape_ms, -1}}, white_probe,
                            watch_phase);
        EXPECT_FALSE(run_tunnel());
        scene_script::finish();
        ASSERT_GT(phase_at.size(), c.escape_ms);
        EXPECT_EQ(phase_at[c.escape_ms], c.phase);
        EXPECT_EQ(count_white_after(c.escape_ms), c.white_after) << "escape in phase " << c.phase;
        EXPECT_EQ(stop_requested, 1);
    }
}

// Each change of the scroll during phase 0: when, and by how much.
struct ScrollChange {
    uint32_t ms;
    uint16_t delta;
};
std::vector<ScrollChange> scroll_changes;
// Has to equal the scroll the scene starts with, or the first recorded change would be wrong.
uint16_t last_scroll = 0;
void watch_scroll(uint32_t ms)
{
    if (tunnel_state.phase != 0)
        return;
    uint16_t scroll = tunnel_state.parameters.texture_scroll;
    // The difference wraps at 16 bits, so a step back by 257 is stored as 65279. Unchanged scrolls
    // add no entry, which is how standing still is recognised.
    if (scroll != last_scroll)
        scroll_changes.push_back({ms, static_cast<uint16_t>(scroll - last_scroll)});
    last_scroll = scroll;
}

TEST(TunnelRun, PhaseZeroScrollsBy11MinusTheCue)
{
    LowResolutionFrames frames(320, 200);
    write_fixture_archive("brovanel-test-tunnel", tunnel_pictures());
    scroll_changes.clear();
    last_scroll = 0;
    // Cue 11 makes m 0 and cue 12 makes it -1, held as 0xFFFF; cue 9 then leaves phase 0, which
    // ends the recording, and -1 stops the scene.
    scene_script::start({{200, 11}, {400, 12}, {600, 9}, {700, -1}}, nullptr, watch_scroll);
    EXPECT_FALSE(run_tunnel());
    scene_script::finish();

    int before = 0, standing = 0, backwards = 0;
    for (const ScrollChange& change : scroll_changes) {
        // The 40 ms after each cue are left unjudged, since a frame already under way may still
        // use the old m.
        if (change.ms < 200) {
            EXPECT_EQ(change.delta, static_cast<uint16_t>(11 * 65279)) << change.ms;  // 11 units of 0xFEFF
            ++before;
        } else if (change.ms > 240 && change.ms < 400) {
            ++standing;  // m = 0: none expected
        } else if (change.ms > 440 && change.ms < 600) {
            EXPECT_EQ(change.delta, 257) << change.ms;  // m = 0xFFFF: one unit the other way
            ++backwards;
        }
    }
    // Without these minimums an empty record would pass.
    EXPECT_GE(before, 8);
    EXPECT_EQ(standing, 0);
    EXPECT_GE(backwards, 8);
}

TEST(TunnelRun, MissingOrSmallTextureFailsBeforeShowingAnything)
{
    {
        LowResolutionFrames frames(320, 200);
        std::vector<FixturePicture> pictures = tunnel_pictures();
        pictures.pop_back();
        write_fixture_archive("brovanel-test-tunnel", pictures);
        // Cleared first, so the message checked below comes from this run.
        clear_load_failure();
        EXPECT_FALSE(run_tunnel());
        EXPECT_NE(std::string(load_failure()).find("TUNNEL02.GIF"), std::string::npos) << load_failure();
        EXPECT_EQ(headless_flip_count(), 0u);
        EXPECT_EQ(stop_requested, 0);
    }
    {
        LowResolutionFrames frames(320, 200);
        // The 16-bit texture index reaches 65536 texels, and 128x128 has only 16384.
        write_fixture_archive("brovanel-test-tunnel", tunnel_pictures(128));
        clear_load_failure();
        EXPECT_FALSE(run_tunnel());
        std::string why = load_failure();
        EXPECT_NE(why.find("TUNNEL02.GIF"), std::string::npos) << why;
        EXPECT_NE(why.find("128x128"), std::string::npos) << why;
        EXPECT_EQ(headless_flip_count(), 0u);
        // The palette picture is present in this archive, so the failed run must not leave it
        // loaded.
        EXPECT_EQ(tunnel_state.tunnel_palette_picture, nullptr);
    }
}

}  // namespace
