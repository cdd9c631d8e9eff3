// Pictures a pack maker might give brovanel-pack, made here: a photo-like
// scene, line art, a flat colour, a picture with an alpha channel; written
// as PNG (libpng) or JPEG (libjpeg), whole or cut short, and a PNG header
// that declares a huge picture. Also the luminance and correlation the
// tests measure frames with.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include <zlib.h>

namespace support_pack_pictures {

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // 4 bytes a pixel

    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

inline Rgba blank(int width, int height)
{
    Rgba p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
    return p;
}

inline uint8_t byte_of(double v)
{
    return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v))));
}

inline double hash_noise(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xffff) / 65535.0;
}

// A landscape: a sky from deep blue to pale orange, a sun, hills in two
// greens with a texture, a lake and a dark tree; in every part of it
// brightness changes at several scales.
inline Rgba photo_like(int width, int height)
{
    Rgba p = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
            double r = 20 + 200 * v, g = 40 + 130 * v, b = 150 + 40 * v;
            double sun = std::hypot(u - 0.72, (v - 0.28) * height / width);
            if (sun < 0.08) {
                r = 255;
                g = 235;
                b = 170;
            } else if (sun < 0.2) {
                double t = (0.2 - sun) / 0.12;
                r += (255 - r) * t * 0.6;
                g += (220 - g) * t * 0.5;
            }
            double hill = 0.55 + 0.08 * std::sin(u * 9.0) + 0.04 * std::sin(u * 23.0 + 1.0);
            if (v > hill) {
                double shade = 0.6 + 0.4 * std::sin(u * 40 + v * 25) * std::sin(v * 31);
                r = 40 + 50 * shade;
                g = 90 + 90 * shade * (1.0 - v * 0.3);
                b = 30 + 20 * shade;
            }
            if (v > 0.82) {  // the lake, mirroring the sky
                r = 60 + 80 * (1 - v);
                g = 90 + 60 * (1 - v);
                b = 160 + 60 * std::sin(x * 0.7) * 0.3;
            }
            double trunk = std::fabs(u - 0.2) * width;
            double crown = std::hypot(u - 0.2, (v - 0.45) * height / width);
            if ((trunk < width * 0.012 && v > 0.45 && v < 0.85) || crown < 0.09) {
                r = 20;
                g = 30 + 20 * hash_noise(x / 3, y / 3);
                b = 15;
            }
            double grain = (hash_noise(x, y) - 0.5) * 10;
            uint8_t* o = p.at(x, y);
            o[0] = byte_of(r + grain);
            o[1] = byte_of(g + grain);
            o[2] = byte_of(b + grain);
        }
    return p;
}

// Black lines on white: circles, a grid and a diagonal.
inline Rgba line_art(int width, int height)
{
    Rgba p = blank(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double cx = x - width / 2.0, cy = y - height / 2.0;
            double ring = std::fmod(std::hypot(cx, cy), width / 6.0);
            bool line = ring < width / 30.0 || x % (width / 5) < 2 || std::abs(x - y) < 3;
            if (line) {
                uint8_t* o = p.at(x, y);
                o[0] = o[1] = o[2] = 0;
            }
        }
    return p;
}

inline Rgba flat(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    Rgba p = blank(width, height);
    for (int i = 0; i < width * height; ++i) {
        p.pixels[4 * static_cast<size_t>(i)] = r;
        p.pixels[4 * static_cast<size_t>(i) + 1] = g;
        p.pixels[4 * static_cast<size_t>(i) + 2] = b;
    }
    return p;
}

// The photo seen through a shape: opaque inside a rounded frame of bars,
// transparent (alpha 0) in its panes, soft at the edges.
inline Rgba framed_with_alpha(int width, int height)
{
    Rgba p = photo_like(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int bar = width / 12;
            bool frame = x < bar || x >= width - bar || y < bar || y >= height - bar ||
                         std::abs(x - width / 2) < bar / 2 || std::abs(y - height / 2) < bar / 2;
            p.at(x, y)[3] = frame ? 255 : 0;
        }
    return p;
}

// A disc with a soft edge on a transparent field.
inline Rgba disc_with_alpha(int width, int height)
{
    Rgba p = photo_like(width, height);
    double radius = std::min(width, height) * 0.4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double d = std::hypot(x - width / 2.0, y - height / 2.0);
            p.at(x, y)[3] = byte_of((radius - d) * 64);
        }
    return p;
}

inline bool write_png(const std::string& path, const Rgba& p, bool alpha)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(p.width) * 4);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < (alpha ? 4 : 3); ++c)
                row[static_cast<size_t>(x) * (alpha ? 4 : 3) + c] = p.at(x, y)[c];
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

inline std::vector<uint8_t> jpeg_bytes(const Rgba& p, int quality)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(p.width);
    info.image_height = static_cast<JDIMENSION>(p.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(p.width) * 3);
    while (info.next_scanline < info.image_height) {
        int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c)
                row[static_cast<size_t>(x) * 3 + c] = p.at(x, y)[c];
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// A JPEG of one colour, made row by row (a large one costs no memory).
inline std::vector<uint8_t> flat_jpeg_bytes(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[static_cast<size_t>(x) * 3] = r;
        row[static_cast<size_t>(x) * 3 + 1] = g;
        row[static_cast<size_t>(x) * 3 + 2] = b;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// A PNG whose header declares width x height and whose data is one empty
// block: enough for a reader that looks at the header first.
inline std::vector<uint8_t> png_header_only(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        uint32_t n = static_cast<uint32_t>(data.size());
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<uint8_t>(n >> s));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        uint32_t crc = static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<uint8_t>(crc >> s));
    };
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(static_cast<uint8_t>(v >> s));
    for (uint8_t b : {8, 2, 0, 0, 0})  // 8-bit RGB
        ihdr.push_back(b);
    chunk("IHDR", ihdr);
    chunk("IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

// Rec. 709 luma of 8-bit sRGB, as a light meter on the screen would read
// it (no gamma undone: the correlation is of what the eye compares).
inline double luma(const uint8_t* rgb)
{
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}

// Pearson's correlation of two series.
inline double correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    double n = static_cast<double>(a.size());
    if (a.empty() || a.size() != b.size())
        return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

}  // namespace support_pack_pictures
