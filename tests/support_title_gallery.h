// Shared by the title and gallery scene tests: asset archives built from
// pictures made in the test, and music cues, key presses and probes fired
// when virtual time passes chosen moments.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "show/sequence.h"
#include "support_data.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"

// An indexed picture with its 8-bit palette, ready to be written as a GIF.
struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette_rgb = std::vector<uint8_t>(768, 0);

    std::vector<uint8_t> gif() const
    {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_TRUE(encode_gif(width, height, pixels.data(), palette_rgb.data(), 256, &out, &error)) << error;
        return out;
    }
    // The palette as the decoder gives it: 6-bit components.
    std::vector<uint8_t> palette6() const
    {
        std::vector<uint8_t> out(768);
        for (int i = 0; i < 768; ++i)
            out[i] = palette_rgb[i] >> 2;
        return out;
    }
    // color_table's entry for index i once this palette is set.
    uint32_t table_entry(int i) const
    {
        return static_cast<uint32_t>(palette_rgb[3 * i] & 0xFC) << 16 |
               static_cast<uint32_t>(palette_rgb[3 * i + 1] & 0xFC) << 8 | (palette_rgb[3 * i + 2] & 0xFC);
    }
};

// Writes an archive holding the members into a fresh scratch folder and
// makes that the data folder.
inline void use_test_archive(const std::vector<ArchiveMember>& members)
{
    std::string folder = support_data::make_scratch_folder();
    std::string error;
    ASSERT_TRUE(write_archive(folder + "/BROVANEL.DAT", members, &error)) << error;
    set_data_folder(folder);
}

// The palettes and the 32-bit frame that the shell and the title loader
// leave for the scenes.
inline void ensure_show_buffers()
{
    if (!palette_a) {
        ASSERT_EQ(build_tables(), 0);
    }
    if (!true_color_frame)
        true_color_frame = static_cast<uint32_t*>(std::calloc(640 * 480, 4));
}

// Things to do when virtual time reaches a moment: store a cue, press
// Escape, or call a probe.
struct TimedAction {
    uint32_t ms = 0;
    int cue = -1;                       // stored into music_sync when >= 0
    bool escape = false;                // pushes an Escape key press
    std::function<void()> probe;        // called when set
    bool done = false;
};

inline std::vector<TimedAction>& timed_actions()
{
    static std::vector<TimedAction> actions;
    return actions;
}

// Called once for every flipped frame, while it is the headless front
// buffer: from the clock listener at the next advance of time, and from
// probe_new_flip for the last frame of a scene.
inline std::function<void()>& flip_probe()
{
    static std::function<void()> probe;
    return probe;
}

inline uint64_t& flips_probed()
{
    static uint64_t flips = 0;
    return flips;
}

// Calls the flip probe once for a frame flipped since the last call.
inline void probe_new_flip()
{
    if (headless_flip_count() == flips_probed())
        return;
    flips_probed() = headless_flip_count();
    if (flip_probe())
        flip_probe()();
}

inline void timed_action_listener(uint64_t now_samples)
{
    probe_new_flip();
    for (TimedAction& action : timed_actions()) {
        if (action.done || now_samples < static_cast<uint64_t>(action.ms) * 48)
            continue;
        action.done = true;
        if (action.cue >= 0)
            music_sync.store(static_cast<uint8_t>(action.cue));
        if (action.escape)
            headless_push_event({PlatformEventKind::key_down, key_escape});
        if (action.probe)
            action.probe();
    }
}

// Takes the music's slot of the clock listeners for the actions.
inline void schedule(std::vector<TimedAction> actions)
{
    timed_actions() = std::move(actions);
    flip_probe() = nullptr;
    flips_probed() = headless_flip_count();
    set_virtual_clock_listener(ClockListenerSlot::music, timed_action_listener);
}

inline TimedAction cue_at(uint32_t ms, int cue)
{
    TimedAction action;
    action.ms = ms;
    action.cue = cue;
    return action;
}

inline TimedAction escape_at(uint32_t ms)
{
    TimedAction action;
    action.ms = ms;
    action.escape = true;
    return action;
}

inline TimedAction probe_at(uint32_t ms, std::function<void()> probe)
{
    TimedAction action;
    action.ms = ms;
    action.probe = std::move(probe);
    return action;
}

// The front buffer's pixel (x, y) after the last flip, 0x00RRGGBB.
inline uint32_t shown_pixel(int x, int y)
{
    int pitch = 0;
    const uint8_t* front = headless_front_buffer(&pitch);
    const uint8_t* p = front + static_cast<size_t>(y) * pitch + 4 * x;
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
}

// color_table as a vector, to compare with expected tables.
inline std::vector<uint32_t> current_color_table()
{
    return std::vector<uint32_t>(color_table, color_table + 256);
}

inline std::vector<uint32_t> table_of(const TestPicture& picture)
{
    std::vector<uint32_t> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = picture.table_entry(i);
    return table;
}
