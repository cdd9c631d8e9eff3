// The window scene and the closing scroller played headless from a small
// archive: cues from a virtual-clock listener, Escape from the event queue,
// frames read back from the headless display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/failure.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/timer.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "scenes/closing_scroller.h"
#include "scenes/window_scene.h"
#include "support_headless.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"

namespace {

std::string scratch_folder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brovanel-window-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

// 8-bit palette of 256 entries; entry i is (4i, 255 - i, i / 2) rounded to
// the 6 bits the pictures keep.
std::vector<uint8_t> test_palette_rgb()
{
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; ++i) {
        rgb[3 * i] = static_cast<uint8_t>((i * 4) & 0xFC);
        rgb[3 * i + 1] = static_cast<uint8_t>((255 - i) & 0xFC);
        rgb[3 * i + 2] = static_cast<uint8_t>((i / 2) & 0xFC);
    }
    return rgb;
}

std::vector<uint8_t> gif_of(int width, int height, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(encode_gif(width, height, pixels.data(), test_palette_rgb().data(), 256, &out, &error)) << error;
    return out;
}

// Scenery: bands of colours 1..200; window: opaque frame bars of colour 7
// with a transparent (255) pane.
std::vector<uint8_t> scenery_pixels()
{
    std::vector<uint8_t> pixels(640 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            pixels[y * 640 + x] = static_cast<uint8_t>(1 + (x / 8 + y) % 200);
    return pixels;
}

std::vector<uint8_t> window_pixels()
{
    std::vector<uint8_t> pixels(320 * 200, 255);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (y < 20 || x < 20)
                pixels[y * 320 + x] = 7;
    return pixels;
}

// A shell around one scene: virtual clock, headless display, shared frames.
class LastScenesHeadless : public ::testing::Test {
protected:
    void SetUp() override
    {
        open_headless(640, 480);
        palette_a = static_cast<uint8_t*>(std::calloc(768, 1));
        true_color_frame = static_cast<uint32_t*>(std::calloc(640 * 480, 4));
        work_frame = static_cast<uint8_t*>(std::calloc(64000, 1));
        folder = scratch_folder();
        ASSERT_FALSE(folder.empty());
        set_data_folder(folder);
    }
    // A fresh headless show on a display of width x height, timer running.
    void open_headless(int width, int height)
    {
        start_headless(width, height);
        clear_load_failure();
        for (int y = 0; y < 200; ++y)
            row_offsets[y] = 320 * y;
        start_timer();
    }
    void TearDown() override
    {
        set_virtual_clock_listener(ClockListenerSlot::music, nullptr);
        set_scene_log_enabled(false);
        std::free(palette_a);
        std::free(true_color_frame);
        std::free(work_frame);
        palette_a = nullptr;
        true_color_frame = nullptr;
        work_frame = nullptr;
        release_closing_scroller();
        closing_animation_enabled = 0;
        reset_timer();
        set_data_folder("");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void write_archive_of(const std::vector<ArchiveMember>& members)
    {
        std::string error;
        ASSERT_TRUE(write_archive(data_file_path("BROVANEL.DAT"), members, &error)) << error;
    }
    // The 0x00RRGGBB value shown at (x, y) of a 320x200 frame, doubled into
    // rows 40..439 on a 640x480 display.
    uint32_t shown_pixel(int x, int y)
    {
        int pitch = 0;
        const uint8_t* front = headless_front_buffer(&pitch);
        const uint8_t* at = screen_width == 640 ? front + (40 + 2 * y) * pitch + 2 * x * 4 : front + y * pitch + x * 4;
        uint32_t value = 0;
        std::memcpy(&value, at, 4);
        return value & 0xFFFFFF;
    }
    std::string folder;
};

// Cue 5 at a chosen show time.
uint64_t cue_at_samples = 0;
void cue_5_listener(uint64_t now)
{
    if (now >= cue_at_samples)
        music_sync.store(5);
}

class WindowSceneHeadless : public LastScenesHeadless {
protected:
    void SetUp() override
    {
        LastScenesHeadless::SetUp();
        write_archive_of({{"pas2.gif", gif_of(640, 200, scenery_pixels())},
                          {"Finestr.gif", gif_of(320, 200, window_pixels())}});
    }
};

TEST_F(WindowSceneHeadless, PlaysUntilCue5AndDiscardsAnEarlierOne)
{
    music_sync.store(5);  // left over from the scene before: discarded
    demo_clock = 12345;
    cue_at_samples = 48000 / 2;  // half a second in
    set_virtual_clock_listener(ClockListenerSlot::music, cue_5_listener);
    set_scene_log_enabled(true);
    testing::internal::CaptureStderr();
    scene_log_start("window");
    bool result = run_window_scene();
    scene_log_end("window", result);
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(result);
    EXPECT_EQ(stop_requested, 0);
    EXPECT_NE(log.find("end window: cue 5"), std::string::npos) << log;
    // One step per refresh of half a second.
    EXPECT_GE(headless_flip_count(), 25u);
    EXPECT_LE(headless_flip_count(), 32u);
    EXPECT_LT(demo_clock, 100u);  // reset at the start, then ticks only
    // The scenery's palette, and the window drawn with it.
    std::vector<uint8_t> rgb = test_palette_rgb();
    uint32_t colour_7 = static_cast<uint32_t>(rgb[21]) << 16 | rgb[22] << 8 | rgb[23];
    EXPECT_EQ(color_table[7], colour_7);
    EXPECT_EQ(shown_pixel(5, 100), colour_7);
    EXPECT_EQ(shown_pixel(100, 5), colour_7);
    // The pane shows scenery colours, never the window's 255.
    uint32_t colour_255 = color_table[255];
    int scenery_shown = 0;
    for (int y = 30; y < 170; y += 10)
        for (int x = 30; x < 310; x += 10)
            scenery_shown += shown_pixel(x, y) != colour_255 && shown_pixel(x, y) != colour_7;
    EXPECT_GT(scenery_shown, 300);
    // Everything the scene allocated is gone.
    EXPECT_EQ(window_state.window_frame, nullptr);
    EXPECT_EQ(window_state.window_picture, nullptr);
}

TEST_F(WindowSceneHeadless, EscapeEndsItWithFalse)
{
    headless_push_event({PlatformEventKind::key_down, key_escape});
    EXPECT_FALSE(run_window_scene());
    EXPECT_EQ(stop_requested, 1);
    EXPECT_EQ(headless_flip_count(), 1u);  // the pump of the first step saw it
    EXPECT_EQ(window_state.drops, nullptr);
}

TEST_F(WindowSceneHeadless, StopBeforeTheLoopShowsNothing)
{
    stop_requested = 1;
    EXPECT_FALSE(run_window_scene());
    EXPECT_EQ(headless_flip_count(), 0u);
}

TEST_F(LastScenesHeadless, WindowSceneFailsWithTheNameOfAMissingOrSmallPicture)
{
    struct Case {
        std::vector<ArchiveMember> members;
        const char* named;
    };
    const Case cases[] = {
        {{{"pas2.gif", gif_of(640, 200, scenery_pixels())}}, "Finestr.gif"},
        {{{"Finestr.gif", gif_of(320, 200, window_pixels())}}, "pas2.gif"},
        {{{"pas2.gif", gif_of(320, 200, window_pixels())}, {"Finestr.gif", gif_of(320, 200, window_pixels())}},
         "pas2.gif"},
        {{{"pas2.gif", gif_of(640, 200, scenery_pixels())}, {"Finestr.gif", gif_of(320, 100, window_pixels())}},
         "Finestr.gif"},
    };
    for (const Case& c : cases) {
        write_archive_of(c.members);
        clear_load_failure();
        EXPECT_FALSE(run_window_scene());
        EXPECT_EQ(stop_requested, 0);
        EXPECT_NE(std::string(load_failure()).find(c.named), std::string::npos) << load_failure();
        EXPECT_EQ(headless_flip_count(), 0u);
        EXPECT_EQ(window_state.scenery_texture, nullptr);
    }
}

// --- the closing scroller ----------------------------------------------------

std::vector<uint8_t> pcx_of(int width, int height, const std::vector<uint8_t>& pixels)
{
    return encode_pcx(width, height, pixels.data(), test_palette_rgb().data());
}

std::vector<uint8_t> closing_pixels(int height)
{
    std::vector<uint8_t> pixels(256 * height);
    for (int i = 0; i < 256 * height; ++i)
        pixels[i] = static_cast<uint8_t>(1 + (i / 256 + i % 256) % 100);
    return pixels;
}

std::vector<uint8_t> text_pixels(int height)
{
    std::vector<uint8_t> pixels(256 * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 60; x < 200; ++x)
            pixels[y * 256 + x] = 250;
    return pixels;
}

// The shell's closing loop.
int64_t play_closing_loop()
{
    set_closing_animation_step(advance_closing_animation);
    closing_animation_enabled = 1;
    int64_t frames = 0;
    do {
        step_closing_scroller(work_frame);
        present_frame(work_frame, true_color_frame);
        ++frames;
    } while (!stop_requested && frames < 100000);
    return frames;
}

TEST_F(LastScenesHeadless, ClosingScrollerEndsTheShowWhenTheTextHasPassed)
{
    open_headless(320, 200);
    const int h = 12;
    write_archive_of({{"kolmvara.pcx", pcx_of(256, 256, closing_pixels(256))},
                      {"scroll.pcx", pcx_of(256, h, text_pixels(h))}});
    set_scene_log_enabled(true);
    testing::internal::CaptureStderr();
    scene_log_start("closing");
    ASSERT_TRUE(setup_closing_scroller()) << load_failure();
    // The picture's palette became the colour table.
    std::vector<uint8_t> rgb = test_palette_rgb();
    EXPECT_EQ(color_table[9], static_cast<uint32_t>(rgb[27]) << 16 | rgb[28] << 8 | rgb[29]);
    // The tick count to the end is checked tick by tick elsewhere; here the
    // ticks run ahead to 40 before the end, then come from the pump.
    const int ticks_to_end = (h + 199) * 5;
    for (int t = 0; t < ticks_to_end - 40; ++t)
        advance_closing_animation();
    ASSERT_EQ(stop_requested, 0);
    int64_t frames = play_closing_loop();
    scene_log_end("closing", true);
    std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(stop_requested, 1);
    // One tick per presented 60 Hz frame; the first frame comes before the
    // first tick falls due.
    EXPECT_EQ(frames, 40 + 1);
    EXPECT_EQ(closing_state.scroll_rows, 0);
    EXPECT_NE(log.find("end closing: text passed"), std::string::npos) << log;
    // Bars of colour 0 either side of the lit picture.
    uint32_t bar = color_table[0];
    EXPECT_EQ(shown_pixel(0, 100), bar);
    EXPECT_EQ(shown_pixel(31, 10), bar);
    EXPECT_EQ(shown_pixel(288, 150), bar);
    EXPECT_EQ(shown_pixel(319, 199), bar);
    int lit = 0;
    for (int x = 32; x < 288; x += 4)
        lit += shown_pixel(x, 100) != bar;
    EXPECT_GT(lit, 50);
}

TEST_F(LastScenesHeadless, ClosingScrollerReportsAMissingOrUnfitPicture)
{
    struct Case {
        std::vector<ArchiveMember> members;
        const char* named;
    };
    const Case cases[] = {
        {{{"scroll.pcx", pcx_of(256, 8, text_pixels(8))}}, "kolmvara.pcx"},
        {{{"kolmvara.pcx", pcx_of(256, 256, closing_pixels(256))}}, "scroll.pcx"},
        {{{"kolmvara.pcx", pcx_of(256, 200, closing_pixels(200))}, {"scroll.pcx", pcx_of(256, 8, text_pixels(8))}},
         "kolmvara.pcx"},
        {{{"kolmvara.pcx", pcx_of(256, 256, closing_pixels(256))}, {"scroll.pcx", pcx_of(200, 8, text_pixels(8))}},
         "scroll.pcx"},
    };
    for (const Case& c : cases) {
        write_archive_of(c.members);
        clear_load_failure();
        EXPECT_FALSE(setup_closing_scroller());
        EXPECT_NE(std::string(load_failure()).find(c.named), std::string::npos) << load_failure();
        // Drawing and ticking after a failed set-up touch nothing.
        std::memset(work_frame, 0xAB, 64000);
        step_closing_scroller(work_frame);
        EXPECT_EQ(work_frame[32 * 320 + 100], 0xAB);
    }
}

}  // namespace
