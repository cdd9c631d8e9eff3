// The two 640x480 scenes frame by frame: one frame of the logo reveal (the
// threshold copy and its presentation) and one gallery step (background,
// rise, melt, two photos added, presentation), at both display sizes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/display.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/state.h"
#include "data/gif.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "scenes/gallery.h"

namespace {

std::vector<uint8_t> noise(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return out;
}

// A headless display of the given size on a virtual clock, and a colour
// table with every entry distinct.
void open_bench_display(int width, int height)
{
    reset_shared_state();
    reset_display_state();
    clock_use_virtual(60);
    platform_use_display_backend(headless_display_backend());
    screen_width = width;
    screen_height = height;
    open_display(width, height, "bench");
    for (int i = 0; i < 256; ++i)
        color_table[i] = static_cast<uint32_t>(i * 0x010203) & 0xFCFCFC;
}

void BM_title_reveal_frame(benchmark::State& state)
{
    open_bench_display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<uint8_t> logo = noise(640 * 480, 1);
    std::vector<uint8_t> threshold = noise(640 * 480, 2);
    std::vector<uint8_t> reveal(640 * 480, 0);
    std::vector<uint32_t> true_color(640 * 480, 0);
    int32_t level = 255;
    for (auto _ : state) {
        copy_below_threshold(reveal.data(), logo.data(), threshold.data(), level);
        present_hires_frame(reveal.data(), true_color.data());
        // The level falls as in the reveal, about 3 per frame, and starts over.
        level = level < 0 ? 255 : level - 3;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_title_reveal_frame)->Args({640, 480})->Args({320, 200})->Unit(benchmark::kMicrosecond);

// The gallery's state with photo 1 rising and photo 0 melting.
struct GalleryBenchState {
    std::vector<uint8_t> background_pixels = noise(2855 * 480, 3);
    std::vector<uint8_t> photo_pixels = noise(64000, 4);
    Picture background;
    Picture photo;
    std::vector<uint8_t> frame = std::vector<uint8_t>(640 * 480, 0);
    std::vector<uint8_t> target = photo_pixels;
    std::vector<uint8_t> current = std::vector<uint8_t>(64000, 0);
    std::vector<uint8_t> front = noise(64000, 5);
    std::vector<uint8_t> back = front;

    GalleryBenchState()
    {
        background = {2855 * 480, 480, 2855, background_pixels.data(), nullptr};
        photo = {64000, 200, 320, photo_pixels.data(), nullptr};
        gallery_state.background_picture = &background;
        const int places[2][2] = {{0, 0}, {320, 250}};
        for (int i = 0; i < 2; ++i)
            gallery_state.gallery_slots[i] = {places[i][0], places[i][1], &photo};
        gallery_state.gallery_frame = frame.data();
        gallery_state.photo_target = target.data();
        gallery_state.photo_current = current.data();
        gallery_state.melt_front = front.data();
        gallery_state.melt_back = back.data();
        gallery_state.current_slot = 1;
        gallery_state.previous_slot = 0;
        gallery_state.scroll_position = 0;
        music_sync.store(0);
    }
    ~GalleryBenchState()
    {
        // The pictures and buffers were ours.
        gallery_state = GalleryState();
    }
};

void BM_gallery_step(benchmark::State& state)
{
    open_bench_display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    GalleryBenchState gallery;
    std::vector<uint32_t> true_color(640 * 480, 0);
    for (auto _ : state) {
        demo_clock = (demo_clock + 2) % 4000;  // about one step's worth of scrolling
        step_gallery();
        present_hires_frame(gallery_state.gallery_frame, true_color.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_gallery_step)->Args({640, 480})->Args({320, 200})->Unit(benchmark::kMicrosecond);

}  // namespace
