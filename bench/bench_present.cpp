// Presentation against its peers on the same work: SDL's palette expansion
// and pixel conversion, and memcpy of the same bytes (the bandwidth limit).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/present.h"
#include "core/row_convert.h"
#include "core/state.h"

namespace {

// Each call starts from the same seed, so every benchmark that asks for one size gets identical
// bytes and the timings compare like with like. The noise scatters the table look-ups instead of
// favouring a few entries.
std::vector<uint8_t> indexed_frame(int width, int height)
{
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height);
    uint32_t seed = 12345;
    for (uint8_t& p : frame) {
        seed = seed * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat after very short
        // periods; the lowest one merely alternates.
        p = static_cast<uint8_t>(seed >> 16);
    }
    return frame;
}

// The product lets the lower bytes carry into the higher ones, and the mask then clears the two
// low bits of each byte and all above bit 23. For i = 100 the product is 0x64C92C and the entry
// 0x64C82C.
void fill_color_table()
{
    for (int i = 0; i < 256; ++i)
        color_table[i] = static_cast<uint32_t>(i * 0x010203) & 0xFCFCFC;
}

// The expander is handed two pointers and no sizes, so the display size has to be in screen_width
// and screen_height before the loop starts.
void BM_present_frame_320_onto_640(benchmark::State& state)
{
    fill_color_table();
    screen_width = 640;
    screen_height = 480;
    std::vector<uint8_t> frame = indexed_frame(320, 200);
    std::vector<uint32_t> out(640 * 480);
    for (auto _ : state) {
        expand_frame(frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The rate counts 640x400 output pixels, the 320x200 frame doubled both ways, and not the full
    // 480 rows of the buffer.
    state.SetBytesProcessed(state.iterations() * 640 * 400 * 4);
}
BENCHMARK(BM_present_frame_320_onto_640);

void BM_present_hires_frame_640_onto_320(benchmark::State& state)
{
    fill_color_table();
    screen_width = 320;
    screen_height = 200;
    std::vector<uint8_t> frame = indexed_frame(640, 480);
    std::vector<uint32_t> out(640 * 480);
    for (auto _ : state) {
        expand_hires_frame(frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes are counted on the output side: 320 * 200 * 4 = 256000 per frame, although the source
    // holds 307200 indices.
    state.SetBytesProcessed(state.iterations() * 320 * 200 * 4);
    // The screen size is shared state that outlives this function, so the 640x480 setting is put
    // back.
    screen_width = 640;
    screen_height = 480;
}
BENCHMARK(BM_present_hires_frame_640_onto_320);

void BM_present_hires_frame_640_onto_640(benchmark::State& state)
{
    fill_color_table();
    screen_width = 640;
    screen_height = 480;
    std::vector<uint8_t> frame = indexed_frame(640, 480);
    std::vector<uint32_t> out(640 * 480);
    for (auto _ : state) {
        expand_hires_frame(frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_present_hires_frame_640_onto_640);

// SDL's peer of the colour-table expansion: an 8-bit paletted surface blitted
// onto a 32-bit one, 640x480.
void BM_peer_sdl_palette_blit_640x480(benchmark::State& state)
{
    std::vector<uint8_t> frame = indexed_frame(640, 480);
    // The surface borrows the vector's pixels without copying them, at a pitch of 640 bytes, so
    // the vector must outlive it.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), 640, 480, 8, 640,
                                                             SDL_PIXELFORMAT_INDEX8);
    SDL_Color colors[256];
    // Green and blue wrap modulo 256: entry 200 becomes 200, 144, 88. Red alone keeps all entries
    // distinct.
    for (int i = 0; i < 256; ++i)
        colors[i] = {static_cast<Uint8>(i), static_cast<Uint8>(i * 2), static_cast<Uint8>(i * 3), 255};
    SDL_SetPaletteColors(source->format->palette, colors, 0, 256);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_ARGB8888);
    for (auto _ : state) {
        SDL_BlitSurface(source, nullptr, target, nullptr);
        benchmark::DoNotOptimize(target->pixels);
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
    // Freeing this surface leaves the borrowed pixels alone; the vector releases them on return.
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
}
BENCHMARK(BM_peer_sdl_palette_blit_640x480);

// Same input, sizes and call as BM_present_hires_frame_640_onto_640, so the two results should
// differ by measuring noise only.
void BM_expand_640x480_straight(benchmark::State& state)
{
    fill_color_table();
    screen_width = 640;
    screen_height = 480;
    std::vector<uint8_t> frame = indexed_frame(640, 480);
    std::vector<uint32_t> out(640 * 480);
    for (auto _ : state) {
        expand_hires_frame(frame.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_expand_640x480_straight);

std::vector<uint32_t> true_color_source()
{
    std::vector<uint32_t> pixels(640 * 480);
    uint32_t seed = 99;
    for (uint32_t& p : pixels) {
        seed = seed * 1103515245u + 12345u;
        // The mask leaves the top byte zero, giving 0x00RRGGBB pixels.
        p = seed & 0xFFFFFF;
    }
    return pixels;
}

// The target is sized for the widest format, 4 bytes per pixel, and narrower ones use just the
// front of it.
void run_converter(benchmark::State& state, RowConverter converter, int bytes_per_pixel)
{
    std::vector<uint32_t> source = true_color_source();
    std::vector<uint8_t> target(640 * 480 * 4);
    for (auto _ : state) {
        // Source offsets count pixels and target offsets count bytes. Row 1 starts at source pixel
        // 640, and at target byte 2560, 1920 or 1280 for 4, 3 or 2 bytes per pixel.
        for (int r = 0; r < 480; ++r)
            converter(source.data() + r * 640, target.data() + r * 640 * bytes_per_pixel, 640);
        benchmark::DoNotOptimize(target.data());
    }
    // The 4 source bytes per pixel are counted whatever the target format, so equal rates mean
    // equal time per pixel.
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}

// The last argument must match what the converter writes per pixel, or the rows would overlap or
// leave gaps.
void BM_copy_row_32(benchmark::State& s) { run_converter(s, copy_row_32, 4); }
void BM_convert_row_32_swapped(benchmark::State& s) { run_converter(s, convert_row_32_swapped, 4); }
void BM_convert_row_24(benchmark::State& s) { run_converter(s, convert_row_24, 3); }
void BM_convert_row_24_swapped(benchmark::State& s) { run_converter(s, convert_row_24_swapped, 3); }
void BM_convert_row_565(benchmark::State& s) { run_converter(s, convert_row_565, 2); }
void BM_convert_row_565_swapped(benchmark::State& s) { run_converter(s, convert_row_565_swapped, 2); }
BENCHMARK(BM_copy_row_32);
BENCHMARK(BM_convert_row_32_swapped);
BENCHMARK(BM_convert_row_24);
BENCHMARK(BM_convert_row_24_swapped);
BENCHMARK(BM_convert_row_565);
BENCHMARK(BM_convert_row_565_swapped);

// SDL gets the whole picture in one call, with tightly packed rows as in run_converter.
void run_sdl_convert(benchmark::State& state, Uint32 format, int bytes_per_pixel)
{
    std::vector<uint32_t> source = true_color_source();
    std::vector<uint8_t> target(640 * 480 * 4);
    for (auto _ : state) {
        SDL_ConvertPixels(640, 480, SDL_PIXELFORMAT_ARGB8888, source.data(), 640 * 4, format, target.data(),
                          640 * bytes_per_pixel);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}

void BM_peer_sdl_convert_to_rgb565(benchmark::State& s) { run_sdl_convert(s, SDL_PIXELFORMAT_RGB565, 2); }
// SDL's BGR24 stores blue at the lowest address, which is how 0xRRGGBB lies in little-endian
// memory once its top byte is dropped.
void BM_peer_sdl_convert_to_rgb24(benchmark::State& s) { run_sdl_convert(s, SDL_PIXELFORMAT_BGR24, 3); }
BENCHMARK(BM_peer_sdl_convert_to_rgb565);
BENCHMARK(BM_peer_sdl_convert_to_rgb24);

void BM_peer_memcpy_640x480x4(benchmark::State& state)
{
    std::vector<uint32_t> source = true_color_source();
    std::vector<uint8_t> target(640 * 480 * 4);
    for (auto _ : state) {
        // The target's size in bytes equals the source's, as each of its 640 * 480 elements takes
        // 4 bytes.
        std::memcpy(target.data(), source.data(), target.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 4);
}
BENCHMARK(BM_peer_memcpy_640x480x4);

}  // namespace
