#include <algorithm>
#include <cmath>

#include "assets/object_parts.h"

namespace vorn {

namespace {

struct Colour {
    double r, g, b;
};

// A ramp of 32 entries through three colours: dark, middle and light.
void fill_ramp(std::vector<uint8_t>& palette, Ramp ramp, Colour dark, Colour middle, Colour light)
{
    for (int i = 0; i < ramp_length; ++i) {
        double t = i / double(ramp_length - 1);
        Colour from = t < 0.5 ? dark : middle;
        Colour to = t < 0.5 ? middle : light;
        double s = t < 0.5 ? t * 2 : (t - 0.5) * 2;
        const double mixed[3] = {from.r + (to.r - from.r) * s, from.g + (to.g - from.g) * s,
                                 from.b + (to.b - from.b) * s};
        for (int c = 0; c < 3; ++c)
            palette[3 * (ramp + i) + c] = static_cast<uint8_t>(std::lround(std::clamp(mixed[c], 0.0, 255.0)));
    }
}

}  // namespace

std::vector<uint8_t> make_palette()
{
    std::vector<uint8_t> palette(768);
    fill_ramp(palette, ramp_stone, {6, 6, 12}, {96, 94, 108}, {214, 208, 200});
    fill_ramp(palette, ramp_brass, {26, 14, 4}, {168, 118, 38}, {255, 236, 160});
    fill_ramp(palette, ramp_copper, {22, 6, 4}, {158, 68, 38}, {252, 178, 128});
    fill_ramp(palette, ramp_teal, {2, 18, 20}, {34, 136, 126}, {178, 255, 232});
    fill_ramp(palette, ramp_night, {2, 3, 12}, {28, 46, 108}, {128, 160, 228});
    fill_ramp(palette, ramp_violet, {14, 4, 28}, {124, 46, 196}, {250, 206, 255});
    fill_ramp(palette, ramp_sand, {28, 18, 10}, {146, 106, 66}, {238, 214, 164});
    fill_ramp(palette, ramp_glow, {64, 26, 2}, {255, 156, 36}, {255, 255, 228});
    // The object frame starts cleared to index 0, and no face reaches its
    // outer five pixels (the scene's clip bounds): they keep index 0 for
    // good, a black frame round the picture.
    // Column 4 takes a texel wherever a face's left vertex lies on column
    // 5 (the fillers start such a row a pixel early), and keeps it, since
    // the frame is never cleared again.
    palette[0] = palette[1] = palette[2] = 0;
    return palette;
}

uint8_t ramp_colour(Ramp ramp, double brightness)
{
    double clamped = std::clamp(brightness, 0.0, 1.0);
    int step = static_cast<int>(clamped * (ramp_length - 1) + 0.5);
    // Entry 0 is the border's black, not the stone ramp's darkest shade.
    if (ramp == ramp_stone && step == 0)
        step = 1;
    return static_cast<uint8_t>(ramp + step);
}

}  // namespace vorn
