// The tunnel's pictures: its palette ("TUNNEL01.GIF", a swatch of the 256
// colours) and its seamless texture ("TUNNEL02.GIF"): riveted steel panels
// with glowing seams. Columns run around the tunnel, rows along it.
#include <algorithm>
#include <cmath>

#include "assets/field_tools.h"
#include "assets/noise.h"
#include "assets/palette_tools.h"
#include "assets/pictures.h"

namespace {

// Entries 0..191 steel from black to bright, 192..255 the glow.
constexpr int steel_count = 192;
constexpr int glow_first = 192;
constexpr int glow_count = 64;

void set_tunnel_palette(Canvas* c)
{
    set_ramp(c, 0, steel_count,
             {{0.0f, rgb8(0, 0, 0)}, {0.3f, rgb8(20, 30, 50)}, {0.7f, rgb8(90, 110, 140)}, {1.0f, rgb8(220, 235, 255)}});
    set_ramp(c, glow_first, glow_count,
             {{0.0f, rgb8(60, 10, 0)}, {0.5f, rgb8(240, 110, 20)}, {0.85f, rgb8(255, 220, 90)}, {1.0f, rgb8(255, 255, 230)}});
}

PackPicture tunnel_texture()
{
    const int n = 256;
    Canvas c(n, n);
    set_tunnel_palette(&c);
    Field h(n, n);
    Field glow(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Panels of 32 x 64 texels, bevelled at their borders.
            int px = x % 32, py = y % 64;
            float edge = std::min({px + 0.5f, 31.5f - px, py + 0.5f, 63.5f - py});
            float bevel = smoothstep(0.0f, 4.0f, edge);
            float grime = 0.12f * fractal_noise(x / 16.0f, y / 16.0f, 4, 16, 16, 1717u);
            float rivets = 0.0f;
            for (int ry : {5, 58})
                for (int rx : {5, 26}) {
                    float d = std::hypot(px - rx + 0.5f, py - ry + 0.5f);
                    rivets = std::max(rivets, smoothstep(2.6f, 1.2f, d));
                }
            h.at(x, y) = 0.55f * bevel + 0.25f * rivets + grime;
            // A glowing seam along every other panel row, broken here and there.
            float seam = std::exp(-std::pow((py - 32.0f) / 1.6f, 2.0f));
            bool lit_row = ((y / 64) & 1) == 0 && ((x / 32) % 3) != 2;
            glow.at(x, y) = lit_row ? seam : 0.0f;
        }
    Field light(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = h.wrapped(x + 1, y) - h.wrapped(x - 1, y), dy = h.wrapped(x, y + 1) - h.wrapped(x, y - 1);
            light.at(x, y) = clamp01(0.2f + 0.6f * h.at(x, y) - 1.5f * dx - 1.0f * dy);
        }
    Field halo = glow;
    blur(&halo, 3, 2, true);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float g = std::max(glow.at(x, y), halo.at(x, y) * 2.0f);
            if (g > 0.3f)
                c.at(x, y) = static_cast<uint8_t>(ramp_index((g - 0.3f) / 0.7f, glow_first, glow_count, x, y));
            else
                c.at(x, y) = static_cast<uint8_t>(ramp_index(light.at(x, y) + g, 0, steel_count, x, y));
        }
    return {"TUNNEL02.GIF", PictureFormat::gif, c, 256};
}

PackPicture tunnel_palette()
{
    Canvas c(16, 16);
    set_tunnel_palette(&c);
    for (int i = 0; i < 256; ++i)
        c.pixels[i] = static_cast<uint8_t>(i);
    return {"TUNNEL01.GIF", PictureFormat::gif, c, 256};
}

}  // namespace

bool make_tunnel_pictures(std::vector<PackPicture>* out, std::string*)
{
    out->push_back(tunnel_palette());
    out->push_back(tunnel_texture());
    return true;
}
