#include "core/present.h"

#include "core/checkpoint.h"
#include "core/display.h"
#include "core/indexed_note.h"
#include "core/pixel_lookup.h"
#include "core/seek_control.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/true_color_source.h"
#include "core/viewer.h"
#include "platform/clock.h"
#include "platform/state_stream.h"
#include "platform/virtual_clock.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The frame last expanded: its pixels, the colour table and where to.
struct ExpandedFrame {
    std::vector<uint8_t> pixels;
    uint32_t table[256] = {};
    const uint32_t* true_color = nullptr;
    int32_t screen_width = 0;
};
ExpandedFrame expanded;

// In real time, whether `frame` (of `bytes` pixels) would expand into the
// same true-colour frame as the last one expanded; remembers it otherwise.
// Headless every frame costs the same to show, so nothing is compared.
bool same_as_expanded(const uint8_t* frame, size_t bytes, const uint32_t* true_color)
{
    if (clock_is_virtual())
        return false;
    if (expanded.true_color == true_color && expanded.screen_width == screen_width &&
        expanded.pixels.size() == bytes && std::memcmp(expanded.table, color_table, sizeof color_table) == 0 &&
        std::memcmp(expanded.pixels.data(), frame, bytes) == 0)
        return true;
    expanded.pixels.assign(frame, frame + bytes);
    std::memcpy(expanded.table, color_table, sizeof color_table);
    expanded.true_color = true_color;
    expanded.screen_width = screen_width;
    return false;
}

}  // namespace

namespace {

void expand_frame_with(const uint8_t* frame, uint32_t* true_color, const uint32_t* table)
{
    if (screen_width == 640) {
        lookup_pixels_doubled(frame, 320, 200, true_color + 40 * 640, table);
        note_indexed_layout(frame, 320, 200, table, 2, 40);
        note_true_color_looked_up(true_color, frame, 320, 200, 2, 0, 40, table);
        return;
    }
    lookup_pixels(frame, true_color, screen_width * screen_height, table);
    note_indexed_layout(frame, screen_width, screen_height, table, 1, 0);
    note_true_color_looked_up(true_color, frame, screen_width, screen_height, 1, 0, 0, table);
}

void expand_hires_frame_with(const uint8_t* frame, uint32_t* true_color, const uint32_t* table)
{
    if (screen_width == 320) {
        // Looked up a band of rows at a time, then averaged.
        constexpr int band = 10;  // output rows per band
        static uint32_t looked_up[2 * band * 640];
        for (int y0 = 0; y0 < 200; y0 += band) {
            lookup_pixels(frame + (40 + 2 * y0) * 640, looked_up, 2 * band * 640, table);
            for (int y = y0; y < y0 + band; ++y) {
                const uint32_t* top = looked_up + 2 * (y - y0) * 640;
                const uint32_t* bottom = top + 640;
                uint32_t* out = true_color + y * 320;
                for (int x = 0; x < 320; ++x) {
                    uint32_t a = top[2 * x], b = top[2 * x + 1];
                    uint32_t c = bottom[2 * x], d = bottom[2 * x + 1];
                    // Each byte summed in a 16-bit lane of its own: at most 4 x 255,
                    // so nothing spills into the next lane; then divided by 4, cut.
                    uint32_t even = (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF);
                    uint32_t odd = (a >> 8 & 0x00FF00FF) + (b >> 8 & 0x00FF00FF) + (c >> 8 & 0x00FF00FF) +
                                   (d >> 8 & 0x00FF00FF);
                    out[x] = (even >> 2 & 0x00FF00FF) | (odd >> 2 & 0x00FF00FF) << 8;
                }
            }
        }
        note_not_indexed();
        note_true_color_unknown();
        return;
    }
    lookup_pixels(frame, true_color, screen_width * screen_height, table);
    note_indexed_layout(frame, screen_width, screen_height, table, 1, 0);
    note_true_color_looked_up(true_color, frame, screen_width, screen_height, 1, 0, 0, table);
}

// The frame last handed to a present, with the colours it had then: what a
// checkpoint needs to make true_color_frame again, and what a seek shows
// when it lands between two presents. Kept only while asked for.
struct PresentedFrame {
    bool keep = false;
    bool valid = false;
    std::vector<uint8_t> pixels;
    uint32_t table[256] = {};
    int32_t width = 0;
    int32_t height = 0;
    uint64_t shown_samples = 0;  // when its flip put it on screen
    char scene[64] = "-";        // the scene that presented it
    // true_color_frame was cleared after that present (the switch to
    // 320x200 frames): it holds black, not that frame.
    bool cleared_since = false;
};
PresentedFrame presented;

// Frames this close to a landing's time are drawn: one of them is shown.
constexpr uint64_t undrawn_margin_samples = 20 * 48000;

// The frame handed to the present going on, until the display takes it as
// the frame presented (after it has decided what a landing shows).
struct PendingFrame {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};
PendingFrame pending;

void keep_presented(const uint8_t* frame, int width, int height)
{
    pending = {frame, width, height};
}

}  // namespace

void expand_frame(const uint8_t* frame, uint32_t* true_color)
{
    expand_frame_with(frame, true_color, color_table);
}

void expand_hires_frame(const uint8_t* frame, uint32_t* true_color)
{
    expand_hires_frame_with(frame, true_color, color_table);
}

namespace {

// What both presents do around their own expansion. true_color_frame is
// read only by show_true_color_frame's row conversion: when nothing will
// see the back buffer (a headless run that only plays), the look-ups are
// skipped as well. A frame equal to the last one expanded is not expanded
// again while the display still shows it.
void present_with(const uint8_t* frame, int width, int height, uint32_t* true_color,
                  void (*expand)(const uint8_t*, uint32_t*))
{
    keep_presented(frame, width, height);
    count_scene_frame();
    if (platform_display_frame_seen() && !fast_forward_active()) {
        bool same = same_as_expanded(frame, width * height, true_color);
        if (!same)
            display_frame_changed();
        if (!same || !display_shows_last_frame())
            expand(frame, true_color);
    }
    viewer_note_frame(frame, width, height);
    show_true_color_frame(true_color);
}

}  // namespace

void present_frame(const uint8_t* frame, uint32_t* true_color)
{
    present_with(frame, 320, 200, true_color, expand_frame);
}

void present_hires_frame(const uint8_t* frame, uint32_t* true_color)
{
    present_with(frame, 640, 480, true_color, expand_hires_frame);
}

void take_presented_frame(bool needed)
{
    if (!pending.pixels)
        return;
    presented.cleared_since = false;
    if (presented.keep || needed) {
        presented.pixels.assign(pending.pixels, pending.pixels + static_cast<size_t>(pending.width) * pending.height);
        std::memcpy(presented.table, color_table, sizeof presented.table);
        presented.width = pending.width;
        presented.height = pending.height;
        std::snprintf(presented.scene, sizeof presented.scene, "%s", current_scene_name());
        presented.valid = true;
    }
    pending = PendingFrame();
}

bool frame_may_go_undrawn()
{
    if (!fast_forward_active() || presented.keep)
        return false;
    const LandingTarget& target = landing_target();
    if (target.kind != LandingTarget::at_time && target.kind != LandingTarget::after_time)
        return false;
    // A frame made now is presented at the next boundary at the earliest.
    return virtual_clock_samples() + undrawn_margin_samples < target.samples;
}

void keep_presented_frames(bool keep)
{
    presented.keep = keep;
    if (!keep) {
        presented.valid = false;
        presented.pixels = std::vector<uint8_t>();
    }
}

bool presented_frame_kept()
{
    return presented.valid;
}

void note_presented_frame_shown(uint64_t samples)
{
    presented.shown_samples = samples;
}

uint64_t presented_frame_shown_samples()
{
    return presented.shown_samples;
}

void note_true_color_cleared()
{
    presented.cleared_since = true;
    note_true_color_black(true_color_frame);
}

void forget_expanded_frame()
{
    expanded = ExpandedFrame();
}

void expand_presented_frame(uint32_t* true_color)
{
    size_t screen_pixels = static_cast<size_t>(screen_width) * screen_height;
    std::memset(true_color, 0, screen_pixels * 4);
    note_true_color_black(true_color);
    if (!presented.valid)
        return;
    if (presented.width == 640)
        expand_hires_frame_with(presented.pixels.data(), true_color, presented.table);
    else
        expand_frame_with(presented.pixels.data(), true_color, presented.table);
}

const char* presented_frame_scene()
{
    return presented.scene;
}

const uint8_t* presented_frame_pixels(int32_t* width, int32_t* height, const uint32_t** table)
{
    if (!presented.valid)
        return nullptr;
    *width = presented.width;
    *height = presented.height;
    *table = presented.table;
    return presented.pixels.data();
}

void save_presentation(StateWriter& writer)
{
    state_put_value(writer, presented.valid);
    state_put_value(writer, presented.cleared_since);
    if (!presented.valid)
        return;
    state_put_value(writer, presented.width);
    state_put_value(writer, presented.height);
    state_put_value(writer, presented.shown_samples);
    state_put_value(writer, presented.scene);
    state_put_value(writer, presented.table);
    state_put_buffer(writer, presented.pixels.data(), presented.pixels.size());
}

bool restore_presentation(StateReader& reader)
{
    bool valid = false, cleared = false;
    state_get_value(reader, valid);
    state_get_value(reader, cleared);
    presented.valid = false;
    presented.cleared_since = cleared;
    if (valid) {
        int32_t width = 0, height = 0;
        state_get_value(reader, width);
        state_get_value(reader, height);
        state_get_value(reader, presented.shown_samples);
        state_get_value(reader, presented.scene);
        presented.scene[sizeof presented.scene - 1] = '\0';
        state_get_value(reader, presented.table);
        if (reader.failed || !((width == 320 && height == 200) || (width == 640 && height == 480)))
            return false;
        presented.width = width;
        presented.height = height;
        presented.pixels.resize(static_cast<size_t>(width) * height);
        if (!state_get_buffer(reader, presented.pixels.data(), presented.pixels.size()))
            return false;
        presented.valid = true;
    }
    if (reader.failed)
        return false;
    forget_expanded_frame();
    // true_color_frame as the run had it: black, then the last present's
    // look-ups unless the frame was cleared after it.
    if (true_color_frame) {
        if (cleared || !presented.valid) {
            std::memset(true_color_frame, 0, static_cast<size_t>(screen_width) * screen_height * 4);
            note_true_color_black(true_color_frame);
        } else
            expand_presented_frame(true_color_frame);
    }
    return true;
}
