// The GIF decoder for the show's pictures in the asset archive.
#pragma once

#include <cstdint>

// A decoded picture; pixel_count non-zero means pixels and palette are held.
struct Picture {
    int32_t pixel_count = 0;
    int32_t height = 0;
    int32_t width = 0;
    uint8_t* pixels = nullptr;   // pixel_count colour indices, row-major
    uint8_t* palette = nullptr;  // 768 bytes, 6-bit components
};

// Decodes the named archive entry; none on failure, with the reason left in
// load_failure().
Picture* load_gif(const char* name);

// Releases pixels and palette; harmless on none or on a freed picture. The
// record stays allocated.
void free_picture(Picture* picture);
