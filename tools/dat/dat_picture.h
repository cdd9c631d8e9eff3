// A picture entry decoded by the show's own decoders, in one form for both
// GIF and PCX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dat_archive.h"
#include "data/picture_limit.h"

// The largest picture the tool decodes unless --max-pixels says otherwise:
// 64 megapixels. A picture that declares more is refused before it is
// decoded (check holds the show's own entries to the sizes the show uses).
constexpr int64_t default_max_pixels = int64_t{64} << 20;

// --max-pixels N, for every picture that is not one of the show's entries.
void set_max_pixels(int64_t max_pixels);
PictureLimit tool_picture_limit();

struct DatPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // colour indices, row-major
    std::vector<uint8_t> palette;  // 768 bytes of 6-bit components
};

// Decodes the entry with the show's decoders, within tool_picture_limit(),
// from the archive the tool holds open; false with the decoder's reason.
bool decode_dat_picture(const DatArchive& archive, const DatEntry& entry, DatPicture* picture, std::string* reason);

// The 6-bit palette as 8-bit components for a PNG: x4, so 63 gives 252, as
// the show's colour table does.
std::vector<uint8_t> palette_to_8_bits(const std::vector<uint8_t>& palette);
