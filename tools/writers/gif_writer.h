// Writes GIF pictures through giflib, in exactly the subset the show's
// decoder reads: a global colour table, one image, no extension blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// pixels: width x height colour indices, row-major. palette_rgb: color_count
// entries of 8-bit red, green, blue; color_count is a power of two from 2 to
// 256 and every pixel is below it. False with a reason on failure.
bool encode_gif(int width, int height, const uint8_t* pixels, const uint8_t* palette_rgb, int color_count,
                std::vector<uint8_t>* out, std::string* error);
