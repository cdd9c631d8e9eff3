// Loading a PCX picture from the archive: header, run-length encoded
// pixels, then the 12 marker and the 256-colour palette.
#include "data/pcx.h"

#include <cstdlib>
#include <cstring>

#include "core/palette.h"

namespace {

constexpr uint32_t pcx_header_size = 128;
constexpr size_t pcx_palette_size = 768;

uint16_t little_endian_16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// Buffered bytes of the image data, so that the run loop does not call the
// C library per byte.
struct RunSource {
    AssetReader* reader;
    uint8_t buffer[4096];
    size_t filled = 0;
    size_t next = 0;
};

// The next byte, or -1 at the end of the file.
int next_byte(RunSource& source)
{
    if (source.next == source.filled) {
        source.next = 0;
        source.filled = read_asset_some(source.reader, source.buffer, sizeof source.buffer);
        if (source.filled == 0)
            return -1;
    }
    return source.buffer[source.next++];
}

// Fills `pixels` from the runs: a byte above 192 is a count (1..63) for the
// byte after it; any other byte, 192 included, is one pixel. Runs go on
// across row ends. A run that would pass the end is cut there. False when
// the data ends first.
bool decode_runs(RunSource& source, uint8_t* pixels, uint32_t pixel_count)
{
    uint32_t written = 0;
    while (written < pixel_count) {
        int b = next_byte(source);
        if (b < 0)
            return false;
        if (b > 192) {
            int v = next_byte(source);
            if (v < 0)
                return false;
            uint32_t run = static_cast<uint32_t>(b - 192);
            uint32_t room = pixel_count - written;
            if (run > room)
                run = room;
            std::memset(pixels + written, v, run);
            written += run;
        } else {
            pixels[written++] = static_cast<uint8_t>(b);
        }
    }
    return true;
}

// The most pixels `bytes` bytes of runs can give: 63 per pair, and one for
// an odd byte left over.
uint64_t most_pixels_from(long long bytes)
{
    if (bytes <= 0)
        return 0;
    return static_cast<uint64_t>(bytes / 2) * 63 + static_cast<uint64_t>(bytes % 2);
}

PcxPicture* fail(AssetReader* reader, PcxPicture* picture, const char* what)
{
    asset_failure(reader, "%s", what);
    delete_pcx_picture(picture);
    return nullptr;
}

}  // namespace

PcxPicture* decode_pcx_asset(AssetReader* reader, const PictureLimit& limit)
{
    uint8_t header[12];
    bool complete = read_asset_bytes(reader, header, sizeof header);
    if (header[0] != 10)
        return fail(reader, nullptr, "not a PCX picture");
    if (header[1] != 5) {
        asset_failure(reader, "not a PCX picture (version %u)", header[1]);
        return nullptr;
    }
    if (header[2] != 1) {
        asset_failure(reader, "not a PCX picture (encoding %u)", header[2]);
        return nullptr;
    }
    if (!complete)
        return fail(reader, nullptr, "data ends early");
    // header[3], the bits per pixel, is not read: one plane of bytes is assumed.

    // Width and height cut to 16 bits: xmax below xmin wraps around.
    uint16_t xmin = little_endian_16(header + 4);
    uint16_t ymin = little_endian_16(header + 6);
    uint16_t xmax = little_endian_16(header + 8);
    uint16_t ymax = little_endian_16(header + 10);
    uint16_t width = static_cast<uint16_t>(xmax - xmin + 1);
    uint16_t height = static_cast<uint16_t>(ymax - ymin + 1);
    uint32_t pixel_count = static_cast<uint32_t>(width) * height;
    std::string too_large = picture_over_limit(width, height, limit);
    if (!too_large.empty())
        return fail(reader, nullptr, too_large.c_str());

    // A header that asks for more pixels than the rest of the data can
    // encode would fail at its end anyway; fail before allocating for it.
    long long data_bytes = reader->data_end - static_cast<long long>(reader->offset) - pcx_header_size - 1 -
                           static_cast<long long>(pcx_palette_size);
    if (pixel_count > most_pixels_from(data_bytes))
        return fail(reader, nullptr, "data ends early");

    PcxPicture* picture = new PcxPicture{};
    picture->width = width;
    picture->height = height;
    picture->pixel_count = pixel_count;
    picture->pixels = static_cast<uint8_t*>(std::malloc(pixel_count ? pixel_count : 1));
    if (!picture->pixels) {
        asset_failure(reader, "cannot allocate %ux%u pixels", width, height);
        delete_pcx_picture(picture);
        return nullptr;
    }

    // The rest of the 128-byte header (bytes per line, planes) is not read.
    if (!seek_asset(reader, pcx_header_size))
        return fail(reader, picture, "data ends early");
    RunSource source{reader};
    bool runs_complete = decode_runs(source, picture->pixels, pixel_count);
    // The palette is read where the image data ends, not counted back from
    // the end of the file.
    int marker = runs_complete ? next_byte(source) : -1;
    uint8_t table[pcx_palette_size];
    bool palette_complete = marker == 12;
    for (size_t i = 0; palette_complete && i < pcx_palette_size; ++i) {
        int b = next_byte(source);
        palette_complete = b >= 0;
        table[i] = static_cast<uint8_t>(b);
    }
    if (!runs_complete || marker < 0)
        return fail(reader, picture, "data ends early");
    if (marker != 12) {
        asset_failure(reader, "no palette after the image data (found %d where 12 belongs)", marker);
        delete_pcx_picture(picture);
        return nullptr;
    }
    if (!palette_complete)
        return fail(reader, picture, "data ends early");
    // 8-bit file components to the 6-bit palette: keep the top 6 bits.
    for (size_t i = 0; i < pcx_palette_size; ++i)
        picture->palette[i] = static_cast<uint8_t>(table[i] >> 2);
    return picture;
}

PcxPicture* load_pcx_from(const char* archive_path, const char* name, const PictureLimit& limit)
{
    AssetReader reader;
    if (!open_asset_in(archive_path, name, &reader))
        return nullptr;
    PcxPicture* picture = decode_pcx_asset(&reader, limit);
    close_asset(&reader);
    return picture;
}

PcxPicture* load_pcx(const char* name, const PictureLimit& limit)
{
    AssetReader reader;
    if (!open_asset(name, &reader))
        return nullptr;
    PcxPicture* picture = decode_pcx_asset(&reader, limit);
    close_asset(&reader);
    return picture;
}

void delete_pcx_picture(PcxPicture* picture)
{
    if (!picture)
        return;
    std::free(picture->pixels);
    delete picture;
}

void set_palette_from_pcx(const PcxPicture* picture)
{
    for (int i = 0; i < 256; ++i)
        set_palette_entry(i, picture->palette[3 * i], picture->palette[3 * i + 1], picture->palette[3 * i + 2]);
}
