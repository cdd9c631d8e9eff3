// The pictures a pack maker gives: PNG (libpng) and JPEG (libjpeg-turbo),
// decoded to 8-bit RGBA within a bound, never unbounded. A paletted PNG
// also keeps its indices and palette, so that a picture that already is in
// the show's palette (one exported from a pack) goes back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The most pixels a picture is decoded to. A PNG that declares more is
// refused before it is decoded; a larger JPEG is decoded at 1/2, 1/4 or
// 1/8 of its size (libjpeg scales while it decodes), the largest that fits.
constexpr int64_t max_input_pixels = 40'000'000;
// The largest file read.
constexpr uint64_t max_input_file_bytes = uint64_t{256} << 20;

struct InputPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4, straight alpha
    bool has_alpha = false;     // some pixel is not fully opaque
    // A paletted PNG: its indices (width x height) and palette (8-bit RGB
    // triples, palette_size of them) as stored.
    bool paletted = false;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> palette;
    int palette_size = 0;
    std::string what;  // "PNG 1920x1080, RGB", "JPEG 4000x3000 decoded at 1/2 (2000x1500)"
};

enum class InputFormat { png, jpeg, other };

// By the file's first bytes.
InputFormat input_format_of(const std::vector<uint8_t>& bytes);

// Decodes a PNG or JPEG file's bytes; false with the fault in *error
// ("the PNG is cut short", "the picture is 50000x50000 (...), more than ...").
bool decode_input_picture(const std::vector<uint8_t>& bytes, InputPicture* picture, std::string* error);
