/*
 * Encodes an indexed canvas through libpng in the order it requires: header, palette, rows from
 * the top down, end.
 */
#include "assets/png_dump.h"

#include <png.h>

#include <cstdio>

bool write_png(const std::string& path, const Canvas& canvas, std::string* error)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = path + ": cannot create the file";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // When a later png_ call fails, libpng jumps back to this setjmp, so one branch frees both
    // structs and closes the file. The null tests come first because png_jmpbuf needs a live png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        *error = path + ": cannot write the PNG";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(canvas.width), static_cast<png_uint_32>(canvas.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colors[256];
    for (int i = 0; i < 256; ++i) {
        // Entries are packed as r, g, b bytes: colour 2 is bytes 6 to 8.
        colors[i].red = canvas.palette[3 * i];
        colors[i].green = canvas.palette[3 * i + 1];
        colors[i].blue = canvas.palette[3 * i + 2];
    }
    png_set_PLTE(png, info, colors, 256);
    png_write_info(png, info);
    for (int y = 0; y < canvas.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&canvas.pixels[static_cast<size_t>(y) * canvas.width]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at fclose, so its result counts too.
    return std::fclose(file) == 0;
}
