// The rotating texture's height fields: seamless materials (steel plates,
// a stone mosaic) whose shapes are broad enough for the scene, which
// lights them by the slope between samples a few texels apart.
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

float clamp_unit(float v)
{
    return std::min(1.0f, std::max(0.0f, v));
}

// A rounded shoulder: 0 at the edge (d = 0), rising to 1 at d = width.
float shoulder(float d, float width)
{
    float t = clamp_unit(d / width);
    return std::sqrt(t * (2.0f - t));
}

// The distance from (x, y) to the nearest point of a wrapped grid of
// lines `period` texels apart, in both directions.
float to_grid(int x, int y, int period)
{
    int u = x % period, v = y % period;
    return static_cast<float>(std::min(std::min(u, period - u), std::min(v, period - v)));
}

// Diamond plate: steel panels of 64 texels, parted by grooves, each
// studded with pyramids 16 texels across. The scene shows only the slope
// between samples one to four texels apart and lights a pixel when that
// slope matches its distance from the light: facets this steep give
// slopes across most of that range, so at any angle some facets catch the
// light, and studs this broad stay whole shapes at the scene's zooms.
Field steel_plates()
{
    Field h(n, n);
    const int panel = 64, stud = 16;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float edge = to_grid(x, y, panel);
            float su = (x % stud + 0.5f) / stud * 2.0f - 1.0f, sv = (y % stud + 0.5f) / stud * 2.0f - 1.0f;
            float pyramid = 1.0f - std::max(std::fabs(su), std::fabs(sv));
            // The studs sink into the groove at a panel's edge.
            float groove = shoulder(edge - 1.0f, 5.0f);
            float grain = 0.02f * fractal_noise(x / 2.0f, y / 32.0f, 2, n / 2, n / 32, 24680u);
            h.at(x, y) = (0.25f + 0.75f * pyramid) * groove + grain;
        }
    return h;
}

// The distances from (x, y) to the nearest and the second-nearest feature
// point of a cellular pattern (one point per cell of `cell` texels,
// wrapping every n texels).
void cell_distances(float x, float y, int cell, uint32_t seed, float* first, float* second, uint32_t* id)
{
    const int period = n / cell;
    int cx0 = static_cast<int>(std::floor(x / cell)), cy0 = static_cast<int>(std::floor(y / cell));
    float d1 = 1e9f, d2 = 1e9f;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i) {
            int cx = cx0 + i, cy = cy0 + j;
            int wx = ((cx % period) + period) % period, wy = ((cy % period) + period) % period;
            uint32_t hsh = hash2(wx, wy, seed);
            // Points kept away from the cell's sides: stones of even size.
            float px = (cx + 0.2f + 0.6f * static_cast<float>(hsh & 0xFFFF) / 65536.0f) * cell;
            float py = (cy + 0.2f + 0.6f * static_cast<float>(hsh >> 16) / 65536.0f) * cell;
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (d < d1) {
                d2 = d1;
                d1 = d;
                *id = hsh;
            } else if (d < d2) {
                d2 = d;
            }
        }
    *first = d1;
    *second = d2;
}

// A mosaic of rounded stones about 32 texels across, set in grout: each
// stone domes up from its joint (half the gap between the two nearest
// feature points is the distance to the joint) and sits at a height of
// its own; a little roughness keeps the tops from looking poured.
Field stone_mosaic()
{
    Field h(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d1, d2;
            uint32_t id = 0;
            cell_distances(x + 0.5f, y + 0.5f, 32, 97531u, &d1, &d2, &id);
            float joint = 0.5f * (d2 - d1);
            // Chiselled: each stone rises steeply from its joint to a ridge.
            float dome = clamp_unit((joint - 1.0f) / 9.0f);
            float lift = 0.75f + 0.25f * static_cast<float>((id >> 8) & 255) / 255.0f;
            float rough = 0.03f * fractal_noise(x / 8.0f, y / 8.0f, 2, n / 8, n / 8, 13579u);
            h.at(x, y) = dome * lift + (dome > 0.0f ? rough : 0.0f);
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
    out->push_back(height_picture("ROTEX1.GIF", steel_plates()));
    out->push_back(height_picture("ROTEX2.GIF", stone_mosaic()));
    out->push_back(height_picture("ROTEX3.GIF", waves()));
    return true;
}
