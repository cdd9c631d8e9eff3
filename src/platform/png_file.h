// Writing 8-bit RGB or indexed pictures as PNG files, deflated by
// libdeflate in one piece.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class PngCompression {
    smallest, // row filters chosen per row (true colour) and libdeflate's level 7
    fastest,  // level 1, no row filters: for thousands of captured frames
};

// rgb: width x height triples, rows packed. The file is made whole under a
// private name and renamed into place (platform/output_file.h). False when
// it cannot be written, with the system's reason in *reason when one is
// given. Nothing is printed: the caller reports the failure with the
// file's name.
bool write_rgb_png(const std::string& file, const uint8_t* rgb, int width, int height,
                   PngCompression compression = PngCompression::smallest, std::string* reason = nullptr);

// The same into a stream open for writing, which stays open: the caller
// flushes and closes it (a file made with O_EXCL, for example).
bool write_rgb_png_to(FILE* out, const uint8_t* rgb, int width, int height,
                      PngCompression compression = PngCompression::smallest);

// A picture as PNG takes it: `pixels` are width x height RGB triples, rows
// packed, or with `colours` 1 to 256 indices into `palette` (that many RGB
// triples).
struct PngPicture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    const uint8_t* palette = nullptr;
    int colours = 0;
};

// Replaces *png with the bytes of a PNG file of `picture`.
bool encode_png(const PngPicture& picture, PngCompression compression, std::vector<uint8_t>* png);

// Writes `bytes` as the whole of `file`, made under a private name and
// renamed into place; false with the system's reason when it cannot.
bool write_bytes_file(const std::string& file, const std::vector<uint8_t>& bytes, std::string* reason);
