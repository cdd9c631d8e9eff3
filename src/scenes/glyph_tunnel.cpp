#include "scenes/glyph_tunnel.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/checkpoint.h"
#include "core/cue_wait.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/tick_count.h"
#include "scenes/scene_pictures.h"

GlyphTunnelState glyph_tunnel_state;

namespace {

// Angles of the scene: 512ths, 2048ths and 1024ths of a turn, and the
// rotation in 256ths.
constexpr double turn_512 = 0.0122718359375;
constexpr double turn_2048 = 0.003067958984375;
constexpr double turn_1024 = 0.00613591796875;
constexpr double turn_256 = 0.024543671875;
// The stretch's factors are single-precision values used in a double
// product: 1.28f is a little below 1.28, so row 25 takes source row 31.
constexpr float stretch_rows = 1.28f;
constexpr float stretch_columns = 0.8f;
// 150 x 65536: a glyph's width in 16.16 fixed point.
constexpr int32_t glyph_span = 9830400;

// The glyph byte at a flat offset: glyph row start + column. Column 150 of
// a row is the first byte of the next row (intended); offsets from 22500
// on lie past the picture and count as transparent.
bool glyph_shape_at(const uint8_t* glyph, uint32_t offset)
{
    return offset < static_cast<uint32_t>(glyph_bytes) && glyph[offset] == 0;
}

void draw_frame(GlyphTunnelState* state)
{
    int32_t fc = state->frame_count;
    int32_t a = static_cast<int32_t>(256 * std::sin(fc * turn_512) + 128 * std::cos(fc * turn_2048));
    int8_t a8 = static_cast<int8_t>(a);  // low 8 bits, signed: values past -128..127 wrap
    int32_t radius = static_cast<int32_t>(1024 * std::cos(fc * turn_1024));
    state->frame_count = fc + 1;
    double theta = a8 * turn_256;
    rotozoom_texture(static_cast<int32_t>(radius * std::sin(theta)), static_cast<int32_t>(radius * std::cos(theta)),
                     0x10001, state->glyph_scene_texture->pixels, state->rotozoom_buffer);
    demo_clock += 1;
    stretch_to_frame(state->rotozoom_buffer, work_frame);

    uint32_t dc = demo_clock;
    int32_t k = static_cast<int32_t>((dc >> 1) & 31);
    draw_zoomed_glyph(state->glyph_pictures[(dc >> 4) % glyph_count]->pixels, (32 - k) * 8, glyph_colour(dc >> 4),
                      work_frame);
    draw_zoomed_glyph(state->glyph_pictures[((dc >> 4) + 5) % glyph_count]->pixels, k * 8 + 1, glyph_colour(dc >> 5),
                      work_frame);
}

}  // namespace

void glyph_picture_name(int32_t j, char name[16])
{
    std::memcpy(name, glyph_asset(j).name, 16);
}

bool load_glyph_tunnel()
{
    release_glyph_tunnel();
    std::memset(color_table, 0, sizeof color_table);
    for (int j = 0; j < 200; ++j)
        glyph_tunnel_state.glyph_row_offsets[j] = static_cast<uint16_t>(glyph_side * j);
    for (int j = 0; j < glyph_count; ++j) {
        glyph_tunnel_state.glyph_pictures[j] = load_scene_picture(glyph_asset(j));
        if (!glyph_tunnel_state.glyph_pictures[j]) {
            release_glyph_tunnel();
            return false;
        }
    }
    glyph_tunnel_state.glyph_scene_texture = load_scene_picture(glyph_texture_asset);
    if (!glyph_tunnel_state.glyph_scene_texture) {
        release_glyph_tunnel();
        return false;
    }
    glyph_tunnel_state.rotozoom_buffer = static_cast<uint8_t*>(std::malloc(65536));
    if (!glyph_tunnel_state.rotozoom_buffer) {
        note_out_of_memory("the glyph tunnel's rotozoom buffer");
        release_glyph_tunnel();
        return false;
    }
    set_palette(glyph_tunnel_state.glyph_scene_texture->palette);
    return true;
}

void rotozoom_texture(int32_t u_step, int32_t v_step, uint32_t row_change, const uint8_t* texture,
                      uint8_t* destination)
{
    const uint32_t a = static_cast<uint32_t>(u_step);
    const uint32_t b = static_cast<uint32_t>(v_step);
    // Per pixel V grows by b and U by a; per row V by a and U by -b. A carry
    // out of U runs into V (intended).
    uint32_t column_step = (b << 16) | (a & 0xFFFF);
    const uint32_t row_step = (a << 16) | ((0u - b) & 0xFFFF);
    uint32_t row_start = 0;
    // High half: the previous sample's texel index (1 before the first).
    uint32_t w = row_change;
    uint8_t* out = destination;
    for (int row = 0; row < 256; ++row) {
        uint32_t position = row_start;
        for (int pixel = 0; pixel < 256; ++pixel) {
            position += column_step;
            // Low half: integer V (bits 24..31) and integer U (bits 8..15).
            w = (w << 16) | (position >> 16);
            w = (w & 0xFFFFFF00u) | ((position >> 8) & 0xFF);
            // (previous x 65536 + current) mod 65535 sums the two indices
            // modulo 65535 (intended); never 65535, so inside the texture.
            *out++ = texture[w % 65535];
        }
        row_start += row_step;
        column_step += row_change;  // the zoom changes down the image
    }
}

void stretch_to_frame(const uint8_t* source, uint8_t* frame)
{
    int32_t columns[320];
    for (int j = 0; j < 320; ++j)
        columns[j] = static_cast<int32_t>(j * static_cast<double>(stretch_columns));  // 0..255
    for (int i = 0; i < 200; ++i) {
        // Truncated in double: 25 x 1.28f is just below 32.
        const uint8_t* from = source + static_cast<int32_t>(i * static_cast<double>(stretch_rows)) * 256;
        uint8_t* to = frame + i * 320;
        for (int j = 0; j < 320; ++j)
            to[j] = from[columns[j]];
    }
}

void draw_zoomed_glyph(const uint8_t* glyph_pixels, int32_t size, uint8_t colour, uint8_t* frame)
{
    if (size < 1)
        return;  // no size to scale to (the scene passes 1..256)
    int32_t x0 = (319 - size) / 2;  // truncating towards zero, also when negative
    int32_t y0 = (199 - size) / 2;
    int32_t step = glyph_span / size;  // glyph pixels per screen pixel, 16.16
    int32_t x_end = 319 - x0 > 319 ? 319 : 319 - x0;
    int32_t y_end = 199 - y0 > 199 ? 199 : 199 - y0;
    int32_t u0 = 1;
    int32_t v = 1;
    // Clipped at row 1 and column 1: start that far into the glyph.
    if (y0 < 1) {
        v = -step * y0;
        y0 = 1;
    }
    if (x0 < 1) {
        u0 = -step * x0;
        x0 = 1;
    }
    for (int32_t y = y0; y < y_end; ++y) {
        // v >> 16 stays within 0..150 for every size from 1 on.
        assert((v >> 16) >= 0 && (v >> 16) < 200);
        uint32_t row_start = glyph_tunnel_state.glyph_row_offsets[v >> 16];
        uint8_t* out = frame + y * 320;
        int32_t u = u0;
        for (int32_t x = x0; x < x_end; ++x) {
            if (glyph_shape_at(glyph_pixels, row_start + static_cast<uint32_t>(u >> 16)))
                out[x] = colour;
            u += step;
        }
        v += step;
    }
}

uint8_t glyph_colour(uint32_t shifted_clock)
{
    // The remainder keeps the sign of the byte: from 128 on the colours run
    // 1, 242, 243, ..., 255, 0 (intended).
    int8_t cycle = static_cast<int8_t>(shifted_clock & 0xFF);
    return static_cast<uint8_t>(cycle % 16 + 1);
}

void release_glyph_tunnel()
{
    for (Picture*& glyph : glyph_tunnel_state.glyph_pictures)
        release_scene_picture(&glyph);
    release_scene_picture(&glyph_tunnel_state.glyph_scene_texture);
    std::free(glyph_tunnel_state.rotozoom_buffer);
    glyph_tunnel_state.rotozoom_buffer = nullptr;
}

namespace {

// The scene's part of a checkpoint: the frame counter, which sets the
// rotozoom's angle and zoom, the last cue seen and the tick of the last
// frame. The glyphs follow demo_clock, which the shared state holds; the
// pictures are loaded again, and rotozoom_buffer is drawn whole before
// each read.
void save_glyph_tunnel(StateWriter& writer)
{
    const GlyphTunnelState& s = glyph_tunnel_state;
    state_put_value(writer, s.frame_count);
    state_put_value(writer, s.last_seen_sync);
    state_put_value(writer, s.last);
}

bool restore_glyph_tunnel(StateReader& reader)
{
    GlyphTunnelState& s = glyph_tunnel_state;
    state_get_value(reader, s.frame_count);
    state_get_value(reader, s.last_seen_sync);
    state_get_value(reader, s.last);
    return !reader.failed && s.frame_count >= 0;
}

}  // namespace

const SceneState glyph_tunnel_scene_state = {save_glyph_tunnel, restore_glyph_tunnel};

bool run_glyph_tunnel()
{
    if (!load_glyph_tunnel())
        return false;
    GlyphTunnelState& state = glyph_tunnel_state;
    if (!resume_scene()) {
        music_sync = 0;
        state.last_seen_sync = 0;
        state.frame_count = 0;
        state.last = tick_count();
    }
    note_scene_waits_for(9, 0);
    while (!stop_requested) {
        scene_pass_point();
        if (tick_count() - state.last <= 14)
            continue;
        draw_frame(&state);
        uint8_t seen = music_sync.load();
        if (seen != state.last_seen_sync) {
            if (seen == 9) {
                // The frame just drawn is not presented: the next scene
                // starts from it.
                release_glyph_tunnel();
                note_scene_end("cue 9");
                return !stop_requested;
            }
            state.last_seen_sync = seen;
        }
        present_frame(work_frame, true_color_frame);
        state.last = tick_count();
    }
    release_glyph_tunnel();
    return false;
}
