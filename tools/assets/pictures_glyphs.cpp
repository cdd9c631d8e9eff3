// The glyph tunnel's pictures: 48 glyphs that, in the order the scene
// shows them, spell a message, and the rotozoomed texture whose palette
// serves the whole scene (glyph colours included).
#include <algorithm>
#include <cmath>

#include "assets/field_tools.h"
#include "assets/noise.h"
#include "assets/palette_tools.h"
#include "assets/pictures.h"

namespace {

constexpr int glyph_size = 150;

// The scene shows the glyphs one after the other; a star stands between words.
const char* const glyph_text[48] = {
    "B", "R", "O", "V", "A", "N", "E", "L", "★", "D", "R", "A", "W", "N", "★", "B",
    "Y", "★", "C", "O", "D", "E", "★", "S", "C", "O", "R", "E", "D", "★", "B", "Y",
    "★", "C", "O", "D", "E", "★", "♥", "★", "♪", "★", "☼", "★", "∞", "★", "Ω", "★",
};

bool make_glyph(int index, std::vector<PackPicture>* out, std::string* error)
{
    TextMask mask;
    int size = 150;
    // Shrink until the glyph fits the box with a margin.
    for (;; size -= 4) {
        if (!render_text(dejavu_font("DejaVuSans-Bold.ttf"), size, glyph_text[index], 0, &mask, error))
            return false;
        if ((mask.width <= 132 && mask.height <= 132) || size <= 20)
            break;
    }
    Canvas c(glyph_size, glyph_size);
    // Entry 0 is the shape, entry 1 the transparent rest.
    c.set_color(0, rgb8(255, 255, 255));
    c.set_color(1, rgb8(20, 24, 60));
    int ox = (glyph_size - mask.width) / 2, oy = (glyph_size - mask.height) / 2;
    for (int y = 0; y < glyph_size; ++y)
        for (int x = 0; x < glyph_size; ++x)
            c.at(x, y) = mask.at(x - ox, y - oy) >= 128 ? 0 : 1;
    out->push_back({std::to_string(index) + "GLYPH.GIF", PictureFormat::gif, c, 2});
    return true;
}

// Studded plates: two by two square plates with bevelled joints, each
// with a sharp-ridged ring and a conical stud, on a faint marble. The
// plates' heights are lit from the top left by the slope three texels either
// side, so every ridge and joint has a bright and a dark flank. Entries
// 1..16 and 242..255 hold bright colours for the glyphs (a hue circle),
// the texture itself uses a 225-entry ramp at 17..241, and entry 0 is
// black.
PackPicture rotozoom_texture()
{
    const int n = 256, cell = 128;
    Canvas c(n, n);
    c.set_color(0, Rgb{});
    auto hue = [](float h) {
        float r = clamp01(std::fabs(h * 6.0f - 3.0f) - 1.0f);
        float g = clamp01(2.0f - std::fabs(h * 6.0f - 2.0f));
        float b = clamp01(2.0f - std::fabs(h * 6.0f - 4.0f));
        return mix(Rgb{r, g, b}, Rgb{1, 1, 1}, 0.25f);
    };
    for (int i = 0; i < 16; ++i)
        c.set_color(1 + i, hue(i / 16.0f));
    for (int i = 0; i < 14; ++i)
        c.set_color(242 + i, hue(i / 14.0f + 0.03f));
    set_ramp(&c, 17, 225,
             {{0.0f, rgb8(6, 2, 24)}, {0.3f, rgb8(40, 30, 120)}, {0.6f, rgb8(30, 150, 170)},
              {0.85f, rgb8(180, 245, 225)}, {1.0f, rgb8(255, 255, 255)}});
    Field h(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int u = x % cell, v = y % cell;
            float edge = static_cast<float>(std::min({u, cell - 1 - u, v, cell - 1 - v}));
            float plate = std::min(1.0f, edge / 9.0f);
            float cx = u - 63.5f, cy = v - 63.5f;
            float r = std::sqrt(cx * cx + cy * cy);
            float ring = std::max(0.0f, 1.0f - std::fabs(r - 40.0f) / 11.0f);
            float stud = std::max(0.0f, 1.0f - r / 17.0f);
            float marble = 0.5f + 0.5f * std::sin((x + y) * 6.2831853f / 128.0f +
                                                  4.0f * fractal_noise(x / 32.0f, y / 32.0f, 3, 8, 8, 555u));
            h.at(x, y) = plate * (0.4f + 0.1f * marble) + 0.7f * ring + 0.9f * stud;
        }
    Field lit(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = h.wrapped(x + 3, y) - h.wrapped(x - 3, y), dy = h.wrapped(x, y + 3) - h.wrapped(x, y - 3);
            lit.at(x, y) = clamp01(0.15f + 0.4f * h.at(x, y) - 1.6f * (dx + dy));
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            c.at(x, y) = static_cast<uint8_t>(ramp_index(lit.at(x, y), 17, 225, x, y));
    return {"TUNROTX1.GIF", PictureFormat::gif, c, 256};
}

}  // namespace

bool make_glyph_pictures(std::vector<PackPicture>* out, std::string* error)
{
    for (int i = 0; i < 48; ++i) {
        if (!make_glyph(i, out, error))
            return false;
    }
    out->push_back(rotozoom_texture());
    return true;
}
