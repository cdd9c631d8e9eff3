// The rotating texture's height fields: seamless and smooth, since the
// scene lights them by the slope between neighbouring texels.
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

// Rolling hills of tileable noise.
Field hills()
{
    Field h(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            h.at(x, y) = fractal_noise(x / 64.0f, y / 64.0f, 4, 4, 4, 24680u, 0.45f);
    blur(&h, 2, 2, true);
    return h;
}

// Domes: rounded cells like hammered metal.
Field domes()
{
    Field h(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d = cell_noise(x / 32.0f, y / 32.0f, 8, 13579u);
            h.at(x, y) = std::sqrt(std::max(0.0f, 1.0f - d * d * 1.6f));
        }
    blur(&h, 1, 2, true);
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
    out->push_back(height_picture("ROTEX1.GIF", hills()));
    out->push_back(height_picture("ROTEX2.GIF", domes()));
    out->push_back(height_picture("ROTEX3.GIF", waves()));
    return true;
}
