// Writing one 8-bit RGB picture as a PNG file.
#pragma once

#include <cstdint>
#include <string>

// rgb: width x height triples, rows packed. False when the file cannot be
// written.
bool write_rgb_png(const std::string& file, const uint8_t* rgb, int width, int height);
