// --start: the scenes before the chosen one run on the virtual clock without
// presentation, so the first frame shown is the very frame a full run shows
// when that scene starts, at the same show time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "show/sequence.h"
#include "support_data.h"
#include "support_pack.h"

namespace {

struct FirstFrame {
    std::vector<uint8_t> pixels;  // the front buffer, row by row
    uint64_t samples = 0;         // virtual time when it was shown
};

std::map<std::string, FirstFrame> first_frames;
std::string stop_after;  // scene whose first frame ends the run; "" for none

void note_frame()
{
    std::string scene = current_scene_name();
    if (first_frames.count(scene))
        return;
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    FirstFrame& first = first_frames[scene];
    for (int y = 0; y < display_height; ++y)
        first.pixels.insert(first.pixels.end(), front + y * pitch, front + y * pitch + display_width * 4);
    first.samples = virtual_clock_samples();
    if (scene == stop_after)
        stop_requested = 1;
}

// Plays the show headless in this process, from the start or from `start`.
void play(int size, const std::string& start)
{
    prepare_show_again();
    reset_display_state();
    platform_use_display_backend(headless_display_backend());
    clock_use_virtual(60);
    first_frames.clear();
    ShowSettings settings;
    settings.size = size;
    settings.headless = true;
    if (!start.empty()) {
        std::string error;
        EXPECT_TRUE(parse_start_point(start, &settings.start, &error)) << error;
    }
    set_frame_shown_listener(note_frame);
    EXPECT_EQ(run_show(settings), 0);
    set_frame_shown_listener(nullptr);
}

// In 640x480; the 320x200 display differs only in how frames are shown,
// which the fast-forward skips the same way in both sizes.
TEST(StartScene, FirstFrameOfEverySceneEqualsAFullRuns)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no asset pack built";
    set_data_folder(pack);
    for (int size : {640}) {
        stop_after = "closing";
        play(size, "");
        std::map<std::string, FirstFrame> full = first_frames;
        ASSERT_EQ(full.size(), static_cast<size_t>(show_scene_count));
        std::vector<SceneStart> full_starts = show_scene_starts();
        // --list-scenes: the whole show fast-forwarded finds the same starts.
        {
            prepare_show_again();
            reset_display_state();
            clock_use_virtual(60);
            ShowSettings quick;
            quick.size = size;
            quick.headless = true;
            quick.fast_forward_all = true;
            EXPECT_EQ(run_show(quick), 0);
            const std::vector<SceneStart>& starts = show_scene_starts();
            ASSERT_EQ(starts.size(), full_starts.size());
            for (size_t i = 0; i < starts.size(); ++i) {
                EXPECT_EQ(starts[i].scene, show_scene_names[i]);
                EXPECT_EQ(starts[i].scene, full_starts[i].scene);
                EXPECT_EQ(starts[i].ms, full_starts[i].ms) << starts[i].scene;
                if (i > 0) {
                    EXPECT_GT(starts[i].ms, starts[i - 1].ms);
                }
            }
            EXPECT_EQ(headless_flip_count(), 0u) << "fast-forward showed a frame";
        }
        for (const char* scene : show_scene_names) {
            SCOPED_TRACE(scene);
            stop_after = scene;
            play(size, scene);
            // Nothing was shown before the scene was reached.
            ASSERT_EQ(first_frames.size(), 1u);
            ASSERT_EQ(first_frames.count(scene), 1u);
            EXPECT_EQ(first_frames[scene].samples, full[scene].samples);
            EXPECT_TRUE(first_frames[scene].pixels == full[scene].pixels) << "the first frame differs";
        }
    }
    set_data_folder("");
}

TEST(StartScene, ScenesAreFoundByNameInAnyCaseOrNumber)
{
    struct Case {
        const char* text;
        const char* scene;
    };
    const Case cases[] = {
        {"1", "title"},   {"title", "title"}, {"3", "tunnel"}, {"glyph-tunnel", "glyph-tunnel"},
        {"8", "closing"}, {"0", ""},          {"9", ""},       {"Tunnel", "tunnel"},
        {"", ""},         {"03", ""},         {"GLYPH-Tunnel", "glyph-tunnel"}, {"tunnels", ""},
        {"glyph tunnel", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_show_scene(c.text), c.scene) << "\"" << c.text << "\"";
}

std::vector<uint8_t> file_bytes(const std::string& path)
{
    return support_data::read_file(path);
}

std::string frame_name(const std::string& folder, size_t n)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06zu.png", n);
    return folder + name;
}

// A capture of --start is the tail of a full capture: the same frames from
// the scene's first one on, and the same sound from that frame's time on.
TEST(StartScene, CaptureBeginsAtTheScenesFirstFrameAsInAFullCapture)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no asset pack built";
    std::string full = support_data::make_scratch_folder(), start = support_data::make_scratch_folder();
    // 20 frames a second: the gallery starts 14.400 s in, and its first
    // frame is on screen at the next refresh of the show (60 Hz).
    const int fps = 20;
    std::string common = std::string(BROVANEL_BINARY) + " --fps 20 --data " + pack;
    int status = -1;
    std::string output = support_pack::run(common + " --seconds 17 --capture " + full, &status);
    ASSERT_EQ(status, 0) << output;
    // With --start, --seconds counts from the scene's start: up to 16.9 s.
    output = support_pack::run(common + " --seconds 2.5 --start gallery --capture " + start, &status);
    ASSERT_EQ(status, 0) << output;
    std::vector<uint8_t> first = file_bytes(frame_name(start, 0));
    ASSERT_FALSE(first.empty()) << output;
    size_t origin = 0;
    while (origin < 400 && file_bytes(frame_name(full, origin)) != first)
        ++origin;
    // The first capture instant on or after the scene's first frame (14.400 s
    // is instant 288; that frame is shown at the refresh boundary after it),
    // and never an earlier frame.
    EXPECT_GE(origin, 288u);
    EXPECT_LE(origin, 289u);
    EXPECT_NE(file_bytes(frame_name(full, origin - 1)), first);
    size_t n = 1;
    for (; std::filesystem::exists(frame_name(start, n)); ++n)
        EXPECT_EQ(file_bytes(frame_name(start, n)), file_bytes(frame_name(full, origin + n))) << "frame " << n;
    EXPECT_GT(n, 20u);
    // The sound: 44-byte headers, then 4 bytes a frame.
    std::vector<uint8_t> full_sound = file_bytes(full + "/audio.wav");
    std::vector<uint8_t> start_sound = file_bytes(start + "/audio.wav");
    size_t offset = 44 + (origin * 48000 + fps - 1) / fps * 4;
    ASSERT_GT(start_sound.size(), 44u);
    ASSERT_GE(full_sound.size(), offset + start_sound.size() - 44);
    EXPECT_EQ((start_sound.size() - 44) / 4, n * 48000 / fps) << "the sound lasts as long as the frames";
    EXPECT_TRUE(std::equal(start_sound.begin() + 44, start_sound.end(), full_sound.begin() + static_cast<ptrdiff_t>(offset)));
}

// The built program: the new options are checked, and --help lists the keys.
TEST(StartScene, ViewerOptionsAreCheckedAndTheKeysListed)
{
    struct Case {
        const char* arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "Alt+Enter, F11"},
        {"--help", 0, "F12, Print"},
        {"--help", 0, "--integer-scale"},
        {"--start 9", 2, "--start \"9\": scenes are numbered 1 to 8, and a time needs a colon or s: 0:09 or 9s"},
        {"--start 9", 2, "--start takes a scene (tunnel or 3), a time of the show (2:57, 1:23.5 or 177.5s)"},
        {"--start", 2, "--start needs a value"},
        {"--aspect 16:9", 2, "--aspect takes 4:3 or square"},
        {"--screenshot-dir=", 2, "--screenshot-dir needs a folder"},
        {"--loop --headless", 2, "--loop plays in a window"},
        {"--loop --capture /nonexistent/x", 2, "--loop cannot be combined with --capture"},
    };
    for (const Case& c : cases) {
        int status = -1;
        std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " " + c.arguments, &status);
        EXPECT_EQ(status, c.status) << c.arguments << "\n" << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << "\n" << output;
    }
}

}  // namespace
