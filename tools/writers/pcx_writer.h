// Writes 8-bit PCX pictures: manufacturer 10, version 5, run-length
// encoding, one plane, runs of up to 63, then 12 and a 768-byte palette.
#pragma once

#include <cstdint>
#include <vector>

// pixels: width x height colour indices; palette_rgb: 256 entries of 8-bit
// red, green, blue.
std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels, const uint8_t* palette_rgb);
