#include "core/present.h"

#include "core/display.h"
#include "core/state.h"
#include "core/viewer.h"

void expand_frame(const uint8_t* frame, uint32_t* true_color)
{
    if (screen_width == 640) {
        for (int y = 0; y < 200; ++y) {
            const uint8_t* source = frame + y * 320;
            uint32_t* top = true_color + (40 + 2 * y) * 640;
            uint32_t* bottom = top + 640;
            for (int x = 0; x < 320; ++x) {
                uint32_t c = color_table[source[x]];
                top[2 * x] = c;
                top[2 * x + 1] = c;
                bottom[2 * x] = c;
                bottom[2 * x + 1] = c;
            }
        }
        return;
    }
    int count = screen_width * screen_height;
    for (int i = 0; i < count; ++i)
        true_color[i] = color_table[frame[i]];
}

void expand_hires_frame(const uint8_t* frame, uint32_t* true_color)
{
    if (screen_width == 320) {
        for (int y = 0; y < 200; ++y) {
            const uint8_t* top = frame + (40 + 2 * y) * 640;
            const uint8_t* bottom = top + 640;
            uint32_t* out = true_color + y * 320;
            for (int x = 0; x < 320; ++x) {
                uint32_t a = color_table[top[2 * x]], b = color_table[top[2 * x + 1]];
                uint32_t c = color_table[bottom[2 * x]], d = color_table[bottom[2 * x + 1]];
                // Each byte summed in a 16-bit lane of its own: at most 4 x 255,
                // so nothing spills into the next lane; then divided by 4, cut.
                uint32_t even = (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF);
                uint32_t odd = (a >> 8 & 0x00FF00FF) + (b >> 8 & 0x00FF00FF) + (c >> 8 & 0x00FF00FF) +
                               (d >> 8 & 0x00FF00FF);
                out[x] = (even >> 2 & 0x00FF00FF) | (odd >> 2 & 0x00FF00FF) << 8;
            }
        }
        return;
    }
    int count = screen_width * screen_height;
    for (int i = 0; i < count; ++i)
        true_color[i] = color_table[frame[i]];
}

void present_frame(const uint8_t* frame, uint32_t* true_color)
{
    expand_frame(frame, true_color);
    viewer_note_frame(frame, 320, 200);
    show_true_color_frame(true_color);
}

void present_hires_frame(const uint8_t* frame, uint32_t* true_color)
{
    expand_hires_frame(frame, true_color);
    viewer_note_frame(frame, 640, 480);
    show_true_color_frame(true_color);
}
