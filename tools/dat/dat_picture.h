// A picture entry decoded by the show's own decoders, in one form for both
// GIF and PCX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dat_archive.h"

struct DatPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // colour indices, row-major
    std::vector<uint8_t> palette;  // 768 bytes of 6-bit components
};

// Decodes the entry by name through load_gif_from or load_pcx_from; false
// with the decoder's reason.
bool decode_dat_picture(const std::string& archive_path, const DatEntry& entry, DatPicture* picture,
                        std::string* reason);

// The 6-bit palette as 8-bit components for a PNG: x4, so 63 gives 252, as
// the show's colour table does.
std::vector<uint8_t> palette_to_8_bits(const std::vector<uint8_t>& palette);
