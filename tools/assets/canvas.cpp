#include "assets/canvas.h"

#include <algorithm>
#include <cmath>

void Canvas::set_color(int index, Rgb c)
{
    palette[3 * index] = palette_byte(c.r);
    palette[3 * index + 1] = palette_byte(c.g);
    palette[3 * index + 2] = palette_byte(c.b);
}

Rgb Canvas::color(int index) const
{
    return {palette[3 * index] / 255.0f, palette[3 * index + 1] / 255.0f, palette[3 * index + 2] / 255.0f};
}

float Field::wrapped(int x, int y) const
{
    x %= width;
    if (x < 0)
        x += width;
    y %= height;
    if (y < 0)
        y += height;
    return at(x, y);
}

Rgb mix(Rgb a, Rgb b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb a, float s)
{
    return {a.r * s, a.g * s, a.b * s};
}

Rgb add(Rgb a, Rgb b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Rgb rgb8(int r, int g, int b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f};
}

float clamp01(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

float smoothstep(float edge0, float edge1, float x)
{
    float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

uint8_t palette_byte(float v)
{
    // Round to one of the 64 levels the show can display, then store it
    // as 8 bits with the low two bits copied from the top (63 -> 255), so
    // that a viewer of the file sees the same colour the show does.
    int level = static_cast<int>(std::lround(clamp01(v) * 63.0f));
    return static_cast<uint8_t>(level << 2 | level >> 4);
}
