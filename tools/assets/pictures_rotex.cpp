// The rotating texture's height fields: seamless, and steep, since the
// scene lights them by the slope between samples a few texels apart.
#include <algorithm>
#include <cmath>

#include "assets/field_tools.h"
#include "assets/noise.h"
#include "assets/pictures.h"

namespace {

constexpr int n = 256;

PackPicture height_picture(const char* name, Field h)
{
    float lo = 1e9f, hi = -1e9f;
    for (float v : h.values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    Canvas c(n, n);
    for (int i = 0; i < 256; ++i) {
        float g = i / 255.0f;
        c.set_color(i, Rgb{g, g, g});
    }
    for (size_t i = 0; i < h.values.size(); ++i)
        c.pixels[i] = static_cast<uint8_t>(std::lround((h.values[i] - lo) / (hi - lo) * 255.0f));
    return {name, PictureFormat::gif, c, 256};
}

// Ridges of a rounded profile, `period` texels apart, at coordinate t.
float ridge(float t, float period)
{
    return 0.5f - 0.5f * std::cos(6.2831853f * t / period);
}

// Herringbone: squares of 64 texels, each ploughed into ridges 16
// texels apart that run along one diagonal or the other in turn.
// The scene lights the slope between samples a few texels apart: ridges
// that close swing it across most of its range, so wherever the
// light is, the squares are striped with light, and the stripes of
// neighbouring squares meet at an angle. The ridges swell towards the
// middle of each square, so the squares read as raised plates.
Field herringbone()
{
    Field h(n, n);
    const int square = 64;
    const float pi = 3.14159265f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int u = x % square, v = y % square;
            bool rising = (x / square + y / square) % 2 == 0;
            float t = static_cast<float>(rising ? u + v : u - v) * 0.7071f;
            float swell = 0.7f + 0.3f * std::sin(pi * (u + 0.5f) / square) * std::sin(pi * (v + 0.5f) / square);
            h.at(x, y) = swell * ridge(t, square / 4.0f);
        }
    return h;
}

// Ripples: each cell of a cellular pattern (64 texels) is a pond of rings
// around its feature point, 20 texels apart and fading towards its edge,
// so a ring crosses the sampling direction everywhere and every cell is
// a target of light and dark circles.
Field ripples()
{
    Field h(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d = cell_noise(x / 64.0f, y / 64.0f, n / 64, 13579u) * 64.0f;
            float fade = std::max(0.3f, 1.0f - d / 96.0f);
            h.at(x, y) = fade * ridge(d, 20.0f);
        }
    return h;
}

// Interfering waves; every term completes whole periods across the tile.
Field waves()
{
    Field h(n, n);
    const float k = 6.2831853f / n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            h.at(x, y) = std::sin(3 * k * x) + std::sin(2 * k * y) + std::sin(k * (x + 2 * y)) +
                         0.5f * std::sin(k * (5 * x - 3 * y));
    return h;
}

}  // namespace

bool make_rotex_pictures(std::vector<PackPicture>* out, std::string*)
{
    out->push_back(height_picture("ROTEX1.GIF", herringbone()));
    out->push_back(height_picture("ROTEX2.GIF", ripples()));
    out->push_back(height_picture("ROTEX3.GIF", waves()));
    return true;
}
