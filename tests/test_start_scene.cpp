// --start: the scenes before the chosen one run on the virtual clock without
// presentation, so the first frame shown is the very frame a full run shows
// when that scene starts, at the same show time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/display.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "show/sequence.h"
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
    settings.start_scene = start;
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

TEST(StartScene, ScenesAreFoundByNameOrNumber)
{
    struct Case {
        const char* text;
        const char* scene;
    };
    const Case cases[] = {
        {"1", "title"},   {"title", "title"}, {"3", "tunnel"}, {"glyph-tunnel", "glyph-tunnel"},
        {"8", "closing"}, {"0", ""},          {"9", ""},       {"Tunnel", ""},
        {"", ""},         {"03", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_show_scene(c.text), c.scene) << "\"" << c.text << "\"";
}

}  // namespace
