// The GIF decoder for the show's pictures in the asset archive. It reads the
// subset the show's pictures use: the colour table right after the screen
// descriptor, one image right after that, no extension blocks; interlaced
// rows stay in stored order.
#pragma once

#include <cstdint>

#include "data/archive.h"
#include "data/picture_limit.h"

// A decoded picture; pixel_count non-zero means pixels and palette are held.
// The record comes from new, pixels and palette from malloc.
struct Picture {
    int32_t pixel_count = 0;
    int32_t height = 0;
    int32_t width = 0;
    uint8_t* pixels = nullptr;   // pixel_count colour indices, row-major
    uint8_t* palette = nullptr;  // 768 bytes, 6-bit components
};

// Decodes the named entry of data_file_path("BROVANEL.DAT"); none on
// failure, with the reason left in load_failure(). A picture that declares
// more pixels than `limit` is refused before anything is allocated for it.
Picture* load_gif(const char* name, const PictureLimit& limit);

// The same from an archive at any path (the tools).
Picture* load_gif_from(const char* archive_path, const char* name, const PictureLimit& limit);

// Decodes the entry the reader is positioned at; leaves the reader open.
Picture* decode_gif_asset(AssetReader* reader, const PictureLimit& limit);

// Releases pixels and palette; harmless on none or on a freed picture. The
// record stays allocated.
void free_picture(Picture* picture);

// free_picture, then deletes the record itself.
void delete_picture(Picture* picture);
