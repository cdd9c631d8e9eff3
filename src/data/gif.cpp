// Loading a GIF picture from the archive: header, colour table, image
// descriptor, then the LZW image data.
#include "data/gif.h"

#include <cstdlib>
#include <cstring>

#include "data/gif_lzw.h"

namespace {

uint16_t little_endian_16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

Picture* fail(AssetReader* reader, Picture* picture, const char* what)
{
    asset_failure(reader, "%s", what);
    delete_picture(picture);
    return nullptr;
}

}  // namespace

Picture* decode_gif_asset(AssetReader* reader, const PictureLimit& limit)
{
    uint8_t signature[6];
    bool complete = read_asset_bytes(reader, signature, sizeof signature);
    // The version after "GIF" is not examined: GIF87a and GIF89a alike.
    if (std::memcmp(signature, "GIF", 3) != 0)
        return fail(reader, nullptr, "not a GIF picture");
    if (!complete)
        return fail(reader, nullptr, "data ends early");

    // Logical screen descriptor: only the colour table size is used, and a
    // table of that size is always read, whatever the global-table flag says.
    uint8_t screen[7];
    if (!read_asset_bytes(reader, screen, sizeof screen))
        return fail(reader, nullptr, "data ends early");
    int color_count = 2 << (screen[4] & 7);

    Picture* picture = new Picture{};
    picture->palette = static_cast<uint8_t*>(std::calloc(768, 1));
    uint8_t table[768];
    if (!picture->palette)
        return fail(reader, picture, "cannot allocate the palette");
    if (!read_asset_bytes(reader, table, static_cast<size_t>(3 * color_count)))
        return fail(reader, picture, "data ends early");
    // 8-bit file components to the 6-bit palette: keep the top 6 bits.
    for (int i = 0; i < 3 * color_count; ++i)
        picture->palette[i] = static_cast<uint8_t>(table[i] >> 2);

    // Image descriptor: separator and position unexamined, then the size;
    // its packed byte is ignored (no local table read, no deinterlacing).
    // The minimum code size follows directly.
    uint8_t image[11];
    if (!read_asset_bytes(reader, image, sizeof image))
        return fail(reader, picture, "data ends early");
    uint16_t width = little_endian_16(image + 5);
    uint16_t height = little_endian_16(image + 7);
    uint32_t min_code_size = image[10];

    uint64_t pixel_count = static_cast<uint64_t>(width) * height;
    std::string too_large = picture_over_limit(width, height, limit);
    if (too_large.empty())
        too_large = picture_over_limit(width, height, decoder_limit());
    if (!too_large.empty())
        return fail(reader, picture, too_large.c_str());
    if (min_code_size < 2 || min_code_size > 9) {
        asset_failure(reader, "LZW code size %u out of range", min_code_size);
        delete_picture(picture);
        return nullptr;
    }
    picture->width = width;
    picture->height = height;
    picture->pixel_count = static_cast<int32_t>(pixel_count);
    // Cleared, so that pixels after an early end code are 0 rather than
    // whatever the memory held.
    picture->pixels = static_cast<uint8_t*>(std::calloc(pixel_count ? pixel_count : 1, 1));
    if (!picture->pixels) {
        asset_failure(reader, "cannot allocate %ux%u pixels", width, height);
        delete_picture(picture);
        return nullptr;
    }

    long long data_left = asset_bytes_left(reader);
    GifDecodeResult result = decode_gif_pixels(reader->archive, data_left, min_code_size, picture->pixels, pixel_count);
    // The sub-blocks were read past the reader: bring its position along.
    reader->position += data_left - gif_reader.data_left;
    switch (result) {
    case GifDecodeResult::complete:
        return picture;
    case GifDecodeResult::data_ended:
        return fail(reader, picture, "data ends early");
    case GifDecodeResult::damaged:
        return fail(reader, picture, "LZW data damaged (a string loops)");
    }
    return fail(reader, picture, "LZW data damaged");
}

Picture* load_gif_from(const char* archive_path, const char* name, const PictureLimit& limit)
{
    AssetReader reader;
    if (!open_asset_in(archive_path, name, &reader))
        return nullptr;
    Picture* picture = decode_gif_asset(&reader, limit);
    close_asset(&reader);
    return picture;
}

Picture* load_gif(const char* name, const PictureLimit& limit)
{
    AssetReader reader;
    if (!open_asset(name, &reader))
        return nullptr;
    Picture* picture = decode_gif_asset(&reader, limit);
    close_asset(&reader);
    return picture;
}

void free_picture(Picture* picture)
{
    if (!picture || picture->pixel_count == 0)
        return;
    std::free(picture->pixels);
    std::free(picture->palette);
    picture->pixels = nullptr;
    picture->palette = nullptr;
    picture->pixel_count = 0;
    picture->width = 0;
    picture->height = 0;
}

void delete_picture(Picture* picture)
{
    if (!picture)
        return;
    // Also for a picture of no pixels, whose buffers free_picture leaves.
    std::free(picture->pixels);
    std::free(picture->palette);
    delete picture;
}
