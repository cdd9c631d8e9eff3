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

// Entries 0..199: the pool. The scene shows every colour through its
// spotlight's shade table, as the palette entry nearest to 70% of the
// colour plus a lift of up to 38 (of 63) in every component: two ramps
// cover the text's and the headings' colours across those lifts, so that
// the letters keep their hue in the dark and in the light.
constexpr int picture_colors = 200;
constexpr int text_lit_first = 200, text_lit_count = 27;
constexpr int heading_lit_first = 227, heading_lit_count = 26;
constexpr int text_entry = 253, outline_entry = 254, heading_entry = 255;

// Light on the bottom of a pool: soft bright lines where the waves focus it.
float caustics(float x, float y)
{
    float a = cell_noise(x / 22.0f, y / 22.0f, 0, 8181u);
    float b = cell_noise(x / 15.0f + 7.0f, y / 15.0f + 3.0f, 0, 8282u);
    return std::pow(clamp01(1.0f - std::fabs(a - b) * 2.2f), 4.0f);
}

// The floor of a pool at night: dark blue mosaic tiles of 16 texels with
// faint joints, an emblem of slightly paler tiles, and soft caustics.
// Calm and dark, so that the text, which the ripples bend with the
// picture, keeps its shape against it under every level of the spotlight.
FloatImage pool_floor(std::string* error, bool* ok)
{
    const int n = 256;
    FloatImage img(n, n);
    TextMask emblem;
    *ok = render_text(dejavu_font("DejaVuSerif-Bold.ttf"), 120, "B", 0, &emblem, error);
    Field letter = *ok ? mask_field(emblem, n, n, (n - emblem.width) / 2, 100 - emblem.height / 2) : Field(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int tx = x / 16, ty = y / 16;
            bool joint = (x % 16) == 0 || (y % 16) == 0;
            float vary = (hash2(tx, ty, 9191u) & 255) / 255.0f;
            float dx = (x - 128.0f) / 128.0f, dy = (y - 100.0f) / 128.0f;
            float r = std::sqrt(dx * dx + dy * dy);
            Rgb tile = mix(rgb8(2, 9, 24), rgb8(6, 18, 38), vary);
            // The emblem: a ring and a letter of paler tiles, a quiet echo
            // of the title rather than a second picture behind the text.
            float tile_letter = letter.at(tx * 16 + 8, std::min(n - 1, ty * 16 + 8));
            if (std::fabs(r - 0.66f) < 0.07f || tile_letter > 0.5f)
                tile = mix(rgb8(10, 28, 52), rgb8(14, 36, 60), vary);
            if (joint)
                tile = scale(tile, 0.75f);
            float light = 0.85f + 0.3f * caustics(static_cast<float>(x), static_cast<float>(y));
            light *= 1.0f - 0.3f * r;
            img.at(x, y) = scale(tile, light);
        }
    return img;
}

// The text is white and the headings a pale gold, the hue furthest from
// the blue of the pool, kept light: the spotlight lifts everything under
// it by up to 60% of white (the pool, nearly black, to about 62%), and the
// letters, shown at 70% where the light is weakest, must stay brighter
// than that for one threshold to tell them from the pool everywhere. Both
// sit in a black outline.
void set_text_ramps(Canvas* c)
{
    const Rgb text = rgb8(255, 255, 240), heading = rgb8(255, 234, 160);
    auto lit = [](Rgb colour, float lift) {
        return Rgb{clamp01(colour.r * 0.7f + lift), clamp01(colour.g * 0.7f + lift), clamp01(colour.b * 0.7f + lift)};
    };
    set_ramp(c, text_lit_first, text_lit_count, {{0.0f, lit(text, 0.0f)}, {1.0f, lit(text, 0.6f)}});
    set_ramp(c, heading_lit_first, heading_lit_count, {{0.0f, lit(heading, 0.0f)}, {1.0f, lit(heading, 0.6f)}});
    c->set_color(text_entry, text);
    c->set_color(outline_entry, rgb8(0, 0, 0));
    c->set_color(heading_entry, heading);
}

PackPicture pool_picture(Canvas* palette_out, std::string* error, bool* ok)
{
    FloatImage img = pool_floor(error, ok);
    Canvas c(256, 256);
    set_text_ramps(&c);
    // The spotlight asks for each colour at 70 percent plus a brightening:
    // train the palette on the picture and on brightened copies of it, so
    // that the lit colours have near neighbours in the palette.
    // The pool is dark, so its lit copies lie apart: five lifts leave no
    // wide gap in brightness between them.
    FloatImage training(256, 256 * 5);
    for (int copy = 0; copy < 5; ++copy)
        for (int i = 0; i < 256 * 256; ++i) {
            Rgb p = img.pixels[i];
            float lift = copy * 0.15f;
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

// Short lines in large bold letters, spaced apart: the ripples move the
// picture, text included, by up to four pixels, and bend each letter a
// little differently; thick strokes in a wide black outline keep their
// shape through that, and letters a few pixels apart do not run together.
const TextLine credits[] = {
    {"BROVANEL", 2},
    {"a real-time demo", 0},
    {"", -1},
    {"CODE", 1},
    {"shell, scenes", 0},
    {"and 3D engine", 0},
    {"by our team", 0},
    {"", -1},
    {"PICTURES", 1},
    {"made of noise,", 0},
    {"fractals, rays", 0},
    {"", -1},
    {"MUSIC", 1},
    {"every note and", 0},
    {"drum made here", 0},
    {"", -1},
    {"LETTERS", 1},
    {"DejaVu fonts", 0},
    {"by FreeType", 0},
    {"", -1},
    {"GREETINGS", 1},
    {"to all who write", 0},
    {"demos for fun,", 0},
    {"every tracker", 0},
    {"musician and you", 0},
    {"", -1},
    {"THE END", 2},
};

struct LineStyle {
    const char* font;
    int size, tracking, advance;
};

const LineStyle line_styles[] = {
    {"DejaVuSans-Bold.ttf", 25, 1, 34},    // body
    {"DejaVuSans-Bold.ttf", 30, 3, 41},    // heading
    {"DejaVuSerif-Bold.ttf", 36, 2, 50},   // title
};
constexpr int blank_advance = 10;
// The scene ends (height + 199) x 5 timer ticks after it starts, which at
// one tick a frame of 60 Hz is 91.9 s for this height: it starts at
// 2:56.65 and ends at 4:28.57, as the music's last chord has died away
// (the module ends at 4:28.80). The text is padded at the bottom to it.
constexpr int scroll_height = 904;
constexpr int outline_radius = 3;
constexpr int side_margin = 4;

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
            // A long line may come out up to three sizes smaller, no more.
            for (int size = st.size; size >= st.size - 3; --size) {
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
                    c.at(px, py) = static_cast<uint8_t>(credits[i].style == 1 ? heading_entry : text_entry);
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
