#include "scenes/rotating_texture.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

#include "core/checkpoint.h"
#include "core/cue_wait.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/tick_count.h"
#include "scenes/scene_pictures.h"

RotatingTextureState rotating_texture_state;

namespace {

// 6.28318 / 512: one 512th of a turn, in radians.
constexpr double turn_512 = 0.0122718359375;
// The second phase turns the image by this single-precision unit instead.
constexpr float second_phase_turn_512 = 0.012271836f;

// The nearer the light to a pixel, horizontally (corrected by the slope)
// or vertically, the brighter: 128 at distance 0, nothing from 128 on.
int32_t falloff(int64_t distance)
{
    // Written as a clamp, without a branch: where a row's pixels cross the
    // light's reach, a branch would go either way at random.
    int64_t magnitude = distance < 0 ? -distance : distance;
    int64_t reach = magnitude < 128 ? magnitude : 128;
    return static_cast<int32_t>(128 - reach);
}

void draw_frame(RotatingTextureState* state)
{
    RotatingTextureFrame f = next_rotating_texture_frame(&state->counters, state->phase);
    draw_rotozoom(f.step_x, f.step_y, state->texel_offset, state->texture, state->height_frame);
    if (state->phase == 1) {
        shade_height_frame(f.light_dx + 160, f.light_dy + 100, state->height_frame, work_frame);
    } else {
        // The light leaves the centre diagonally, a pixel a frame.
        state->light_drift += 1;
        shade_height_frame(state->light_drift + f.light_dx, state->light_drift + f.light_dy - 60,
                           state->height_frame, work_frame);
    }
    ++state->frames_drawn;
}

}  // namespace

bool build_light_table()
{
    std::free(rotating_texture_state.light_table);
    rotating_texture_state.light_table = static_cast<uint8_t*>(std::malloc(256 * 256));
    if (!rotating_texture_state.light_table)
        return false;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            int product = (r * c) >> 6;
            rotating_texture_state.light_table[r * 256 + c] = static_cast<uint8_t>(product > 255 ? 255 : product);
        }
    return true;
}

bool load_rotating_texture()
{
    release_rotating_texture();
    for (int i = 0; i < 3; ++i) {
        rotating_texture_state.rotating_texture_pictures[i] = load_scene_picture(rotating_texture_assets[i]);
        if (!rotating_texture_state.rotating_texture_pictures[i]) {
            release_rotating_texture();
            return false;
        }
    }
    rotating_texture_state.height_frame = static_cast<uint8_t*>(std::malloc(320 * 200));
    if (!rotating_texture_state.height_frame || !build_light_table()) {
        note_out_of_memory("the rotating texture's buffers");
        release_rotating_texture();
        return false;
    }
    set_color_ramp(1);
    return true;
}

void draw_rotozoom(int32_t step_x, int32_t step_y, int32_t offset, const uint8_t* texture,
                   uint8_t* destination)
{
    // Both 8.8 coordinates in one word, X low and Y high, moved by one
    // 32-bit add: a carry out of X reaches Y's lowest fraction bit (intended).
    const uint32_t x_step = static_cast<uint32_t>(step_x);
    const uint32_t y_step = static_cast<uint32_t>(step_y);
    const uint32_t column_step = (y_step << 16) + (x_step & 0xFFFF);
    const uint32_t row_step = (x_step << 16) + ((0u - y_step) & 0xFFFF);
    const uint32_t texel_offset = static_cast<uint32_t>(offset);

    uint32_t row_start = 0;
    for (int row = 0; row < 200; ++row) {
        uint32_t position = row_start;
        uint8_t* out = destination + row * 320;
        for (int pair = 0; pair < 160; ++pair) {
            position += column_step;  // the first pair is already one step in
            uint32_t k = (position >> 24) * 256 + ((position >> 8) & 0xFF);
            // Two neighbouring texels per sample; the index wraps at 16 bits.
            out[2 * pair] = texture[(k + texel_offset) & 0xFFFF];
            out[2 * pair + 1] = texture[(k + texel_offset + 1) & 0xFFFF];
        }
        row_start += row_step;
    }
}

// Each pixel is light_table's entry (vertical falloff, horizontal falloff),
// worked out instead of looked up so that the compiler can take a row 16
// pixels at a time in 16-bit lanes.
void shade_height_frame(int32_t light_x, int32_t light_y, const uint8_t* height, uint8_t* destination)
{
    // With the slope at -255..255 and x at 1..318, a light left of -400 or
    // right of 720 is 128 or more away from every pixel, as it is from
    // there: the clamp changes no pixel and keeps every sum below within
    // 16 bits.
    const int32_t clamped_x = light_x < -400 ? -400 : light_x > 720 ? 720 : light_x;
    for (int32_t y = 1; y <= 198; ++y) {
        // The vertical falloff has no slope term: one light level per row.
        const int32_t row_level = falloff(static_cast<int64_t>(light_y) - y);
        const uint8_t* row_heights = height + y * 320;
        uint8_t* out = destination + y * 320;
        for (int32_t x = 1; x <= 318; ++x) {
            int32_t slope = row_heights[x + 1] - row_heights[x - 1];
            int32_t across = slope - (x + 1 - clamped_x);
            int32_t magnitude = across < 0 ? -across : across;
            int32_t level = 128 - (magnitude < 128 ? magnitude : 128);
            int32_t light = (row_level * level) >> 6;
            out[x] = static_cast<uint8_t>(light > 255 ? 255 : light);
        }
    }
}

void set_color_ramp(int32_t ramp)
{
    // The first ramp uses 0.0146 as a double, the others its single-precision
    // value; the integers come out the same.
    const double rate = ramp == 1 ? 0.0146 : static_cast<double>(0.0146f);
    for (int i = 0; i < 256; ++i) {
        double e = std::exp(rate * i);
        switch (ramp) {
        case 1: {
            uint8_t yellow = static_cast<uint8_t>(static_cast<int32_t>(e + 20));
            set_palette_entry(i, yellow, yellow, 0);
            break;
        }
        case 2: {
            int32_t level = static_cast<int32_t>(e);
            set_palette_entry(i, static_cast<uint8_t>(level + 10), static_cast<uint8_t>(level), 30);
            break;
        }
        case 3:
            set_palette_entry(i, 20, static_cast<uint8_t>(static_cast<int32_t>(e + 10)),
                              static_cast<uint8_t>(static_cast<int32_t>(e + 20)));
            break;
        default:
            break;
        }
    }
}

RotatingTextureFrame next_rotating_texture_frame(RotatingTextureCounters* counters, int32_t phase)
{
    RotatingTextureCounters& c = *counters;
    const double p = c.p * turn_512, q = c.q * turn_512, r = c.r * turn_512, s = c.s * turn_512;
    RotatingTextureFrame f;
    // AND 511 on the two's-complement value: -1 becomes 511, not a
    // remainder that keeps the sign.
    f.angle_index = static_cast<int32_t>(128 * (std::sin(r) + std::sin(s)) + 256 * std::cos(p)) & 511;
    f.zoom = static_cast<int32_t>(512 * (std::sin(q) + std::sin(s)) + 256 * std::cos(r));
    f.light_dx = static_cast<int32_t>(40 * std::cos(s) + 30 * std::sin(q) + 20 * std::sin(s));
    f.light_dy = static_cast<int32_t>(30 * (std::sin(p) + std::cos(r)) + 20 * std::cos(s));

    if (phase == 1) {
        c.p = (c.p + 3) & 511;
        c.q = (c.q + 4) & 1023;
        c.r = (c.r + 1) & 511;
        c.s = (c.s + 2) & 511;
        double theta = f.angle_index * turn_512;
        // The advanced counters added to the steps make the image drift and shear.
        f.step_x = static_cast<int32_t>(f.zoom * std::sin(theta) + c.q);
        f.step_y = static_cast<int32_t>(f.zoom * std::cos(theta) + c.p);
    } else {
        c.p = (c.p + 2) & 511;
        c.q = (c.q + 3) & 511;
        c.r = (c.r + 1) & 511;
        c.s = (c.s + 1) & 511;
        double theta = f.angle_index * static_cast<double>(second_phase_turn_512);
        f.step_x = static_cast<int32_t>(f.zoom * std::sin(theta));
        f.step_y = static_cast<int32_t>(f.zoom * std::cos(theta));
    }
    return f;
}

void release_rotating_texture()
{
    for (Picture*& picture : rotating_texture_state.rotating_texture_pictures)
        release_scene_picture(&picture);
    std::free(rotating_texture_state.height_frame);
    rotating_texture_state.height_frame = nullptr;
    std::free(rotating_texture_state.light_table);
    rotating_texture_state.light_table = nullptr;
}

namespace {

// Which picture the texture is, as a checkpoint holds it (the pointer
// changes with every load): 0 or 1, -1 for none.
int32_t texture_index(const RotatingTextureState& s)
{
    for (int32_t i = 0; i < 2; ++i)
        if (s.rotating_texture_pictures[i] && s.texture == s.rotating_texture_pictures[i]->pixels)
            return i;
    return -1;
}

// The scene's part of a checkpoint: the counters, what the cues have set
// and where the phases stand. The pictures and the light table are loaded
// and built again, and height_frame is drawn whole before each read.
void save_rotating_texture(StateWriter& writer)
{
    const RotatingTextureState& s = rotating_texture_state;
    state_put_value(writer, s.counters);
    state_put_value(writer, s.phase);
    state_put_value(writer, s.texel_offset);
    state_put_value(writer, texture_index(s));
    state_put_value(writer, s.light_drift);
    state_put_value(writer, s.frames_drawn);
    state_put_value(writer, s.last);
}

bool restore_rotating_texture(StateReader& reader)
{
    RotatingTextureState& s = rotating_texture_state;
    int32_t texture = -1;
    state_get_value(reader, s.counters);
    state_get_value(reader, s.phase);
    state_get_value(reader, s.texel_offset);
    state_get_value(reader, texture);
    state_get_value(reader, s.light_drift);
    state_get_value(reader, s.frames_drawn);
    state_get_value(reader, s.last);
    if (reader.failed || (s.phase != 1 && s.phase != 2) || s.texel_offset < 0 || s.texel_offset > 2 ||
        texture < 0 || texture > 1 || !s.rotating_texture_pictures[texture])
        return false;
    s.texture = s.rotating_texture_pictures[texture]->pixels;
    return true;
}

}  // namespace

const SceneState rotating_texture_scene_state = {save_rotating_texture, restore_rotating_texture};

bool run_rotating_texture()
{
    if (!load_rotating_texture())
        return false;
    RotatingTextureState& state = rotating_texture_state;
    if (!resume_scene()) {
        state.counters = {};
        state.texel_offset = 0;
        state.light_drift = 160;
        state.frames_drawn = 0;
        state.phase = 1;
        state.texture = state.rotating_texture_pictures[0]->pixels;
        music_sync = 0;
        state.last = tick_count();
    }

    // First phase: a new frame at most every 15 ms, but every pass is presented.
    if (state.phase == 1)
        note_scene_waits_for(3, 0);
    while (state.phase == 1 && !stop_requested) {
        scene_pass_point();
        if (tick_count() - state.last > 14) {
            draw_frame(&state);
            state.last = tick_count();
        }
        present_frame(work_frame, true_color_frame);
        uint8_t seen = music_sync.load();
        if (seen == 1) {
            state.texel_offset = 1;  // the cue stays; setting it again changes nothing
        } else if (seen == 2) {
            state.texture = state.rotating_texture_pictures[1]->pixels;
            set_color_ramp(2);
            state.texel_offset = 1;
            music_sync = 0;
            state.last = tick_count();
        } else if (seen == 3) {
            set_color_ramp(3);
            state.texel_offset = 2;
            // The second phase draws from the first texture throughout.
            state.texture = state.rotating_texture_pictures[0]->pixels;
            state.phase = 2;
        }
    }

    // Second phase: only drawn frames are presented.
    if (state.phase == 2)
        note_scene_waits_for(4, 3);
    while (state.phase == 2 && music_sync.load() != 4 && !stop_requested) {
        scene_pass_point();
        if (tick_count() - state.last > 14) {
            draw_frame(&state);
            present_frame(work_frame, true_color_frame);
            state.last = tick_count();
        }
    }

    state.phase = 0;
    state.texture = nullptr;
    release_rotating_texture();
    if (stop_requested)
        return false;
    note_scene_end("cue 4");
    return true;
}
