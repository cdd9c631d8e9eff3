// The object renderer: a whole frame of the show's object at points along
// its camera track, the dissolve that hands a frame over, and each triangle
// filler on typical and large triangles.
//
// The show's object is read from the default asset pack: the folder named
// by BROVANEL_BENCH_DATA, or the pack beside this program (build/pack).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/failure.h"
#include "core/state.h"
#include "render3d/buckets.h"
#include "render3d/fillers.h"
#include "scenes/object_scene.h"

namespace {

std::string pack_folder()
{
    if (const char* folder = std::getenv("BROVANEL_BENCH_DATA"))
        return folder;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "pack";
    std::string exe(path, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/')) + "/pack";
}

// Loads the show's object once; the reason when it cannot.
const char* load_show_object()
{
    static bool tried = false, loaded = false;
    static std::string reason;
    if (!tried) {
        tried = true;
        set_data_folder(pack_folder());
        loaded = setup_object_scene("Vorn.GIF", "Vorn.Y3D");
        if (!loaded)
            reason = std::string(load_failure()) + " (build the pack, or set BROVANEL_BENCH_DATA)";
    }
    return loaded ? nullptr : reason.c_str();
}

// One frame as the scene renders it: the depth buffer cleared, then the
// whole pipeline into the object frame.
void BM_render_object_frame(benchmark::State& state)
{
    if (const char* reason = load_show_object()) {
        state.SkipWithError(reason);
        return;
    }
    const uint16_t time = static_cast<uint16_t>(state.range(0));
    for (auto _ : state) {
        std::memset(depth_buffer, 0, 64000 * sizeof(int32_t));
        render_object_frame(*object_state.scene_object, time, object_state.object_frame);
        benchmark::DoNotOptimize(object_state.object_frame);
    }
}
BENCHMARK(BM_render_object_frame)->Arg(0)->Arg(420)->Arg(840)->Arg(1260)->Arg(1680)->Arg(2100);

// The hand-over in the dissolve mode: one pseudo-random draw per pixel.
void BM_dissolve_frame(benchmark::State& state)
{
    std::vector<uint8_t> from(64000, 7), to(64000, 0);
    for (auto _ : state) {
        dissolve_frame(to.data(), from.data());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_dissolve_frame);

struct Triangle {
    FillerVertex v[3];
};

// Triangles of about `size` pixels across, inside the frame, from a fixed
// seed; a tenth of them cross the clipping rectangle.
std::vector<Triangle> triangles(int size, int count)
{
    std::vector<Triangle> out;
    uint32_t seed = 2024;
    auto next = [&seed](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    for (int i = 0; i < count; ++i) {
        int cx = 10 + next(300), cy = 10 + next(180);
        Triangle t;
        for (FillerVertex& v : t.v) {
            v.x = cx + next(size) - size / 2;
            v.y = cy + next(size) - size / 2;
            v.u = next(256) << 16;
            v.v = next(256) << 16;
            v.depth = 1000 + next(10000);
        }
        out.push_back(t);
    }
    return out;
}

template <bool Depth>
void fill_benchmark(benchmark::State& state)
{
    clip_bounds = ClipBounds{5, 315, 5, 195};
    filler_pitch = 320;
    for (int y = 0; y < 200; ++y)
        filler_row_offsets[y] = 320 * y;
    std::vector<uint8_t> texture(65536), frame(64000);
    for (int i = 0; i < 65536; ++i)
        texture[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::vector<int32_t> depths(64000, 0);
    const std::vector<Triangle> set = triangles(static_cast<int>(state.range(0)), 256);
    for (auto _ : state) {
        if (Depth)
            std::memset(depths.data(), 0, depths.size() * sizeof(int32_t));
        for (const Triangle& t : set) {
            std::memcpy(filler_vertices, t.v, sizeof t.v);
            if (Depth)
                fill_textured_depth(texture.data(), frame.data(), depths.data());
            else
                fill_textured(texture.data(), frame.data());
        }
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(set.size()));
}

void BM_fill_textured(benchmark::State& state)
{
    fill_benchmark<false>(state);
}
void BM_fill_textured_depth(benchmark::State& state)
{
    fill_benchmark<true>(state);
}
// Typical faces of the show's object are 10 to 30 pixels across; 150 is a
// face filling much of the frame.
BENCHMARK(BM_fill_textured)->Arg(12)->Arg(30)->Arg(150);
BENCHMARK(BM_fill_textured_depth)->Arg(12)->Arg(30)->Arg(150);

}  // namespace
