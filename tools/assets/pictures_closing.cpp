// The closing scene's pictures: "kolmvara.pcx", the floor of a pool seen
// through its water (the scene ripples and spot-lights it), and
// "scroll.pcx", the end text, drawn in the pool picture's palette with 0
// as the transparent background.
#include <algorithm>
#include <cmath>

#include "assets/field_tools.h"
#include "assets/noise.h"
#include "assets/palette_tools.h"
#include "assets/pictures.h"

namespace {

constexpr int picture_colors = 236;     // entries 0..235: the pool
constexpr int text_first = 236, text_count = 18;
constexpr int outline_entry = 254, heading_entry = 255;

// Light on the bottom of a pool: bright lines where the waves focus it.
float caustics(float x, float y)
{
    float a = cell_noise(x / 22.0f, y / 22.0f, 0, 8181u);
    float b = cell_noise(x / 15.0f + 7.0f, y / 15.0f + 3.0f, 0, 8282u);
    return std::pow(clamp01(1.0f - std::min(a, b) * 0.0f - std::fabs(a - b) * 2.2f), 4.0f);
}

FloatImage pool_floor(std::string* error, bool* ok)
{
    const int n = 256;
    FloatImage img(n, n);
    TextMask emblem;
    *ok = render_text(dejavu_font("DejaVuSerif-Bold.ttf"), 120, "B", 0, &emblem, error);
    Field letter = *ok ? mask_field(emblem, n, n, (n - emblem.width) / 2, 100 - emblem.height / 2) : Field(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Mosaic tiles of 8 texels with dark grout; each tile's shade varies.
            int tx = x / 8, ty = y / 8;
            bool grout = (x % 8) == 0 || (y % 8) == 0;
            float vary = (hash2(tx, ty, 9191u) & 255) / 255.0f;
            float dx = (x - 128.0f) / 128.0f, dy = (y - 100.0f) / 128.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            Rgb tile = mix(rgb8(20, 90, 150), rgb8(40, 150, 190), vary);
            // A gold ring around the emblem, and the emblem in gold tiles.
            float ring = std::fabs(r - 0.62f);
            float tile_letter = letter.at(tx * 8 + 4, std::min(n - 1, ty * 8 + 4));
            if (ring < 0.05f)
                tile = mix(rgb8(200, 150, 40), rgb8(250, 210, 90), vary);
            if (tile_letter > 0.5f)
                tile = mix(rgb8(220, 170, 50), rgb8(255, 230, 120), vary);
            if (grout)
                tile = scale(tile, 0.45f);
            float light = 0.55f + 0.7f * caustics(static_cast<float>(x), static_cast<float>(y));
            light *= 1.0f - 0.35f * r;
            img.at(x, y) = scale(tile, light);
        }
    return img;
}

void set_text_ramps(Canvas* c)
{
    set_ramp(c, text_first, text_count, {{0.0f, rgb8(255, 180, 60)}, {0.6f, rgb8(255, 235, 150)}, {1.0f, rgb8(255, 255, 255)}});
    c->set_color(outline_entry, rgb8(6, 10, 30));
    c->set_color(heading_entry, rgb8(150, 240, 255));
}

PackPicture pool_picture(Canvas* palette_out, std::string* error, bool* ok)
{
    FloatImage img = pool_floor(error, ok);
    Canvas c(256, 256);
    set_text_ramps(&c);
    // The spotlight asks for each colour at 70 percent plus a brightening:
    // train the palette on the picture and on brightened copies of it, so
    // that the lit colours have near neighbours in the palette.
    FloatImage training(256, 256 * 3);
    for (int copy = 0; copy < 3; ++copy)
        for (int i = 0; i < 256 * 256; ++i) {
            Rgb p = img.pixels[i];
            float lift = copy * 0.25f;
            training.pixels[static_cast<size_t>(copy) * 65536 + i] =
                copy == 0 ? p : Rgb{p.r * 0.7f + lift, p.g * 0.7f + lift, p.b * 0.7f + lift};
        }
    choose_colors(training, &c, 0, picture_colors);
    map_colors(img, &c, 0, picture_colors, true);
    *palette_out = c;
    return {"kolmvara.pcx", PictureFormat::pcx, c, 256};
}

struct TextLine {
    const char* text;
    int style;  // 0 body, 1 heading, 2 title, -1 blank
};

const TextLine credits[] = {
    {"BROVANEL", 2},
    {"a real-time demo", 0},
    {"", -1},
    {"CODE", 1},
    {"the shell, the scenes", 0},
    {"and the 3D engine", 0},
    {"by the Brovanel team", 0},
    {"", -1},
    {"PICTURES", 1},
    {"grown from noise, fractals,", 0},
    {"rays and height fields", 0},
    {"by our own generator", 0},
    {"", -1},
    {"MUSIC", 1},
    {"every note and every drum", 0},
    {"synthesised by our composer", 0},
    {"", -1},
    {"LETTERS", 1},
    {"DejaVu fonts, rendered", 0},
    {"with FreeType", 0},
    {"", -1},
    {"GREETINGS", 1},
    {"to all who still write", 0},
    {"software renderers for fun,", 0},
    {"to every tracker musician,", 0},
    {"and to you for watching", 0},
    {"", -1},
    {"THE END", 2},
};

bool scroll_picture(const Canvas& palette, std::vector<PackPicture>* out, std::string* error)
{
    const int w = 256;
    std::vector<TextMask> masks;
    std::vector<int> heights;
    int total = 8;
    for (const TextLine& line : credits) {
        TextMask m;
        if (line.style >= 0) {
            const char* font = line.style == 0 ? "DejaVuSans.ttf" : "DejaVuSerif-Bold.ttf";
            int size = line.style == 0 ? 15 : line.style == 1 ? 18 : 30;
            if (!render_text(dejavu_font(font), size, line.text, line.style == 1 ? 3 : 1, &m, error))
                return false;
        }
        int advance = line.style == 2 ? 44 : line.style == 1 ? 26 : line.style == 0 ? 19 : 12;
        masks.push_back(m);
        heights.push_back(advance);
        total += advance;
    }
    Canvas c(w, total + 8);
    c.palette = palette.palette;
    int y0 = 8;
    for (size_t i = 0; i < masks.size(); ++i) {
        const TextMask& m = masks[i];
        int x0 = (w - m.width) / 2, top = y0 + (heights[i] - m.height) / 2;
        for (int y = -2; y < m.height + 2; ++y)
            for (int x = -2; x < m.width + 2; ++x) {
                int px = x0 + x, py = top + y;
                if (px < 0 || py < 0 || px >= w || py >= c.height)
                    continue;
                bool ink = m.at(x, y) >= 110;
                bool near_ink = false;
                for (int oy = -1; oy <= 1 && !near_ink; ++oy)
                    for (int ox = -1; ox <= 1; ++ox)
                        if (m.at(x + ox, y + oy) >= 110)
                            near_ink = true;
                if (ink) {
                    uint8_t v = credits[i].style == 1
                                    ? static_cast<uint8_t>(heading_entry)
                                    : static_cast<uint8_t>(ramp_index(static_cast<float>(y) / std::max(1, m.height),
                                                                      text_first, text_count, px, py));
                    c.at(px, py) = v;
                } else if (near_ink) {
                    c.at(px, py) = outline_entry;  // a dark edge keeps the text readable over the tiles
                }
            }
        y0 += heights[i];
    }
    out->push_back({"scroll.pcx", PictureFormat::pcx, c, 256});
    return true;
}

}  // namespace

bool make_closing_pictures(std::vector<PackPicture>* out, std::string* error)
{
    bool ok = true;
    Canvas palette;
    PackPicture pool = pool_picture(&palette, error, &ok);
    if (!ok)
        return false;
    out->push_back(std::move(pool));
    return scroll_picture(palette, out, error);
}
