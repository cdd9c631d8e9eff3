// The window scene's pictures: "pas2.gif", a 640x200 wood by a lake on a
// rainy day, and "Finestr.gif", the room's window that frames it. The window is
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

// A trunk of the wood: its centre column, width, the row of its foot,
// its bark (birch or pine) and its slant (columns per row).
struct Trunk {
    float x, width, foot;
    bool birch;
    float slant;
};

// The colour of a trunk at (x, y), or false where the trunk is not. Lit
// from the left like a cylinder; birches white with dark marks, pines dark
// with furrowed bark.
bool trunk_color(const Trunk& t, int x, int y, uint32_t seed, Rgb* out)
{
    if (y > t.foot)
        return false;
    float centre = t.x + t.slant * (t.foot - y);
    float half = t.width * (0.5f + 0.08f * (t.foot - y) / 200.0f);
    float u = (x + 0.5f - centre) / half;  // -1 .. 1 across the trunk
    if (u <= -1.0f || u >= 1.0f)
        return false;
    float light = 0.35f + 0.65f * std::sqrt(1.0f - u * u) * (0.75f - 0.35f * u);
    Rgb c;
    if (t.birch) {
        c = rgb8(222, 222, 210);
        // Dark marks across the white bark, a few rows high.
        float mark = fractal_noise(u * 1.5f + t.x, y / 5.0f, 2, 0, 0, seed + 11u);
        if (mark > 0.28f)
            c = rgb8(30, 28, 26);
        // Rain runs down the bark in grey streaks.
        float streak = fractal_noise((x - centre) / 1.5f, y / 40.0f, 2, 0, 0, seed + 12u);
        c = mix(c, rgb8(120, 124, 120), clamp01(streak) * 0.5f);
    } else {
        float furrow = 0.5f + 0.5f * fractal_noise((x - centre) / 1.2f, y / 14.0f, 3, 0, 0, seed + 13u);
        c = mix(rgb8(14, 10, 8), rgb8(76, 58, 44), furrow);
    }
    *out = scale(c, light);
    return true;
}

// A wood by a lake in the rain: a grey sky seen between the trunks of
// birches and pines, misty far trees, a mossy bank, the lake mirroring the
// trunks, and reeds in front. Everything a drop's trail can shift is
// upright and sharp-edged, so each trail shows as a drop on the glass.
PackPicture landscape()
{
    const int w = 640, h = 200, shore = 150;
    FloatImage img(w, h);
    for (int y = 0; y < shore; ++y)
        for (int x = 0; x < w; ++x) {
            float t = static_cast<float>(y) / shore;
            Rgb sky = mix(rgb8(150, 158, 166), rgb8(196, 200, 202), t);
            float cloud = fractal_noise(x / 90.0f, y / 30.0f, 4, 0, 0, 5151u, 0.55f);
            sky = mix(sky, rgb8(104, 112, 124), smoothstep(0.0f, -0.6f, cloud) * 0.6f);
            img.at(x, y) = sky;
        }
    // Misty conifers on the far shore: a jagged line of pointed tops.
    for (int x = 0; x < w; ++x) {
        float tree = std::fabs(std::fmod(x + 640.0f, 9.0f) - 4.5f) * 3.0f;
        float top = 92.0f + 14.0f * fractal_noise(x / 60.0f, 3.0f, 3, 0, 0, 6161u) + tree;
        for (int y = std::max(0, static_cast<int>(top)); y < shore; ++y)
            img.at(x, y) = mix(rgb8(58, 72, 70), rgb8(140, 150, 154), 0.45f - 0.3f * (y - top) / 60.0f);
    }
    Rng rng(2718u);
    // Far trunks, thin and hazy, then the near wood.
    std::vector<Trunk> far_trunks, near_trunks;
    for (float x = 2.0f; x < w; x += rng.range(5.0f, 11.0f))
        far_trunks.push_back({x, rng.range(2.0f, 4.0f), rng.range(128.0f, 136.0f), rng.below(2) == 0,
                              rng.range(-0.02f, 0.02f)});
    for (float x = 6.0f; x < w - 6.0f; x += rng.range(12.0f, 28.0f))
        near_trunks.push_back({x, rng.range(5.0f, 13.0f), rng.range(140.0f, 150.0f), rng.below(5) < 3,
                               rng.range(-0.04f, 0.04f)});
    for (const Trunk& t : far_trunks)
        for (int y = 0; y < shore; ++y)
            for (int x = std::max(0, static_cast<int>(t.x - 12)); x < std::min(w, static_cast<int>(t.x + 12)); ++x) {
                Rgb c;
                if (trunk_color(t, x, y, 7000u, &c))
                    img.at(x, y) = mix(c, rgb8(150, 156, 160), 0.3f);
            }
    // The mossy bank under the wood, with dark stones.
    for (int x = 0; x < w; ++x) {
        float top = 136.0f + 4.0f * fractal_noise(x / 25.0f, 9.0f, 3, 0, 0, 6363u);
        for (int y = std::max(0, static_cast<int>(top)); y < shore; ++y) {
            float n = fractal_noise(x / 4.0f, y / 3.0f, 3, 0, 0, 6464u);
            Rgb moss = mix(rgb8(34, 52, 28), rgb8(86, 110, 52), 0.5f + 0.5f * n);
            if (cell_noise(x / 9.0f, y / 5.0f, 0, 6465u) < 0.35f)
                moss = rgb8(60, 60, 62);
            img.at(x, y) = moss;
        }
    }
    for (const Trunk& t : near_trunks)
        for (int y = 0; y < shore; ++y)
            for (int x = std::max(0, static_cast<int>(t.x - 24)); x < std::min(w, static_cast<int>(t.x + 24)); ++x) {
                Rgb c;
                if (trunk_color(t, x, y, 8000u, &c))
                    img.at(x, y) = c;
            }
    // The lake mirrors the wood, darker, each row shifted by the ripples
    // and broken by bright rings where the rain falls.
    for (int y = shore; y < h; ++y) {
        float depth = static_cast<float>(y - shore) / (h - shore);
        int shift = static_cast<int>(std::lround(3.0f * depth * fractal_noise(y / 1.5f, 0.5f, 2, 0, 0, 6565u)));
        for (int x = 0; x < w; ++x) {
            int sx = std::clamp(x + shift, 0, w - 1);
            int sy = std::clamp(2 * shore - y - 1, 0, shore - 1);
            Rgb c = mix(scale(img.at(sx, sy), 0.7f), rgb8(40, 56, 64), 0.25f + 0.3f * depth);
            if (((y - shore) % 5 == 2) && fractal_noise(x / 6.0f, y, 2, 0, 0, 6566u) > 0.2f)
                c = mix(c, rgb8(200, 206, 210), 0.5f);
            img.at(x, y) = c;
        }
    }
    // Reeds in front of the water: thin dark blades of varied height.
    for (int i = 0; i < 140; ++i) {
        float x0 = rng.range(0.0f, static_cast<float>(w));
        float height = rng.range(14.0f, 44.0f), lean = rng.range(-0.25f, 0.25f);
        Rgb c = rng.below(3) == 0 ? rgb8(150, 140, 80) : rgb8(26, 36, 18);
        for (int k = 0; k < static_cast<int>(height); ++k) {
            int y = h - 1 - k;
            float bend = lean * k * k / height;
            for (int dx = 0; dx < 2; ++dx) {
                int x = static_cast<int>(x0 + bend) + dx;
                if (x >= 0 && x < w)
                    img.at(x, y) = c;
            }
        }
    }
    // The rain outside: thin pale streaks, slanting a little.
    for (int i = 0; i < 2600; ++i) {
        float x0 = rng.range(0.0f, static_cast<float>(w)), y0 = rng.range(-10.0f, static_cast<float>(h));
        int length = 5 + rng.below(12);
        float strength = rng.range(0.25f, 0.55f);
        for (int k = 0; k < length; ++k) {
            int x = static_cast<int>(x0 + 0.15f * k), y = static_cast<int>(y0) + k;
            if (x >= 0 && x < w && y >= 0 && y < h)
                img.at(x, y) = mix(img.at(x, y), rgb8(226, 230, 236), strength);
        }
    }
    Canvas c(w, h);
    set_room_ramps(&c);
    reduce_colors(img, &c, 0, landscape_colors, true);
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
