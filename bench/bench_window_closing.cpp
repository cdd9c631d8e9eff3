// The last two scenes' per-frame work: one window-scene step (relax, the
// drops, the four whole-frame passes) and one closing frame (wave field,
// three ripple stamps, text overlay, displaced and lit render), both without
// presentation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/state.h"
#include "scenes/closing_scroller.h"
#include "scenes/window_scene.h"

namespace {

std::vector<uint8_t> noise(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

void BM_window_scene_step(benchmark::State& state)
{
    reset_shared_state();
    if (!allocate_window_buffers()) {
        state.SkipWithError("allocation failed");
        return;
    }
    std::vector<uint8_t> scenery = noise(scenery_texture_size, 1);
    std::memcpy(window_state.scenery_texture, scenery.data(), scenery.size());
    // A window frame around a transparent pane, as the show's picture has.
    std::vector<uint8_t> window(64000, 255);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 320; ++x)
            if (y < 20 || y >= 180 || x < 30 || x >= 290 || x == 160)
                window[y * 320 + x] = static_cast<uint8_t>(x ^ y);
    Picture picture;
    picture.pixel_count = 64000;
    picture.width = 320;
    picture.height = 200;
    picture.pixels = window.data();
    window_state.window_picture = &picture;
    seed_drops();
    build_warp_table(window_state.warp_table, 30);
    window_state.scenery_offset = 80;
    window_state.scenery_step = 2;
    window_state.active_drops = 50;
    // Warm up into the steady state of 760..798 drops and a filled map.
    for (int32_t i = 0; i < 400; ++i)
        window_scene_step();
    for (auto _ : state) {
        window_scene_step();
        benchmark::DoNotOptimize(window_state.window_frame);
    }
    window_state.window_picture = nullptr;
    free_window_scene();
}
BENCHMARK(BM_window_scene_step)->Unit(benchmark::kMicrosecond);

void BM_closing_frame(benchmark::State& state)
{
    reset_shared_state();
    reset_closing_animation();
    std::vector<uint8_t> picture = noise(65536, 2);
    std::vector<uint8_t> palette = noise(768, 3);
    for (uint8_t& c : palette)
        c &= 63;
    std::vector<uint8_t> text = noise(256 * 400, 4);
    for (uint8_t& t : text)
        t = t < 128 ? 0 : t;  // half transparent
    place_ripples();
    prepare_closing_scene(picture.data(), palette.data(), text.data(), 400);
    // Into the part of the scroll where the band covers the whole picture,
    // with all three ripples alive.
    for (int32_t i = 0; i < 1200; ++i)
        advance_closing_animation();
    std::vector<uint8_t> frame(64000);
    for (auto _ : state) {
        step_closing_scroller(frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
    closing_state.closing_work = nullptr;
    closing_state.scroll_pixels = nullptr;
}
BENCHMARK(BM_closing_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
