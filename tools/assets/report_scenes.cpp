// The report's readings of two scenes played with their own routines: how
// much of the window's rain shows on the scenery, and how much relief the
// rotating texture's light keeps until the scene ends.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "assets/pack_report.h"
#include "core/failure.h"
#include "core/state.h"
#include "scenes/rotating_texture.h"
#include "scenes/window_scene.h"
#include "show/sequence.h"

namespace {

struct RainReading {
    double trails_shown = 0;  // of the glass under a trail, the share that changes
    double pane_changed = 0;  // of all the glass, the share that changes
    double trail_cover = 0;   // of all the glass, the share under a trail
};

// The window scene played for `steps` steps; for the last step, among the
// glass pixels of the warped rows, the shares whose brightness the trails'
// displacement changes by at least `contrast` (of 63).
bool read_rain(int steps, double contrast, RainReading* out, std::string* error)
{
    if (!palette_a && build_tables() != 0) {
        *error = "the colour tables cannot be built";
        return false;
    }
    WindowState& ws = window_state;
    ws.scenery_offset = 80;
    ws.scenery_step = 2;
    ws.active_drops = 50;
    random_state = 1;
    if (!load_window_scene()) {
        *error = std::string("the window scene does not load: ") + load_failure();
        return false;
    }
    build_warp_table(ws.warp_table, 30);
    for (int i = 1; i < steps; ++i)
        window_scene_step();
    // The last step by its passes, keeping the undisplaced view.
    relax_displacement_map(ws.displacement_map);
    for (int32_t i = 0; i < ws.active_drops; ++i) {
        raise_drop_trail(ws.displacement_map, ws.drops[i].position);
        move_drop(&ws.drops[i]);
    }
    copy_scenery_view();
    warp_scenery();
    std::vector<uint8_t> plain(ws.window_frame, ws.window_frame + window_frame_size);
    displace_view();
    int glass = 0, changed = 0, pane = 0;
    for (int j = 0; j < 57600; ++j) {
        if (ws.window_picture->pixels[j] != 255)
            continue;
        ++pane;
        if (ws.displacement_map[j] == 0)
            continue;
        ++glass;
        double shift = palette_luminance(palette_a, ws.scenery_view[j]) - palette_luminance(palette_a, plain[j]);
        changed += std::fabs(shift) >= contrast;
    }
    free_window_scene();
    out->trails_shown = glass ? static_cast<double>(changed) / glass : 0.0;
    out->pane_changed = pane ? static_cast<double>(changed) / pane : 0.0;
    out->trail_cover = pane ? static_cast<double>(glass) / pane : 0.0;
    return true;
}

double frame_brightness(const uint8_t* frame, int x, int y)
{
    uint32_t c = color_table[frame[y * 320 + x]];
    return 0.30 * ((c >> 16) & 255) + 0.59 * ((c >> 8) & 255) + 0.11 * (c & 255);
}

// The spread (standard deviation, 0..255) of the brightness of a frame's
// inner pixels as color_table shows them.
double brightness_spread(const uint8_t* frame)
{
    double sum = 0, squares = 0;
    int count = 0;
    for (int y = 1; y < 199; ++y)
        for (int x = 1; x < 319; ++x) {
            double v = frame_brightness(frame, x, y);
            sum += v;
            squares += v * v;
            ++count;
        }
    double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

// The relief a frame shows: the spread of its brightness seen through a
// 3 x 3 pixel mean (so single-pixel sparkle counts little) around the
// mean of the 17 x 17 pixels about each. A smooth pool of light has
// almost none, however bright; lit shapes across it have much.
double brightness_relief(const uint8_t* frame)
{
    // Summed brightness of the rectangle [0, x) x [0, y), 321 x 201.
    std::vector<double> sums(321 * 201, 0.0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            sums[(y + 1) * 321 + x + 1] =
                frame_brightness(frame, x, y) + sums[y * 321 + x + 1] + sums[(y + 1) * 321 + x] - sums[y * 321 + x];
    auto mean = [&](int x, int y, int r) {
        double total = sums[(y + r + 1) * 321 + x + r + 1] - sums[(y - r) * 321 + x + r + 1] -
                       sums[(y + r + 1) * 321 + x - r] + sums[(y - r) * 321 + x - r];
        return total / ((2 * r + 1) * (2 * r + 1));
    };
    double squares = 0;
    int count = 0;
    for (int y = 9; y < 191; ++y)
        for (int x = 9; x < 311; ++x) {
            double d = mean(x, y, 1) - mean(x, y, 8);
            squares += d * d;
            ++count;
        }
    return std::sqrt(squares / count);
}

}  // namespace

// The drops' trails shift the view sideways; the scenery behind the glass
// must change under that shift for the rain to be seen. Steps come about
// one per refresh, so 600 steps are the scene's tenth second. Most trail
// cells shift the view by one or two pixels, so only contrast at that
// scale shows them: the scenery is soft in its shapes (lights and trunks
// out of focus) but alternates in brightness from pixel to pixel, and has
// crisp branches, so about three trails in four show. The trails of the
// scene's drops cover 13 to 16% of the glass, so a tenth of the whole pane
// changing asks for nearly that.
bool read_window_rain(std::vector<PackReading>* readings, std::string* error)
{
    for (int steps : {300, 600, 1200}) {
        RainReading r;
        if (!read_rain(steps, 4.0, &r, error))
            return false;
        std::string subject = "window rain, step " + std::to_string(steps);
        readings->push_back({subject, "share of the trails that show", r.trails_shown, 0.7, true});
        readings->push_back({subject, "share of the glass that changes", r.pane_changed, 0.1, true});
        readings->push_back({subject, "share of the glass under a trail", r.trail_cover, 0.0, false, false});
    }
    return true;
}

// The rotating texture played from the cue sheet with the scene's own
// routines, a frame every 15 ms (the fastest the scene draws, so its light
// drifts away soonest): no frame should go flat before cue 4 ends the
// scene, and the light should show relief, not a smooth pool, in every part.
bool read_rotating_texture(const std::vector<Cue>& cues, std::vector<PackReading>* readings, std::string* error)
{
    std::map<std::string, std::vector<double>> times;
    for (const Cue& c : cues)
        times[c.scene].push_back(c.milliseconds / 1000.0);
    if (times["tunnel"].size() != 6 || times["rotating-texture"].size() != 4) {
        *error = "the cue sheet gives the tunnel " + std::to_string(times["tunnel"].size()) +
                 " cues and the rotating texture " + std::to_string(times["rotating-texture"].size()) +
                 " (6 and 4 expected)";
        return false;
    }
    const double start = times["tunnel"][5];
    const std::vector<double>& cue = times["rotating-texture"];
    if (!load_rotating_texture()) {
        *error = std::string("the rotating texture does not load: ") + load_failure();
        return false;
    }
    Picture* const* pictures = rotating_texture_state.rotating_texture_pictures;
    uint8_t* height_frame = rotating_texture_state.height_frame;
    std::vector<uint8_t> frame(64000, 0);
    RotatingTextureCounters counters;
    int32_t phase = 1, offset = 0, drift = 160;
    const uint8_t* texture = pictures[0]->pixels;
    double lowest[3] = {1e9, 1e9, 1e9};  // before cue 2, before cue 3, after it
    double relief[3] = {0, 0, 0};         // the same parts' mean relief
    int frames[3] = {0, 0, 0};
    for (double t = start + 0.015; t < cue[3]; t += 0.015) {
        if (phase == 1 && t >= cue[0])
            offset = 1;
        if (phase == 1 && t >= cue[1] && texture == pictures[0]->pixels) {
            texture = pictures[1]->pixels;
            set_color_ramp(2);
        }
        if (phase == 1 && t >= cue[2]) {
            phase = 2;
            offset = 2;
            texture = pictures[0]->pixels;
            set_color_ramp(3);
        }
        RotatingTextureFrame f = next_rotating_texture_frame(&counters, phase);
        draw_rotozoom(f.step_x, f.step_y, offset, texture, height_frame);
        if (phase == 1) {
            shade_height_frame(f.light_dx + 160, f.light_dy + 100, height_frame, frame.data());
        } else {
            ++drift;
            shade_height_frame(drift + f.light_dx, drift + f.light_dy - 60, height_frame, frame.data());
        }
        int part = phase == 2 ? 2 : texture == pictures[1]->pixels ? 1 : 0;
        lowest[part] = std::min(lowest[part], brightness_spread(frame.data()));
        relief[part] += brightness_relief(frame.data());
        ++frames[part];
    }
    release_rotating_texture();
    const char* parts[3] = {"rotating texture, first texture", "rotating texture, second texture",
                            "rotating texture, light drifting away"};
    const double lowest_bound[3] = {12.0, 12.0, 3.0};
    const double relief_bound[3] = {7.3, 7.2, 3.4};
    for (int part = 0; part < 3; ++part) {
        if (frames[part] == 0) {
            *error = std::string("the cue sheet leaves no time for the ") + parts[part];
            return false;
        }
        readings->push_back({parts[part], "lowest brightness spread of a frame", lowest[part], lowest_bound[part], true});
        readings->push_back({parts[part], "mean relief of its frames", relief[part] / frames[part], relief_bound[part],
                             true});
    }
    return true;
}
