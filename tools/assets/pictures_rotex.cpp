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

// Facets: tiles of 32 x 16 texels in rows offset by half a tile, each
// top a plane tilted its own way, sloping down to the joints over four
// texels. The scene lights the slope between samples a few texels apart,
// so steep joints and differently tilted tops give every tile its own
// light, at any zoom.
Field facets()
{
    Field h(n, n);
    const int tile_w = 32, tile_h = 16, bevel = 4;
    for (int y = 0; y < n; ++y) {
        int row = y / tile_h;
        for (int x = 0; x < n; ++x) {
            int shifted = (x + (row % 2) * tile_w / 2) % n;
            int col = shifted / tile_w;
            int u = shifted % tile_w, v = y % tile_h;
            uint32_t hash = hash2(col, row, 97531u);
            float tilt_x = (static_cast<float>(hash & 0xFF) / 255.0f - 0.5f) * 3.0f;
            float tilt_y = (static_cast<float>((hash >> 8) & 0xFF) / 255.0f - 0.5f) * 3.0f;
            float top = 0.55f + tilt_x * (u - tile_w / 2.0f) / tile_w * 0.5f + tilt_y * (v - tile_h / 2.0f) / tile_h * 0.5f;
            float edge = static_cast<float>(std::min({u, tile_w - 1 - u, v, tile_h - 1 - v}));
            float joint = std::min(1.0f, edge / bevel);
            // A fine hammered grain on the tops.
            float grain = 0.06f * fractal_noise(x / 4.0f, y / 4.0f, 2, 64, 64, 24680u);
            h.at(x, y) = joint * (top + grain);
        }
    }
    return h;
}

// Cones: sharp-tipped cells like a field of pyramids, every flank at the
// same steepness; each cell rises to its feature point.
Field cones()
{
    Field h(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d = cell_noise(x / 16.0f, y / 16.0f, n / 16, 13579u);
            h.at(x, y) = 1.0f - d;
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
    out->push_back(height_picture("ROTEX1.GIF", facets()));
    out->push_back(height_picture("ROTEX2.GIF", cones()));
    out->push_back(height_picture("ROTEX3.GIF", waves()));
    return true;
}
