#include "platform/png_file.h"

#include <libdeflate.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/output_file.h"

namespace {

// On the show's frames libdeflate's level 1 is about 1.7 times as fast as
// zlib's level 1 and its files are 10% smaller; level 7 with row filters
// takes half the time of libpng's defaults (zlib's level 6), for files
// within 1% of theirs (bench/README.md).
int level_of(PngCompression compression)
{
    return compression == PngCompression::fastest ? 1 : 7;
}

// One compressor per level and thread, kept for the thread's life: a
// capture's writers compress thousands of frames each.
libdeflate_compressor* compressor_for(int level)
{
    struct Compressors {
        libdeflate_compressor* by_level[13] = {};
        ~Compressors()
        {
            for (libdeflate_compressor* c : by_level)
                libdeflate_free_compressor(c);
        }
    };
    thread_local Compressors compressors;
    libdeflate_compressor*& c = compressors.by_level[level];
    if (!c)
        c = libdeflate_alloc_compressor(level);
    return c;
}

void put_u32(std::vector<uint8_t>* out, uint32_t v)
{
    uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                        static_cast<uint8_t>(v)};
    out->insert(out->end(), bytes, bytes + 4);
}

void set_u32(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

// Ends the chunk whose length field starts at `start`: its length, then
// the CRC of its type and data.
void close_chunk(std::vector<uint8_t>* png, size_t start)
{
    size_t data = png->size() - start - 8;
    set_u32(png->data() + start, static_cast<uint32_t>(data));
    put_u32(png, static_cast<uint32_t>(libdeflate_crc32(0, png->data() + start + 4, data + 4)));
}

size_t open_chunk(std::vector<uint8_t>* png, const char* type)
{
    size_t start = png->size();
    put_u32(png, 0);
    png->insert(png->end(), type, type + 4);
    return start;
}

int paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Row `row` filtered into out[0] (the filter type) and out[1..n]. With
// `choose`, the filter of the five whose bytes, taken as signed, sum to
// the least (the usual heuristic); otherwise none.
void filter_row(const uint8_t* row, const uint8_t* above, size_t n, int bpp, bool choose, uint8_t* out,
                uint8_t* trial)
{
    out[0] = 0;
    std::memcpy(out + 1, row, n);
    if (!choose)
        return;
    auto cost = [n](const uint8_t* bytes) {
        uint64_t sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += static_cast<uint64_t>(std::abs(static_cast<int8_t>(bytes[i])));
        return sum;
    };
    uint64_t best = cost(out + 1);
    for (int type = 1; type <= 4; ++type) {
        for (size_t i = 0; i < n; ++i) {
            int a = i >= static_cast<size_t>(bpp) ? row[i - bpp] : 0;
            int b = above ? above[i] : 0;
            int c = above && i >= static_cast<size_t>(bpp) ? above[i - bpp] : 0;
            int predicted = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : paeth(a, b, c);
            trial[i] = static_cast<uint8_t>(row[i] - predicted);
        }
        uint64_t c = cost(trial);
        if (c < best) {
            best = c;
            out[0] = static_cast<uint8_t>(type);
            std::memcpy(out + 1, trial, n);
        }
    }
}

}  // namespace

bool write_rgb_png_to(FILE* out, const uint8_t* rgb, int width, int height, PngCompression compression)
{
    std::vector<uint8_t> png;
    if (!encode_png({rgb, width, height}, compression, &png))
        return false;
    return std::fwrite(png.data(), 1, png.size(), out) == png.size();
}

bool write_rgb_png(const std::string& file, const uint8_t* rgb, int width, int height,
                   PngCompression compression, std::string* reason)
{
    std::vector<uint8_t> png;
    std::string why;
    bool written = encode_png({rgb, width, height}, compression, &png) && write_bytes_file(file, png, &why);
    if (!written && reason)
        *reason = why.empty() ? "the picture cannot be encoded" : why;
    return written;
}

bool encode_png(const PngPicture& picture, PngCompression compression, std::vector<uint8_t>* png)
{
    png->clear();
    if (picture.colours < 0 || picture.colours > 256 || picture.width <= 0 || picture.height <= 0 ||
        picture.width > (1 << 24) / 3 || picture.height > (1 << 24) || !picture.pixels ||
        (picture.colours > 0 && !picture.palette))
        return false;
    bool indexed = picture.colours > 0;
    int bpp = indexed ? 1 : 3;
    size_t row_bytes = static_cast<size_t>(picture.width) * bpp;
    size_t height = static_cast<size_t>(picture.height);
    // Row filters pay on true colour only: an index predicts nothing of
    // the one beside it.
    bool choose_filters = !indexed && compression == PngCompression::smallest;
    thread_local std::vector<uint8_t> filtered, trial;
    filtered.resize(height * (row_bytes + 1));
    trial.resize(row_bytes);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = picture.pixels + y * row_bytes;
        filter_row(row, y > 0 ? row - row_bytes : nullptr, row_bytes, bpp, choose_filters,
                   filtered.data() + y * (row_bytes + 1), trial.data());
    }
    libdeflate_compressor* deflater = compressor_for(level_of(compression));
    if (!deflater)
        return false;
    size_t bound = libdeflate_zlib_compress_bound(deflater, filtered.size());
    png->reserve(8 + 25 + (indexed ? 12 + 3 * 256 : 0) + 12 + bound + 12);

    static const uint8_t signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    png->insert(png->end(), signature, signature + 8);
    size_t chunk = open_chunk(png, "IHDR");
    put_u32(png, static_cast<uint32_t>(picture.width));
    put_u32(png, static_cast<uint32_t>(picture.height));
    // 8 bits, palette (3) or RGB (2); deflate, adaptive filters, no interlace.
    const uint8_t rest[5] = {8, static_cast<uint8_t>(indexed ? 3 : 2), 0, 0, 0};
    png->insert(png->end(), rest, rest + 5);
    close_chunk(png, chunk);
    if (indexed) {
        chunk = open_chunk(png, "PLTE");
        png->insert(png->end(), picture.palette, picture.palette + 3 * picture.colours);
        close_chunk(png, chunk);
    }
    chunk = open_chunk(png, "IDAT");
    size_t at = png->size();
    png->resize(at + bound);
    size_t packed = libdeflate_zlib_compress(deflater, filtered.data(), filtered.size(), png->data() + at, bound);
    if (packed == 0) {
        png->clear();
        return false;
    }
    png->resize(at + packed);
    close_chunk(png, chunk);
    chunk = open_chunk(png, "IEND");
    close_chunk(png, chunk);
    return true;
}

bool write_bytes_file(const std::string& file, const std::vector<uint8_t>& bytes, std::string* reason)
{
    return write_whole_file(file, bytes.data(), bytes.size(), reason);
}
