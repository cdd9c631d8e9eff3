// Shared set-up for the object renderer's tests: the renderer and the
// fillers configured as the object scene configures them.
#pragma once

#include <cstdint>
#include <vector>

#include "render3d/fillers.h"
#include "render3d/transform.h"

inline void set_filler_frame(int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max)
{
    clip_bounds = ClipBounds{x_min, x_max, y_min, y_max};
    filler_pitch = 320;
    for (int y = 0; y < 200; ++y)
        filler_row_offsets[y] = 320 * y;
}

inline void start_renderer()
{
    init_renderer(160, 100, 512, 512, 10000, 10000, 10000, 25000);
    set_filler_frame(5, 315, 5, 195);
}

// A 256x256 texture whose texel (c, r) is f(c, r).
template <typename F>
std::vector<uint8_t> make_texture(F f)
{
    std::vector<uint8_t> texture(65536);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            texture[r * 256 + c] = static_cast<uint8_t>(f(c, r));
    return texture;
}
