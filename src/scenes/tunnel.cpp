#include "scenes/tunnel.h"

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

TunnelState tunnel_state;

namespace {

constexpr int frame_pixels = 320 * 200;

// The tables' pi, and the phases' wave constant 3.1416 / 64.
constexpr double table_pi = 3.14159;
constexpr double phase_wave_k = 0.0490875;
// 256 / 3.14159: radians to 256ths of a half turn.
constexpr double angle_scale = 81.4873996925124;

void fill_geometry()
{
    for (int row = 0; row < 200; ++row) {
        int32_t y = row - 100;
        for (int column = 0; column < 320; ++column) {
            int32_t x = column - 160;
            int i = row * 320 + column;
            // The horizontal squeeze truncates before the root is taken.
            int32_t squeezed = 3 * x * x / 4;
            int32_t distance = static_cast<int32_t>(std::sqrt(static_cast<double>(y * y + squeezed)));
            tunnel_state.tunnel_geometry.distance[i] = distance;
            tunnel_state.tunnel_geometry.distance_plus_7[i] = distance + 7;
            tunnel_state.tunnel_geometry.depth[i] = distance <= 1 ? -1 : distance * 1024 / (distance + 7);
            // atan of the quotient, not of the two coordinates: opposite
            // points share an angle (intended). Where x = 0 the quotient is
            // infinite and atan gives +-pi/2, that is +-128 by the sign of y;
            // the centre is never drawn and gets 0.
            int32_t angle = 0;
            if (x != 0)
                angle = static_cast<int32_t>(std::atan(static_cast<double>(y) / x) * angle_scale);
            else if (y != 0)
                angle = y > 0 ? 128 : -128;
            tunnel_state.tunnel_geometry.angle[i] = angle;
        }
    }
}

void fill_wave_tables()
{
    for (int w = 0; w < tunnel_wave_rows; ++w) {
        double theta = (w - 256) * table_pi / 64;
        uint8_t* row_a = tunnel_state.wave_table_a + w * 256;
        uint8_t* row_b = tunnel_state.wave_table_b + w * 256;
        for (int r = 0; r < 256; ++r) {
            // Only the low 8 bits are kept: read back as a signed byte.
            row_a[r] = static_cast<uint8_t>(static_cast<int32_t>(r * std::sin(theta)));
            // Up to 216: above 127 it reads back negative (intended).
            row_b[r] = static_cast<uint8_t>(
                static_cast<int32_t>(std::fabs(0.6 * r * std::cos(theta) + 0.6 * r * std::sin(theta))));
        }
    }
    for (int r = 0; r < 256; ++r) {
        uint8_t* row_a = tunnel_state.wave_table_a + (tunnel_wave_rows + r) * 256;
        uint8_t* row_b = tunnel_state.wave_table_b + (tunnel_wave_rows + r) * 256;
        for (int k = 0; k < 256; ++k) {
            uint8_t fold = static_cast<uint8_t>(static_cast<int32_t>(std::fabs(r * std::sin(k * table_pi / 256))));
            row_a[k] = fold;
            row_b[k] = fold;
        }
    }
}

void free_tables()
{
    std::free(tunnel_state.tunnel_geometry.distance);
    std::free(tunnel_state.tunnel_geometry.distance_plus_7);
    std::free(tunnel_state.tunnel_geometry.angle);
    std::free(tunnel_state.tunnel_geometry.depth);
    tunnel_state.tunnel_geometry = TunnelGeometry();
    std::free(tunnel_state.wave_table_a);
    std::free(tunnel_state.wave_table_b);
    tunnel_state.wave_table_a = nullptr;
    tunnel_state.wave_table_b = nullptr;
}

int8_t signed_byte(uint8_t value)
{
    return static_cast<int8_t>(value);
}

// The four variants differ only in how the texel row V and column U are
// found; the rest of the pixel is shared.
template <int variant>
void render_variant(uint8_t* frame)
{
    const TunnelParameters& p = tunnel_state.parameters;
    const int32_t* depth = tunnel_state.tunnel_geometry.depth;
    const int32_t* angle = tunnel_state.tunnel_geometry.angle;
    const uint8_t* amplitude_a = tunnel_state.wave_table_a + p.wobble_amplitude;
    const uint8_t* amplitude_b = tunnel_state.wave_table_b + p.wobble_amplitude;
    const uint8_t* depth_fold_b = tunnel_state.wave_table_b + (tunnel_wave_rows + p.depth_fold) * 256;
    const uint8_t* angle_fold_a = tunnel_state.wave_table_a + (tunnel_wave_rows + p.angle_fold) * 256;
    const uint8_t* angle_fold_b = tunnel_state.wave_table_b + (tunnel_wave_rows + p.angle_fold) * 256;
    const uint8_t* texture = tunnel_state.tunnel_texture;
    const uint32_t phase = static_cast<uint32_t>(p.wobble_phase);
    const uint32_t scroll = p.texture_scroll;

    for (int i = 0; i < frame_pixels; ++i) {
        int32_t q = depth[i];
        if (q < 0)
            continue;  // the 11 centre pixels keep what the frame held
        int32_t a = angle[i];
        // AND 511 on the two's-complement sum: negative angles wrap.
        uint32_t wave_row = (static_cast<uint32_t>(a) + phase) & 511;
        uint32_t v = 0, u = 0;
        if constexpr (variant == 1) {
            v = static_cast<uint32_t>(q + signed_byte(amplitude_a[wave_row * 256])) & 255;
            u = static_cast<uint32_t>(a) & 255;
        } else if constexpr (variant == 2) {
            v = depth_fold_b[static_cast<uint32_t>(q + signed_byte(amplitude_b[wave_row * 256])) & 255];
            u = static_cast<uint32_t>(a) & 255;
        } else if constexpr (variant == 3) {
            v = static_cast<uint32_t>(q + signed_byte(amplitude_a[wave_row * 256])) & 255;
            u = angle_fold_a[static_cast<uint32_t>(a) & 255];
        } else {
            v = angle_fold_b[static_cast<uint32_t>(a) & 255];
            u = depth_fold_b[static_cast<uint32_t>(q + signed_byte(amplitude_b[wave_row * 256])) & 255];
        }
        // The scroll is added to the combined index: a carry out of the
        // column byte moves the row (intended).
        frame[i] = texture[(v * 256 + u + scroll) & 0xFFFF];
    }
}

// The phases' swings: trunc(base - 50 cos(t K)) and trunc(base - 50 sin(t K)).
uint8_t swing_cos(double base, int32_t t)
{
    return static_cast<uint8_t>(static_cast<int32_t>(base - 50 * std::cos(t * phase_wave_k)));
}

uint8_t swing_sin(double base, int32_t t)
{
    return static_cast<uint8_t>(static_cast<int32_t>(base - 50 * std::sin(t * phase_wave_k)));
}

// trunc(height x cos(t K)), the phases' turn of the wobble.
int32_t turn(double height, int32_t t)
{
    return static_cast<int32_t>(height * std::cos(t * phase_wave_k));
}

// 32-bit wrap-around of the phase, which grows for as long as the scene runs.
void add_to_phase(int32_t amount)
{
    tunnel_state.parameters.wobble_phase =
        static_cast<int32_t>(static_cast<uint32_t>(tunnel_state.parameters.wobble_phase) + static_cast<uint32_t>(amount));
}

// 0xFEFF lowers both bytes of the scroll by one, 0x0101 raises both.
constexpr uint16_t scroll_down = 65279;
constexpr uint16_t scroll_up = 257;

struct TunnelPhase {
    int32_t variant;
    uint8_t ending_cue;
    bool flash_before;
    uint32_t step_interval;  // a step is made when more than this many ms passed
};

constexpr TunnelPhase tunnel_phases[6] = {
    {1, 9, false, 14}, {1, 10, false, 14}, {2, 11, true, 14},
    {3, 12, true, 14}, {4, 13, true, 14},  {1, 14, false, 20},
};

}  // namespace

bool build_tunnel_tables()
{
    free_tables();
    tunnel_state.tunnel_geometry.distance = static_cast<int32_t*>(std::malloc(frame_pixels * sizeof(int32_t)));
    tunnel_state.tunnel_geometry.distance_plus_7 = static_cast<int32_t*>(std::malloc(frame_pixels * sizeof(int32_t)));
    tunnel_state.tunnel_geometry.angle = static_cast<int32_t*>(std::malloc(frame_pixels * sizeof(int32_t)));
    tunnel_state.tunnel_geometry.depth = static_cast<int32_t*>(std::malloc(frame_pixels * sizeof(int32_t)));
    tunnel_state.wave_table_a = static_cast<uint8_t*>(std::malloc(tunnel_table_rows * 256));
    tunnel_state.wave_table_b = static_cast<uint8_t*>(std::malloc(tunnel_table_rows * 256));
    if (!tunnel_state.tunnel_geometry.distance || !tunnel_state.tunnel_geometry.distance_plus_7 || !tunnel_state.tunnel_geometry.angle ||
        !tunnel_state.tunnel_geometry.depth ||
        !tunnel_state.wave_table_a || !tunnel_state.wave_table_b) {
        free_tables();
        return false;
    }
    fill_geometry();
    fill_wave_tables();
    return true;
}

bool load_tunnel()
{
    release_tunnel();
    tunnel_state.tunnel_palette_picture = load_scene_picture(tunnel_palette_asset);
    if (!tunnel_state.tunnel_palette_picture) {
        release_tunnel();
        return false;
    }
    tunnel_state.tunnel_texture_picture = load_scene_picture(tunnel_texture_asset);
    if (!tunnel_state.tunnel_texture_picture) {
        release_tunnel();
        return false;
    }
    tunnel_state.tunnel_texture = tunnel_state.tunnel_texture_picture->pixels;
    if (!build_tunnel_tables()) {
        note_out_of_memory("the tunnel's tables");
        release_tunnel();
        return false;
    }
    return true;
}

void render_tunnel(int32_t variant, uint8_t* frame)
{
    assert(tunnel_state.tunnel_geometry.distance && tunnel_state.wave_table_a && tunnel_state.wave_table_b && tunnel_state.tunnel_texture);
    switch (variant) {
    case 1:
        render_variant<1>(frame);
        break;
    case 2:
        render_variant<2>(frame);
        break;
    case 3:
        render_variant<3>(frame);
        break;
    case 4:
        render_variant<4>(frame);
        break;
    default:
        break;
    }
}

void step_tunnel(int32_t phase, uint16_t m)
{
    TunnelParameters& p = tunnel_state.parameters;
    switch (phase) {
    case 0:
        // m units of 0xFEFF, modulo 2^16.
        p.texture_scroll = static_cast<uint16_t>(p.texture_scroll + static_cast<uint32_t>(m) * scroll_down);
        break;
    case 1:
        add_to_phase(turn(15, p.t2));
        p.wobble_amplitude = swing_cos(50, p.t1);
        p.texture_scroll = static_cast<uint16_t>(p.texture_scroll + scroll_down);
        p.t1 += 4;
        p.t2 += 2;
        break;
    case 2:
        add_to_phase(turn(5, p.t1));
        p.wobble_amplitude = swing_cos(50, p.t2);
        p.depth_fold = swing_sin(50, p.t1);
        p.texture_scroll = static_cast<uint16_t>(p.texture_scroll + scroll_down);
        p.t1 += 4;
        p.t2 += 3;
        break;
    case 3:
        add_to_phase(turn(5, p.t1));
        p.wobble_amplitude = swing_cos(50, p.t2);
        p.angle_fold = swing_sin(50, p.t1);
        p.texture_scroll = static_cast<uint16_t>(p.texture_scroll + scroll_up);
        p.t1 += 4;
        p.t2 += 3;
        break;
    case 4:
        add_to_phase(3);
        p.wobble_amplitude = swing_cos(50, p.t2);
        p.depth_fold = swing_sin(200, p.t1);
        p.angle_fold = p.depth_fold;
        p.texture_scroll = static_cast<uint16_t>(p.texture_scroll + scroll_up);
        p.t1 += 4;
        p.t2 += 2;
        break;
    case 5:
        add_to_phase(turn(15, p.t2));
        p.wobble_amplitude = swing_cos(50, p.t1);
        p.texture_scroll = static_cast<uint16_t>(p.texture_scroll + scroll_down);
        p.t1 += 2;
        p.t2 += 1;
        break;
    default:
        break;
    }
}

void flash_white()
{
    for (uint32_t& entry : color_table)
        entry = 0x00FCFCFC;
    present_frame(work_frame, true_color_frame);
    present_frame(work_frame, true_color_frame);
    set_palette(tunnel_state.tunnel_palette_picture->palette);
}

void release_tunnel()
{
    release_scene_picture(&tunnel_state.tunnel_palette_picture);
    release_scene_picture(&tunnel_state.tunnel_texture_picture);
    tunnel_state.tunnel_texture = nullptr;
    free_tables();
}

namespace {

// The scene's part of a checkpoint: its parameters and where its phases
// stand. The pictures and tables are loaded and built again.
void save_tunnel(StateWriter& writer)
{
    const TunnelState& s = tunnel_state;
    state_put_value(writer, s.parameters);
    state_put_value(writer, s.phase);
    state_put_value(writer, s.phase_started);
    state_put_value(writer, s.last);
    state_put_value(writer, s.m);
    state_put_value(writer, s.ending);
}

bool restore_tunnel(StateReader& reader)
{
    TunnelState& s = tunnel_state;
    state_get_value(reader, s.parameters);
    state_get_value(reader, s.phase);
    state_get_value(reader, s.phase_started);
    state_get_value(reader, s.last);
    state_get_value(reader, s.m);
    state_get_value(reader, s.ending);
    return !reader.failed && s.phase >= 0 && s.phase < 6;
}

}  // namespace

const SceneState tunnel_scene_state = {save_tunnel, restore_tunnel};

bool run_tunnel()
{
    if (!load_tunnel())
        return false;
    TunnelState& s = tunnel_state;
    if (!resume_scene()) {
        set_palette(s.tunnel_palette_picture->palette);
        music_sync = 0;
        s.parameters = {};
        s.last = tick_count();
        s.m = 11;  // phase 0's scroll factor
        s.ending = 0;
        s.phase = 0;
        s.phase_started = false;
    }

    for (; s.phase < 6; ++s.phase) {
        const TunnelPhase& rules = tunnel_phases[s.phase];
        note_scene_waits_for(rules.ending_cue, s.phase == 0 ? 0 : tunnel_phases[s.phase - 1].ending_cue);
        if (!s.phase_started) {
            // The flashes are shown even when a stop has ended an earlier
            // phase and this one returns at once (intended).
            if (rules.flash_before)
                flash_white();
            if (s.phase == 1) {
                s.parameters.t1 = 0;
                s.parameters.t2 = 0;
            }
            s.phase_started = true;
        }
        while (!stop_requested) {
            scene_pass_point();
            if (tick_count() - s.last > rules.step_interval) {
                step_tunnel(s.phase, s.m);
                s.last = tick_count();
            }
            render_tunnel(rules.variant, work_frame);
            present_frame(work_frame, true_color_frame);
            // Tested after the presentation: the frame of the pass that
            // sees the cue is shown.
            uint8_t seen = music_sync.load();
            if (s.phase == 0)
                s.m = static_cast<uint16_t>(11 - seen);  // above 11 it scrolls back
            if (seen == rules.ending_cue) {
                s.ending = seen;
                break;
            }
        }
        s.phase_started = false;
    }
    s.phase = -1;
    release_tunnel();
    if (stop_requested)
        return false;
    note_scene_end("cue %d", s.ending);
    return true;
}
