// Writing PNG files through libpng.
#pragma once

#include <cstdint>
#include <string>

// An 8-bit paletted PNG of width x height indices with a 256-entry palette
// of 8-bit red, green, blue. False with a reason.
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t* palette_rgb, std::string* error);

// An 8-bit RGB PNG.
bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb, std::string* error);
