// The PCX decoder for the closing scene's pictures.
#pragma once

#include <cstdint>

struct PcxPicture {
    uint32_t pixel_count = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* pixels = nullptr;  // pixel_count colour indices, row-major
    uint8_t palette[768] = {};  // 6-bit components
};

// Decodes the named archive entry; none on failure, with the reason left in
// load_failure().
PcxPicture* load_pcx(const char* name);

// color_table from the picture's palette, entry by entry.
void set_palette_from_pcx(const PcxPicture* picture);
