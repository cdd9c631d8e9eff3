#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "core/failure.h"
#include "core/scene_log.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "scenes/object_scene.h"
#include "support_headless.h"
#include "support_object.h"

namespace {

using namespace support_object;

// small_object()'s camera keys are at frames 0, 70, 140 and 210: the scene
// ends once the demo clock passes 140, two seconds in.
constexpr uint32_t end_frame = 140;

class ObjectScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_headless(320, 200);
        shown.assign(64000, 0xAB);
        true_color.assign(640 * 480, 0);
        work_frame = shown.data();
        true_color_frame = true_color.data();
        write_pack(encode(small_object()));
        clear_load_failure();
    }
    void TearDown() override
    {
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        set_scene_log_enabled(false);
        work_frame = nullptr;
        true_color_frame = nullptr;
        set_data_folder("");
    }

    // Runs the scene between its log lines; returns the result and keeps
    // the log in `log`.
    bool run(bool copy_whole, const char* background = "back.gif", const char* object = "Vorn.Y3D")
    {
        set_scene_log_enabled(true);
        testing::internal::CaptureStderr();
        scene_log_start("object");
        bool result = run_object_scene(background, object, copy_whole);
        scene_log_end("object", result);
        log = testing::internal::GetCapturedStderr();
        return result;
    }

    std::vector<uint8_t> shown;
    std::vector<uint32_t> true_color;
    std::string log;
};

TEST_F(ObjectScene, CopyModeShowsTheObjectFrameAndEndsWithTheCameraTrack)
{
    ASSERT_TRUE(run(true)) << load_failure();
    EXPECT_NE(log.find("end object: camera track ended"), std::string::npos) << log;
    EXPECT_GT(demo_clock, end_frame);
    EXPECT_LE(demo_clock, end_frame + 3);  // a frame is at most ~1.2 ticks
    EXPECT_EQ(std::vector<uint8_t>(object_state.object_frame, object_state.object_frame + 64000), shown);
    // About two seconds at 60 frames per second; the last frame is not shown.
    EXPECT_GE(headless_flip_count(), 110u);
    EXPECT_LE(headless_flip_count(), 125u);
    // The palette is the background's: grey ramp, 8 bits to 6 and back.
    EXPECT_EQ(color_table[255], 0x00FCFCFCu);
    EXPECT_EQ(color_table[6], 0x00040404u);
    // The object is drawn, and never in the border of five rows.
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            bool border = y < 5 || y >= 195;
            if (object_state.object_frame[y * 320 + x] != 0) {
                ++drawn;
                EXPECT_FALSE(border) << x << "," << y;
            }
        }
    EXPECT_GT(drawn, 2000);
}

TEST_F(ObjectScene, DissolveDraws64000NumbersPerFrameAndTakesAThird)
{
    ASSERT_TRUE(run(false)) << load_failure();
    const uint64_t frames = headless_flip_count() + 1;  // the last is drawn, not shown
    uint32_t state = 1;
    auto draw = [&state] {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    };
    for (uint64_t n = 0; n < (frames - 1) * 64000; ++n)
        draw();
    int taken = 0, mismatched = 0;
    for (int i = 0; i < 64000; ++i) {
        if (draw() % 3 == 0) {
            ++taken;
            mismatched += shown[i] != object_state.object_frame[i];
        }
    }
    EXPECT_EQ(random_state, state);
    EXPECT_EQ(mismatched, 0);
    EXPECT_NEAR(taken, 64000 / 3, 600);
}

TEST(Dissolve, TakesThePixelsWhoseDrawIsAMultipleOfThree)
{
    reset_shared_state();
    std::vector<uint8_t> frame(64000), shown(64000, 200);
    for (int i = 0; i < 64000; ++i)
        frame[i] = static_cast<uint8_t>(i % 199);
    dissolve_frame(shown.data(), frame.data());
    const uint32_t after = random_state;
    reset_shared_state();
    for (int i = 0; i < 64000; ++i)
        ASSERT_EQ(shown[i], next_random() % 3 == 0 ? frame[i] : 200) << i;
    EXPECT_EQ(random_state, after);
}

uint64_t cue_at_samples = 0;

void send_cue_5(uint64_t now)
{
    if (now >= cue_at_samples)
        music_sync.store(5);
}

TEST_F(ObjectScene, Cue5EndsTheSceneWhateverTheClock)
{
    cue_at_samples = virtual_clock_samples() + 48 * 500;  // half a second in
    music_sync.store(5);  // a stale cue is cleared when the scene starts
    set_virtual_clock_listener(ClockListenerSlot::music, send_cue_5);
    ASSERT_TRUE(run(false)) << load_failure();
    EXPECT_NE(log.find("end object: cue 5"), std::string::npos) << log;
    EXPECT_GE(demo_clock, 30u);
    EXPECT_LE(demo_clock, 40u);
}

TEST_F(ObjectScene, EscapeStopsTheScene)
{
    headless_push_event({PlatformEventKind::key_down, key_escape});
    EXPECT_FALSE(run(false));
    EXPECT_EQ(stop_requested, 1);
    EXPECT_EQ(headless_flip_count(), 1u);
    // Set before the scene starts: it returns before drawing a frame.
    stop_requested = 1;
    EXPECT_FALSE(run(false));
    EXPECT_EQ(headless_flip_count(), 1u);
}

TEST_F(ObjectScene, FailedLoadsReturnFalseWithAReason)
{
    EXPECT_FALSE(run(false, "nothere.gif"));
    EXPECT_NE(std::string(load_failure()).find("nothere.gif"), std::string::npos) << load_failure();
    EXPECT_EQ(headless_flip_count(), 0u);
    std::vector<uint8_t> broken = encode(small_object());
    broken[3] = 4;
    write_pack(broken);
    EXPECT_FALSE(run(false));
    EXPECT_NE(std::string(load_failure()).find("version 4"), std::string::npos) << load_failure();
    EXPECT_NE(log.find("end object: "), std::string::npos) << log;
    // A good object loads again into the same record afterwards.
    write_pack(encode(small_object()));
    EXPECT_TRUE(run(true)) << load_failure();
}

TEST_F(ObjectScene, AOneKeyCameraEndsAtItsOnlyKey)
{
    Y3DObject object = small_object();
    object.camera_keys = camera_track({35});
    write_pack(encode(object));
    ASSERT_TRUE(run(true)) << load_failure();
    EXPECT_EQ(object_scene_end_frame(*object_state.scene_object), 35);
    EXPECT_GT(demo_clock, 35u);
    EXPECT_LE(demo_clock, 38u);
}

}  // namespace
