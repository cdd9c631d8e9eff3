#include "core/present.h"

#include "core/display.h"
#include "core/pixel_lookup.h"
#include "core/state.h"
#include "core/viewer.h"
#include "platform/clock.h"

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

void expand_frame(const uint8_t* frame, uint32_t* true_color)
{
    if (screen_width == 640) {
        lookup_pixels_doubled(frame, 320, 200, true_color + 40 * 640, color_table);
        return;
    }
    lookup_pixels(frame, true_color, screen_width * screen_height, color_table);
}

void expand_hires_frame(const uint8_t* frame, uint32_t* true_color)
{
    if (screen_width == 320) {
        // Looked up a band of rows at a time, then averaged.
        constexpr int band = 10;  // output rows per band
        static uint32_t looked_up[2 * band * 640];
        for (int y0 = 0; y0 < 200; y0 += band) {
            lookup_pixels(frame + (40 + 2 * y0) * 640, looked_up, 2 * band * 640, color_table);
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
        return;
    }
    lookup_pixels(frame, true_color, screen_width * screen_height, color_table);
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
    if (platform_display_frame_seen()) {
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
