// The glyph tunnel's pictures: 48 glyphs that, in the order the scene
// shows them, spell a message, and the rotozoomed texture whose palette
// serves the whole scene (glyph colours included).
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

// A seamless pattern of bevelled rings on marble. Entries 1..16 and
// 242..255 hold bright colours for the glyphs (a hue circle), the texture
// itself uses a 225-entry ramp at 17..241, and entry 0 is black.
PackPicture rotozoom_texture()
{
    const int n = 256;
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
             {{0.0f, rgb8(8, 4, 30)}, {0.35f, rgb8(40, 30, 110)}, {0.65f, rgb8(30, 140, 160)},
              {0.88f, rgb8(170, 240, 220)}, {1.0f, rgb8(255, 255, 255)}});
    Field h(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Four by four cells, each with a ring; the cells tile the texture.
            float cx = (x % 64) - 31.5f, cy = (y % 64) - 31.5f;
            float r = std::sqrt(cx * cx + cy * cy);
            float ring = std::exp(-std::pow((r - 20.0f) / 5.0f, 2.0f));
            float dot = std::exp(-r * r / 30.0f);
            float marble = 0.5f + 0.5f * std::sin((x + y) * 6.2831853f / 128.0f +
                                                  4.0f * fractal_noise(x / 32.0f, y / 32.0f, 4, 8, 8, 555u));
            h.at(x, y) = 0.45f * marble + 0.6f * ring + 0.4f * dot;
        }
    Field lit(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = h.wrapped(x + 1, y) - h.wrapped(x - 1, y), dy = h.wrapped(x, y + 1) - h.wrapped(x, y - 1);
            lit.at(x, y) = clamp01(0.15f + 0.55f * h.at(x, y) - 1.2f * (dx + dy));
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
