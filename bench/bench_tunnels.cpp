// One frame of drawing of each of the tunnel scenes, without presentation:
// the tunnel's four variants, the lit rotozoom, and the glyph tunnel's
// rotozoom, stretch and two glyphs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "scenes/glyph_tunnel.h"
#include "scenes/rotating_texture.h"
#include "scenes/tunnel.h"

namespace {

// The seed is fixed, so each call returns the same sequence and runs stay comparable; a shorter
// request is a prefix of a longer one. Bits 16 to 23 are taken because the low bits of such a
// generator repeat after short periods.
std::vector<uint8_t> noisy_bytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

// The state's argument picks the variant. The tables are built ahead of the loop, so their cost
// stays out of the timing.
void BM_render_tunnel(benchmark::State& state)
{
    if (!build_tunnel_tables()) {
        state.SkipWithError("no memory for the tables");
        return;
    }
    std::vector<uint8_t> texture = noisy_bytes(65536);
    std::vector<uint8_t> frame(64000, 0);
    // The shared state holds a bare pointer into this local vector, good only until the function
    // returns.
    tunnel_state.tunnel_texture = texture.data();
    // The library may call this function several times; clearing the parameters starts each run at
    // the same phase and scroll.
    tunnel_state.parameters = {};
    tunnel_state.parameters.wobble_amplitude = 60;
    tunnel_state.parameters.depth_fold = 180;
    tunnel_state.parameters.angle_fold = 200;
    const int32_t variant = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        tunnel_state.parameters.wobble_phase += 7;
        // Adding 65279 modulo 65536 steps back by 257: 1000 becomes 743.
        tunnel_state.parameters.texture_scroll = static_cast<uint16_t>(tunnel_state.parameters.texture_scroll + 65279);
        render_tunnel(variant, frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    release_tunnel();
}
// Both ends are included: variants 1, 2, 3 and 4.
BENCHMARK(BM_render_tunnel)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_rotozoom_and_shade(benchmark::State& state)
{
    if (!build_light_table()) {
        state.SkipWithError("no memory for the light table");
        return;
    }
    std::vector<uint8_t> texture = noisy_bytes(65536);
    std::vector<uint8_t> height(64000, 0), frame(64000, 0);
    // Kept across iterations, so the animation moves on instead of repeating one frame.
    RotatingTextureCounters counters;
    for (auto _ : state) {
        RotatingTextureFrame f = next_rotating_texture_frame(&counters, 1);
        draw_rotozoom(f.step_x, f.step_y, 1, texture.data(), height.data());
        // The light offsets count from the middle of the 320x200 frame, so 0, 0 becomes 160, 100.
        shade_height_frame(f.light_dx + 160, f.light_dy + 100, height.data(), frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    release_rotating_texture();
}
BENCHMARK(BM_rotozoom_and_shade)->Unit(benchmark::kMicrosecond);

void BM_glyph_tunnel_frame(benchmark::State& state)
{
    // Glyph rows are 150 bytes apart; row 149 starts at 22350, the last of the 22500 bytes' 150
    // rows.
    for (int j = 0; j < 200; ++j)
        glyph_tunnel_state.glyph_row_offsets[j] = static_cast<uint16_t>(150 * j);
    std::vector<uint8_t> texture = noisy_bytes(65536);
    std::vector<uint8_t> glyph = noisy_bytes(22500);
    for (uint8_t& g : glyph)
        g = g < 100 ? 0 : 1;  // about 40 per cent shape
    std::vector<uint8_t> buffer(65536, 0), frame(64000, 0);
    int32_t k = 0;
    for (auto _ : state) {
        rotozoom_texture(700, -300, 0x10001, texture.data(), buffer.data());
        stretch_to_frame(buffer.data(), frame.data());
        // The sizes the scene passes, cycling: the first shrinks, the second grows.
        draw_zoomed_glyph(glyph.data(), (32 - k) * 8, 5, frame.data());
        // As k goes from 0 to 31 this size grows from 1 to 249 while the other falls from 256 to
        // 8; the added 1 keeps it above zero.
        draw_zoomed_glyph(glyph.data(), k * 8 + 1, 6, frame.data());
        k = (k + 1) & 31;
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_glyph_tunnel_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
