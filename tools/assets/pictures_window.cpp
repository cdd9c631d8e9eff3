// The window scene's pictures: "pas2.gif", a 640x200 landscape on a rainy
// day, and "Finestr.gif", the room's window that frames it. The window is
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

// Grey sky with rain clouds, blue mountains, green hills and a lake.
PackPicture landscape()
{
    const int w = 640, h = 200, horizon = 120;
    FloatImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float t = static_cast<float>(y) / horizon;
            Rgb sky = mix(rgb8(70, 84, 104), rgb8(170, 180, 186), clamp01(t));
            float cloud = fractal_noise(x / 110.0f, y / 40.0f, 5, 0, 0, 5151u, 0.55f);
            sky = mix(sky, rgb8(214, 218, 222), smoothstep(0.0f, 0.5f, cloud) * 0.7f);
            sky = mix(sky, rgb8(50, 56, 70), smoothstep(0.1f, -0.5f, cloud) * 0.5f * (1.0f - t));
            img.at(x, y) = sky;
        }
    // Two mountain ranges, blue with distance, snow on the far one.
    for (int layer = 0; layer < 2; ++layer) {
        float base = 92.0f + layer * 16.0f, amp = 60.0f - layer * 25.0f;
        Rgb rock = layer == 0 ? rgb8(96, 110, 136) : rgb8(62, 80, 96);
        for (int x = 0; x < w; ++x) {
            float r = ridged_noise(x / (150.0f - layer * 50.0f), 2.0f + layer, 5, 0, 0, 6161u + layer);
            int top = static_cast<int>(base - amp * r + 20.0f);
            for (int y = std::max(0, top); y < horizon; ++y) {
                float shade = 0.85f + 0.15f * fractal_noise(x / 12.0f, y / 12.0f, 3, 0, 0, 6262u + layer);
                Rgb c = scale(rock, shade);
                // Snow above the snow line, ragged by noise.
                float snow_line = 66.0f + 10.0f * fractal_noise(x / 20.0f, y / 20.0f, 3, 0, 0, 6666u);
                if (layer == 0 && y < snow_line)
                    c = mix(c, rgb8(226, 232, 238), 0.85f * (0.75f + 0.25f * shade));
                img.at(x, y) = c;
            }
        }
    }
    // Green hills with dark dots of trees.
    for (int x = 0; x < w; ++x) {
        int top = static_cast<int>(108.0f + 10.0f * fractal_noise(x / 90.0f, 7.0f, 4, 0, 0, 6363u));
        for (int y = std::max(0, top); y < horizon; ++y) {
            float n = fractal_noise(x / 5.0f, y / 4.0f, 3, 0, 0, 6464u);
            Rgb grass = mix(rgb8(60, 100, 50), rgb8(110, 150, 70), 0.5f + 0.5f * n);
            if (n > 0.35f)
                grass = rgb8(28, 52, 30);
            img.at(x, y) = grass;
        }
    }
    // A village: white houses with red roofs on the hillside.
    Rng rng(2718u);
    for (int i = 0; i < 14; ++i) {
        int hx = 300 + rng.below(160), hy = 108 + rng.below(8), hw = 6 + rng.below(5);
        for (int y = hy - 4; y < hy + 4; ++y)
            for (int x = hx; x < hx + hw && x < w; ++x) {
                bool roof = y < hy;
                if (roof && std::abs(x - hx - hw / 2) > (y - hy + 4) + 1)
                    continue;
                img.at(x, y) = roof ? rgb8(150, 50, 40) : rgb8(220, 216, 200);
            }
    }
    // The lake mirrors it all, darker, with rings of raindrops.
    for (int y = horizon; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float depth = static_cast<float>(y - horizon) / (h - horizon);
            float wave = 1.5f * fractal_noise(x / 30.0f, y / 2.0f, 3, 0, 0, 6565u);
            int sy = std::clamp(2 * horizon - y - 1 + static_cast<int>(wave), 0, horizon - 1);
            Rgb c = mix(scale(img.at(x, sy), 0.7f), rgb8(40, 60, 70), 0.3f + 0.3f * depth);
            img.at(x, y) = c;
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
