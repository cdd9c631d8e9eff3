// The decoders on pictures of the show's sizes, beside giflib's DGifSlurp on
// the same bytes: load_gif of a 2855x480 and a 256x256 256-colour picture,
// load_pcx of a 320x200 one. Each load opens the archive, looks the entry
// up and decodes, as the scenes do.
#include <gif_lib.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "data/gif.h"
#include "data/pcx.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"

namespace {

// Picture content like the show's photos and textures: smooth gradients
// with noise, so that the LZW strings are of realistic length.
std::vector<uint8_t> photo_like(int width, int height, uint32_t seed)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            int value = (x * 3 / 5 + y / 2) + static_cast<int>((seed >> 16) % 5);
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value & 0xFF);
        }
    }
    return pixels;
}

std::vector<uint8_t> gray_palette()
{
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; ++i)
        rgb[static_cast<size_t>(i)] = static_cast<uint8_t>(i / 3);
    return rgb;
}

std::vector<uint8_t> gif_bytes(int width, int height)
{
    std::vector<uint8_t> out;
    std::string error;
    std::vector<uint8_t> pixels = photo_like(width, height, 7);
    if (!encode_gif(width, height, pixels.data(), gray_palette().data(), 256, &out, &error))
        std::fprintf(stderr, "bench: %s\n", error.c_str());
    return out;
}

// The bench archive, written once into a scratch folder.
struct BenchPack {
    std::string folder;
    std::vector<uint8_t> wide_gif;
    std::vector<uint8_t> square_gif;

    BenchPack()
    {
        wide_gif = gif_bytes(2855, 480);
        square_gif = gif_bytes(256, 256);
        std::vector<uint8_t> pcx_pixels = photo_like(320, 200, 9);
        std::vector<ArchiveMember> members = {
            {"wide.gif", wide_gif},
            {"square.gif", square_gif},
            {"kolmvara.pcx", encode_pcx(320, 200, pcx_pixels.data(), gray_palette().data())},
        };
        char pattern[] = "/tmp/brovanel-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : ".";
        std::string error;
        if (!write_archive(folder + "/BROVANEL.DAT", members, &error))
            std::fprintf(stderr, "bench: %s\n", error.c_str());
    }
    ~BenchPack()
    {
        std::error_code ignored;
        if (folder != ".")
            std::filesystem::remove_all(folder, ignored);
    }
};

BenchPack& pack()
{
    static BenchPack instance;
    set_data_folder(instance.folder);
    return instance;
}

void load_gif_entry(benchmark::State& state, const char* name, size_t bytes)
{
    pack();
    for (auto _ : state) {
        Picture* picture = load_gif(name, decoder_limit());
        if (!picture) {
            state.SkipWithError("load_gif failed");
            return;
        }
        benchmark::DoNotOptimize(picture->pixels[picture->pixel_count - 1]);
        delete_picture(picture);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

struct MemorySource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

int read_memory(GifFileType* file, GifByteType* into, int length)
{
    auto* source = static_cast<MemorySource*>(file->UserData);
    size_t n = std::min(static_cast<size_t>(length), source->bytes->size() - source->at);
    std::memcpy(into, source->bytes->data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

void giflib_slurp(benchmark::State& state, const std::vector<uint8_t>& bytes, size_t pixel_bytes)
{
    for (auto _ : state) {
        MemorySource source{&bytes, 0};
        int error = 0;
        GifFileType* file = DGifOpen(&source, read_memory, &error);
        if (!file || DGifSlurp(file) != GIF_OK) {
            state.SkipWithError("DGifSlurp failed");
            return;
        }
        benchmark::DoNotOptimize(file->SavedImages[0].RasterBits[0]);
        DGifCloseFile(file, &error);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(pixel_bytes));
}

void BM_load_gif_2855x480(benchmark::State& state)
{
    load_gif_entry(state, "wide.gif", 2855 * 480);
}
BENCHMARK(BM_load_gif_2855x480)->Unit(benchmark::kMillisecond);

void BM_giflib_DGifSlurp_2855x480(benchmark::State& state)
{
    giflib_slurp(state, pack().wide_gif, 2855 * 480);
}
BENCHMARK(BM_giflib_DGifSlurp_2855x480)->Unit(benchmark::kMillisecond);

void BM_load_gif_256x256(benchmark::State& state)
{
    load_gif_entry(state, "square.gif", 256 * 256);
}
BENCHMARK(BM_load_gif_256x256)->Unit(benchmark::kMicrosecond);

void BM_giflib_DGifSlurp_256x256(benchmark::State& state)
{
    giflib_slurp(state, pack().square_gif, 256 * 256);
}
BENCHMARK(BM_giflib_DGifSlurp_256x256)->Unit(benchmark::kMicrosecond);

void BM_load_pcx_320x200(benchmark::State& state)
{
    pack();
    for (auto _ : state) {
        PcxPicture* picture = load_pcx("kolmvara.pcx", decoder_limit());
        if (!picture) {
            state.SkipWithError("load_pcx failed");
            return;
        }
        benchmark::DoNotOptimize(picture->pixels[63999]);
        delete_pcx_picture(picture);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_load_pcx_320x200)->Unit(benchmark::kMicrosecond);

}  // namespace

// A directory of 65535 distinct names, the most a count holds: the
// duplicate check must stay linear (brovanel-dat's open does the same
// check on what it reads).
void BM_encode_archive_65535_names(benchmark::State& state)
{
    std::vector<ArchiveMember> members(65535);
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].name = std::to_string(i);
        members[i].name.insert(0, 1, 'e');
    }
    std::vector<uint8_t> bytes;
    std::string error;
    for (auto _ : state) {
        if (!encode_archive(members, &bytes, &error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_encode_archive_65535_names)->Unit(benchmark::kMillisecond);

// An entry looked up as every loader does (open the archive, find the
// entry, close) in a directory of 65535 entries where it comes last: the
// show reads each of its entries twice (the data check, the scene), so an
// archive like this costs 160 of these. The first look-up sorts the
// directory; later ones read its bytes and search the sorted names.
namespace {

// The archive of 65535 entries, written once into a scratch folder.
struct FullDirectory {
    std::string folder;
    FullDirectory()
    {
        std::vector<ArchiveMember> members(65535);
        for (size_t i = 0; i < members.size(); ++i) {
            members[i].name = std::to_string(i);
            members[i].name.insert(0, 1, 'e');
        }
        members.back().data = {1, 2, 3};
        char pattern[] = "/tmp/brovanel-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : ".";
        std::string error;
        if (!write_archive(folder + "/BROVANEL.DAT", members, &error))
            std::fprintf(stderr, "bench: %s\n", error.c_str());
    }
    ~FullDirectory()
    {
        std::error_code ignored;
        if (folder != ".")
            std::filesystem::remove_all(folder, ignored);
    }
};

}  // namespace

void BM_open_asset_last_of_65535(benchmark::State& state)
{
    static FullDirectory archive;
    set_data_folder(archive.folder);
    for (auto _ : state) {
        AssetReader reader;
        if (!open_asset("e65534", &reader))
            state.SkipWithError("not found");
        close_asset(&reader);
    }
}
BENCHMARK(BM_open_asset_last_of_65535)->Unit(benchmark::kMicrosecond);
