// The PCX decoder for the closing scene's pictures: version 5, run-length
// encoded, one plane of 8-bit indices with unpadded rows, and the
// 256-colour palette right where the image data ends.
#pragma once

#include <cstdint>

#include "data/archive.h"
#include "data/picture_limit.h"

// The record comes from new, pixels from malloc.
struct PcxPicture {
    uint32_t pixel_count = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t* pixels = nullptr;  // pixel_count colour indices, row-major
    uint8_t palette[768] = {};  // 6-bit components
};

// Decodes the named entry of data_file_path("BROVANEL.DAT"); none on
// failure, with the reason left in load_failure().
// A picture that declares more pixels than `limit` is refused before
// anything is allocated for it.
PcxPicture* load_pcx(const char* name, const PictureLimit& limit);

// The same from an archive at any path (the tools).
PcxPicture* load_pcx_from(const char* archive_path, const char* name, const PictureLimit& limit);

// Decodes the entry the reader is positioned at; leaves the reader open,
// somewhere past the palette (the runs are read in chunks).
PcxPicture* decode_pcx_asset(AssetReader* reader, const PictureLimit& limit);

// Releases the pixels and the record; harmless on none.
void delete_pcx_picture(PcxPicture* picture);

// color_table from the picture's palette, entry by entry.
void set_palette_from_pcx(const PcxPicture* picture);
