#include "platform/png_file.h"

#include <png.h>

#include <cstdio>

#include "platform/output_file.h"

namespace {

void png_quiet_error(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void png_quiet_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flush_nothing(png_structp) {}

// The one writer behind the public ones: `color_type` RGB (3 bytes per
// pixel) or palette (1 byte per pixel, `palette` holding `colours` RGB
// triples), into `out` or, without one, appended to `bytes`.
bool write_png(FILE* out, std::vector<uint8_t>* bytes, const uint8_t* pixels, int width, int height,
               int color_type, const uint8_t* palette, int colours, PngCompression compression)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (out)
        png_init_io(png, out);
    else
        png_set_write_fn(png, bytes, append_bytes, flush_nothing);
    if (compression == PngCompression::fastest) {
        // On the show's flat-coloured, dithered frames the row filters cost
        // more than twice the time and give larger files (bench/README.md).
        png_set_compression_level(png, 1);
        png_set_filter(png, 0, PNG_FILTER_NONE);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, color_type,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    if (color_type == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < colours; ++i)
            entries[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
        png_set_PLTE(png, info, entries, colours);
    }
    png_write_info(png, info);
    size_t row_bytes = static_cast<size_t>(width) * (color_type == PNG_COLOR_TYPE_PALETTE ? 1 : 3);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<uint8_t*>(pixels + static_cast<size_t>(y) * row_bytes));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool write_rgb_png_to(FILE* out, const uint8_t* rgb, int width, int height, PngCompression compression)
{
    return write_png(out, nullptr, rgb, width, height, PNG_COLOR_TYPE_RGB, nullptr, 0, compression);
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
    if (picture.colours < 0 || picture.colours > 256)
        return false;
    int color_type = picture.colours > 0 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
    return write_png(nullptr, png, picture.pixels, picture.width, picture.height, color_type, picture.palette,
                     picture.colours, compression);
}

bool write_bytes_file(const std::string& file, const std::vector<uint8_t>& bytes, std::string* reason)
{
    return write_whole_file(file, bytes.data(), bytes.size(), reason);
}
