// What a picture's pixels and palette will look like in the show, judged by
// its entry's rule (show_assets.h): the ways it will show badly, for the
// pack maker. None of them stops the show; each is one sentence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/show_assets.h"

// A decoded picture as the advice reads it.
struct PictureView {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;  // row-major colour indices
    size_t pixel_count = 0;
    const uint8_t* palette = nullptr;  // 768 bytes, 6-bit components
};

// The decoded picture of another entry of the same pack by name (A..Z
// folded), or none when the pack lacks it or it does not decode.
using PictureLookup = std::function<const PictureView*(const std::string& name)>;

// The ways `picture`, made for `asset`, will show badly: a size other than
// the rows its scene reads (read_width x read_rows), which shows it
// scrambled or in part; then, judged by the part the scene reads, a key value
// (glass, shape, transparent) missing or everywhere; light that passes 255
// over its backdrop, or too little of it to show; a backdrop whose palette
// is not a ramp; colours of its own that differ from the palette it is
// shown through; a height field that is flat; thresholds that never reveal
// the logo; pixels in the entries the scene draws other things in; a size
// other than that of the entry it is laid on. `other` gives the pack's
// other entries (palette_from, read_with and the entries shown through this
// one's palette).
std::vector<std::string> asset_warnings(const ShowAsset& asset, const PictureView& picture,
                                        const PictureLookup& other);

// Luminance of a 6-bit palette entry, 0..63 (0.30 R + 0.59 G + 0.11 B).
double palette_luminance(const uint8_t* palette, int entry);
