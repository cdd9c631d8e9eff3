// Writing one 8-bit RGB or indexed picture as a PNG file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class PngCompression {
    smallest, // libpng's defaults: row filters and its usual level
    fastest,  // level 1, no row filters: for thousands of captured frames
};

// rgb: width x height triples, rows packed. False when the file cannot be
// written; errno then says why when the system said. libpng prints nothing:
// the caller reports the failure with the file's name.
bool write_rgb_png(const std::string& file, const uint8_t* rgb, int width, int height,
                   PngCompression compression = PngCompression::smallest);

// The same into a stream open for writing, which stays open: the caller
// flushes and closes it (a file made with O_EXCL, for example).
bool write_rgb_png_to(FILE* out, const uint8_t* rgb, int width, int height,
                      PngCompression compression = PngCompression::smallest);

// indices: width x height bytes, rows packed, each below `colours` (1 to
// 256); palette: `colours` RGB triples. Fails like write_rgb_png.
bool write_indexed_png(const std::string& file, const uint8_t* indices, int width, int height,
                       const uint8_t* palette, int colours, PngCompression compression = PngCompression::smallest);
