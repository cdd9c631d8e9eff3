// The window scene's pictures: "pas2.gif", a 640x200 lakeside at dusk in
// the rain, and "Finestr.gif", the room's window that frames it. The window is
// drawn in the landscape's palette: entries 0..199 are the landscape's,
// 200..254 three ramps for the wall, the wood and the curtains; index 255
// in the window picture is the glass, through which the landscape shows.
#include <algorithm>
#include <cmath>

#include "assets/field_tools.h"
#include "assets/noise.h"
#include "assets/palette_tools.h"
#include "assets/pictures.h"

namespace {

constexpr int landscape_colors = 200;
constexpr int wall_first = 200, wall_count = 18;
constexpr int wood_first = 218, wood_count = 19;
constexpr int curtain_first = 237, curtain_count = 18;
constexpr uint8_t glass = 255;

void set_room_ramps(Canvas* c)
{
    set_ramp(c, wall_first, wall_count, {{0.0f, rgb8(20, 16, 14)}, {0.6f, rgb8(110, 96, 80)}, {1.0f, rgb8(190, 176, 150)}});
    set_ramp(c, wood_first, wood_count, {{0.0f, rgb8(24, 10, 4)}, {0.55f, rgb8(120, 62, 26)}, {1.0f, rgb8(230, 170, 100)}});
    set_ramp(c, curtain_first, curtain_count,
             {{0.0f, rgb8(30, 4, 12)}, {0.5f, rgb8(140, 24, 46)}, {1.0f, rgb8(240, 120, 120)}});
    c->set_color(255, Rgb{});
}

// Blurs a picture's three channels alike.
void blur_image(FloatImage* img, int radius, int passes)
{
    Field r(img->width, img->height), g(img->width, img->height), b(img->width, img->height);
    for (size_t i = 0; i < img->pixels.size(); ++i) {
        r.values[i] = img->pixels[i].r;
        g.values[i] = img->pixels[i].g;
        b.values[i] = img->pixels[i].b;
    }
    for (Field* f : {&r, &g, &b})
        blur(f, radius, passes, false);
    for (size_t i = 0; i < img->pixels.size(); ++i)
        img->pixels[i] = {r.values[i], g.values[i], b.values[i]};
}

// A soft disc of light, added: a lamp seen out of focus.
void add_light(FloatImage* img, float cx, float cy, float radius, Rgb colour)
{
    int x0 = std::max(0, static_cast<int>(cx - radius - 2)), x1 = std::min(img->width - 1, static_cast<int>(cx + radius + 2));
    int y0 = std::max(0, static_cast<int>(cy - radius - 2)), y1 = std::min(img->height - 1, static_cast<int>(cy + radius + 2));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float a = 1.0f - smoothstep(radius - 1.0f, radius + 0.5f, d);
            img->at(x, y) = add(img->at(x, y), scale(colour, a * (0.75f + 0.25f * d / radius)));
        }
}

// Marks a line `width` pixels wide into a coverage field (0..1), its edges
// antialiased.
void mark_line(Field* cover, float x0, float y0, float x1, float y1, float width)
{
    float dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    int xa = std::max(0, static_cast<int>(std::min(x0, x1) - width - 1));
    int xb = std::min(cover->width - 1, static_cast<int>(std::max(x0, x1) + width + 1));
    int ya = std::max(0, static_cast<int>(std::min(y0, y1) - width - 1));
    int yb = std::min(cover->height - 1, static_cast<int>(std::max(y0, y1) + width + 1));
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            float px = x + 0.5f - x0, py = y + 0.5f - y0;
            float t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0f, 1.0f) : 0.0f;
            float d = std::hypot(px - t * dx, py - t * dy);
            cover->at(x, y) = std::max(cover->at(x, y), std::clamp(width / 2 + 0.5f - d, 0.0f, 1.0f));
        }
}

// A bare branch from (x, y), heading `angle` radians right of straight up:
// four bent pieces, thinning, each of which may fork a shorter twig.
void grow_branch(Field* cover, Rng* rng, float x, float y, float angle, float length, float width, int depth)
{
    const float piece = length / 4;
    for (int s = 0; s < 4; ++s) {
        angle += rng->range(-0.35f, 0.35f);
        float nx = x + std::sin(angle) * piece, ny = y - std::cos(angle) * piece;
        mark_line(cover, x, y, nx, ny, width);
        if (depth > 0 && rng->unit() < 0.7f) {
            // One draw a statement, as in landscape().
            float side = rng->unit() < 0.5f ? -1.0f : 1.0f;
            float turn = rng->range(0.4f, 0.9f);
            float share = rng->range(0.4f, 0.6f);
            grow_branch(cover, rng, nx, ny, angle + side * turn, length * share, std::max(0.6f, width * 0.7f), depth - 1);
        }
        x = nx;
        y = ny;
        width = std::max(0.6f, width * 0.85f);
    }
}

// The bare branches of a near tree, crisp against the blurred view: thin
// dark lines that a drop's trail visibly bends.
void add_branches(FloatImage* img, int shore)
{
    Field cover(img->width, img->height);
    Rng rng(4242u);
    for (int i = 0; i < 20; ++i) {
        float x = rng.range(0.0f, static_cast<float>(img->width));
        float y = rng.range(40.0f, 130.0f);
        float side = rng.unit() < 0.5f ? -1.0f : 1.0f;
        float lean = rng.range(0.2f, 0.8f);
        float length = rng.range(40.0f, 100.0f);
        grow_branch(&cover, &rng, x, y, side * lean, length, 1.6f, 3);
    }
    for (int y = 0; y < shore; ++y)
        for (int x = 0; x < img->width; ++x)
            img->at(x, y) = mix(img->at(x, y), rgb8(22, 20, 24), cover.at(x, y));
}

// The picture's colours are chosen from it as for the other pictures, but
// it is mapped so that no pixel is as bright as its left neighbour, to
// within 4 of the 63 levels the show displays, and in about three runs of
// eight pixels in ten not as bright as the one before either: from a step
// away the tones are smooth, close up they alternate. The alternation
// within a row is mostly of two pixels, and the scenery swings by two
// pixels a step, so it stands still on the glass like the grain of old
// glass, while a drop's trail, shifting the view a pixel or two, breaks it.
void map_landscape(const FloatImage& img, Canvas* c)
{
    choose_colors(img, c, 0, landscape_colors);
    std::vector<uint8_t> apart(img.pixels.size());
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            apart[static_cast<size_t>(y) * img.width + x] = hash2(x / 8, y, 77u) % 100 < 30 ? 2 : 1;
    map_colors_apart(img, c, 0, landscape_colors, 4.0, apart);
}

// A lakeside at dusk in the rain, seen out of focus through the glass: a
// strip of evening sky, a town climbing the hill behind the shore whose
// windows and lamps blur into discs of light, the trunks and leaves of a
// wood in front, and the lake mirroring them. The shapes are soft, a few
// to forty pixels with edges a few pixels wide, so the view reads at a
// glance; in front of it hang the crisp bare branches of a near tree, and
// the colours alternate in brightness from pixel to pixel (map_landscape),
// so that where a drop's trail shifts the view by a pixel or two the
// picture visibly changes, as it does behind a real drop.
PackPicture landscape()
{
    const int w = 640, h = 200, shore = 132;
    FloatImage img(w, h);
    for (int y = 0; y < shore; ++y)
        for (int x = 0; x < w; ++x) {
            float t = static_cast<float>(y) / shore;
            Rgb sky = ramp_color({{0.0f, rgb8(58, 66, 96)}, {0.55f, rgb8(120, 110, 128)}, {1.0f, rgb8(226, 150, 96)}}, t);
            float cloud = fractal_noise(x / 120.0f, y / 40.0f, 3, 0, 0, 5151u, 0.5f);
            sky = mix(sky, rgb8(40, 44, 66), smoothstep(0.0f, -0.5f, cloud) * 0.5f);
            sky = mix(sky, rgb8(250, 190, 130), smoothstep(0.1f, 0.6f, cloud) * 0.35f * t);
            img.at(x, y) = sky;
        }
    Rng rng(2718u);
    // The far shore: a low, dark line of trees with the houses' lights.
    for (int x = 0; x < w; ++x) {
        float top = shore - 124.0f + 8.0f * fractal_noise(x / 50.0f, 1.0f, 3, 0, 0, 6161u);
        for (int y = std::max(0, static_cast<int>(top)); y < shore; ++y)
            img.at(x, y) = mix(rgb8(24, 26, 40), rgb8(60, 56, 72), 0.4f + 0.3f * fractal_noise(x / 20.0f, y / 8.0f, 2, 0, 0, 6162u));
    }
    // The town climbs the hill behind the shore: its windows and lamps,
    // dense and of every size, blur into discs of light.
    const Rgb lamps[] = {rgb8(255, 190, 90), rgb8(255, 150, 70), rgb8(150, 200, 255), rgb8(255, 230, 170)};
    for (int i = 0; i < 3000; ++i) {
        float x = rng.range(0.0f, static_cast<float>(w));
        float rise = rng.unit();
        float y = shore - 2.0f - rise * 126.0f;
        // One draw a statement: the order of a call's arguments is the
        // compiler's, and GCC and Clang would make different pictures.
        float radius = rng.range(1.5f, 5.5f);
        Rgb lamp = lamps[rng.below(4)];
        float strength = rng.range(0.35f, 0.8f);
        add_light(&img, x, y, radius, scale(lamp, strength));
    }
    // The near wood: trunks and leafy masses on the left and right thirds,
    // each a soft vertical band, lit from the sky side.
    for (int i = 0; i < 22; ++i) {
        float cx = rng.range(0.0f, static_cast<float>(w));
        float half = rng.range(3.0f, 8.0f);
        float foot = rng.range(shore + 2.0f, shore + 10.0f);
        Rgb bark = rng.below(3) == 0 ? rgb8(170, 166, 156) : rgb8(40, 34, 30);
        for (int y = 0; y < std::min(h, static_cast<int>(foot)); ++y)
            for (int x = std::max(0, static_cast<int>(cx - half - 2)); x < std::min(w, static_cast<int>(cx + half + 2)); ++x) {
                float u = (x + 0.5f - cx) / half;
                if (std::fabs(u) >= 1.0f)
                    continue;
                float light = 0.55f + 0.45f * std::sqrt(1.0f - u * u) * (0.8f - 0.3f * u);
                img.at(x, y) = scale(bark, light);
            }
    }
    for (int y = 0; y < shore; ++y)
        for (int x = 0; x < w; ++x) {
            float leaves = fractal_noise(x / 18.0f, y / 14.0f, 3, 0, 0, 6363u);
            float canopy = smoothstep(0.0f, 0.25f, leaves) * (1.0f - smoothstep(50.0f, 110.0f, static_cast<float>(y)));
            Rgb green = mix(rgb8(26, 44, 26), rgb8(150, 140, 50), 0.5f + 0.5f * fractal_noise(x / 9.0f, y / 9.0f, 2, 0, 0, 6464u));
            img.at(x, y) = mix(img.at(x, y), green, canopy);
        }
    // The lake mirrors all of it, darker and bluer, in slow ripples.
    for (int y = shore; y < h; ++y) {
        float depth = static_cast<float>(y - shore) / (h - shore);
        int shift = static_cast<int>(std::lround(4.0f * depth * fractal_noise(y / 3.0f, 0.5f, 2, 0, 0, 6565u)));
        for (int x = 0; x < w; ++x) {
            int sx = std::clamp(x + shift, 0, w - 1);
            int sy = std::clamp(2 * shore - y - 1, 0, shore - 1);
            img.at(x, y) = mix(scale(img.at(sx, sy), 0.75f), rgb8(30, 44, 60), 0.2f + 0.35f * depth);
        }
    }
    // Out of focus: the eye is on the drops on the glass.
    blur_image(&img, 1, 2);
    add_branches(&img, shore);
    Canvas c(w, h);
    set_room_ramps(&c);
    map_landscape(img, &c);
    return {"pas2.gif", PictureFormat::gif, c, 256};
}

// The window: a wall with a deep opening, a wooden frame with a cross of
// mullions, a sill, and red curtains drawn to the sides.
PackPicture window_frame(const Canvas& landscape_palette)
{
    const int w = 320, h = 200;
    Canvas c(w, h);
    c.palette = landscape_palette.palette;
    const int left = 48, right = 272, top = 14, bottom = 168, frame = 9, mullion = 7;
    const int mid_x = (left + right) / 2, mid_y = 74;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int value;
            bool in_opening = x >= left && x < right && y >= top && y < bottom;
            if (in_opening) {
                // Distance to the nearest wood edge decides frame or glass.
                int dx = std::min(x - left, right - 1 - x), dy = std::min(y - top, bottom - 1 - y);
                bool on_frame = dx < frame || dy < frame;
                bool on_mullion = std::abs(x - mid_x) < mullion / 2 + 1 || std::abs(y - mid_y) < mullion / 2 + 1;
                if (on_frame || on_mullion) {
                    float e = on_frame ? static_cast<float>(std::min(dx, dy)) / frame
                                       : 1.0f - std::min(std::abs(x - mid_x), std::abs(y - mid_y)) / (mullion / 2.0f + 1);
                    float grain = 0.08f * std::sin(x * 0.9f + 3.0f * fractal_noise(x / 30.0f, y / 3.0f, 2, 0, 0, 7171u));
                    float lit = 0.35f + 0.4f * std::sin(std::min(1.0f, e) * 3.14159f) + grain;
                    value = ramp_index(lit, wood_first, wood_count, x, y);
                } else {
                    value = glass;
                }
            } else if (y >= bottom && y < bottom + 12 && x >= left - 14 && x < right + 14) {
                // The sill, lit from the window above.
                float lit = 0.75f - (y - bottom) * 0.05f + 0.05f * fractal_noise(x / 8.0f, y / 2.0f, 2, 0, 0, 7272u);
                value = ramp_index(lit, wood_first, wood_count, x, y);
            } else {
                // Plaster, darker away from the window's light.
                float dist = std::hypot((x - 160.0f) / 160.0f, (y - 90.0f) / 110.0f);
                float plaster = 0.04f * fractal_noise(x / 3.0f, y / 3.0f, 3, 0, 0, 7373u);
                float lit = 0.62f - 0.4f * dist + plaster;
                // The reveal of the opening throws a shadow under its top.
                if (x >= left - 6 && x < right + 6 && y >= top - 6 && y < bottom)
                    lit -= 0.12f;
                value = ramp_index(lit, wall_first, wall_count, x, y);
            }
            // Curtains hang over both sides, in folds.
            float curtain_edge_left = 62.0f + 8.0f * std::sin(y * 0.05f);
            float curtain_edge_right = 258.0f - 8.0f * std::sin(y * 0.05f + 1.0f);
            if (x < curtain_edge_left || x > curtain_edge_right) {
                float u = x < curtain_edge_left ? x : (w - x);
                float fold = 0.5f + 0.35f * std::sin(u * 0.32f + std::sin(y * 0.03f) * 1.5f);
                float edge = x < curtain_edge_left ? curtain_edge_left - x : x - curtain_edge_right;
                float lit = fold * (0.55f + 0.45f * (1.0f - static_cast<float>(y) / h)) * smoothstep(0.0f, 3.0f, edge) + 0.1f;
                value = ramp_index(lit, curtain_first, curtain_count, x, y);
            }
            c.at(x, y) = static_cast<uint8_t>(value);
        }
    return {"Finestr.gif", PictureFormat::gif, c, 256};
}

}  // namespace

bool make_window_pictures(std::vector<PackPicture>* out, std::string*)
{
    PackPicture land = landscape();
    PackPicture window = window_frame(land.canvas);
    out->push_back(std::move(land));
    out->push_back(std::move(window));
    return true;
}
