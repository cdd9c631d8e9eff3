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
    c->set_color(outline_entry, rgb8(0, 2, 10));
    c->set_color(heading_entry, rgb8(190, 245, 255));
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

// Short lines in large bold letters: the ripples move the picture by up
// to four pixels, which thin strokes and tight lines do not survive.
const TextLine credits[] = {
    {"BROVANEL", 2},
    {"a real-time demo", 0},
    {"", -1},
    {"CODE", 1},
    {"the shell, the", 0},
    {"scenes and the", 0},
    {"3D engine by the", 0},
    {"Brovanel team", 0},
    {"", -1},
    {"PICTURES", 1},
    {"grown from noise,", 0},
    {"fractals, rays and", 0},
    {"height fields", 0},
    {"", -1},
    {"MUSIC", 1},
    {"every note and", 0},
    {"every drum made", 0},
    {"by our composer", 0},
    {"", -1},
    {"LETTERS", 1},
    {"DejaVu fonts", 0},
    {"drawn by FreeType", 0},
    {"", -1},
    {"GREETINGS", 1},
    {"to all who write", 0},
    {"renderers for fun,", 0},
    {"to every tracker", 0},
    {"musician, and to", 0},
    {"you for watching", 0},
    {"", -1},
    {"THE END", 2},
};

struct LineStyle {
    const char* font;
    int size, tracking, advance;
};

const LineStyle line_styles[] = {
    {"DejaVuSans-Bold.ttf", 21, 1, 28},    // body
    {"DejaVuSans-Bold.ttf", 25, 2, 35},    // heading
    {"DejaVuSerif-Bold.ttf", 34, 1, 50},   // title
};
constexpr int blank_advance = 18;
// The scene ends (height + 199) x 5 timer ticks after it starts, which at
// one tick a frame of 60 Hz is 91.9 s for this height: it starts at
// 2:56.65 and ends at 4:28.57, as the music's last chord has died away
// (the module ends at 4:28.80). The text is padded at the bottom to it.
constexpr int scroll_height = 904;
constexpr int outline_radius = 2;
constexpr int side_margin = 6;

bool scroll_picture(const Canvas& palette, std::vector<PackPicture>* out, std::string* error)
{
    const int w = 256;
    std::vector<TextMask> masks;
    std::vector<int> heights;
    int total = 8;
    for (const TextLine& line : credits) {
        TextMask m;
        int advance = blank_advance;
        if (line.style >= 0) {
            const LineStyle& st = line_styles[line.style];
            // A long line may come out a size or two smaller, no more.
            for (int size = st.size; size >= st.size - 2; --size) {
                if (!render_text(dejavu_font(st.font), size, line.text, st.tracking, &m, error))
                    return false;
                if (m.width + 2 * (outline_radius + side_margin) <= w)
                    break;
            }
            if (m.width + 2 * (outline_radius + side_margin) > w) {
                *error = std::string("scroll.pcx: the line \"") + line.text + "\" is too wide";
                return false;
            }
            advance = st.advance;
        }
        masks.push_back(m);
        heights.push_back(advance);
        total += advance;
    }
    if (total + 8 > scroll_height) {
        *error = "scroll.pcx: the text is longer than the music allows";
        return false;
    }
    Canvas c(w, scroll_height);
    c.palette = palette.palette;
    int y0 = 8;
    const int reach = outline_radius;
    for (size_t i = 0; i < masks.size(); ++i) {
        const TextMask& m = masks[i];
        int x0 = (w - m.width) / 2, top = y0 + (heights[i] - m.height) / 2;
        for (int y = -reach; y < m.height + reach; ++y)
            for (int x = -reach; x < m.width + reach; ++x) {
                int px = x0 + x, py = top + y;
                if (px < 0 || py < 0 || px >= w || py >= c.height)
                    continue;
                bool ink = m.at(x, y) >= 110;
                bool near_ink = false;
                for (int oy = -reach; oy <= reach && !near_ink; ++oy)
                    for (int ox = -reach; ox <= reach; ++ox)
                        if (ox * ox + oy * oy <= reach * reach + 1 && m.at(x + ox, y + oy) >= 110)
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
