// The largest picture a decoder's caller can use. The decoders refuse a
// picture whose header declares more pixels before they allocate for it, so
// that a small file declaring a huge picture (a decompression bomb) costs
// neither memory nor time.
#pragma once

#include <cstdint>
#include <string>

struct PictureLimit {
    int64_t max_pixels = 0;
    // Completes "more than the N pixels ...": "the title can use",
    // "--max-pixels allows".
    std::string uses;
};

// Only the decoders' own bound (pixel counts are 32-bit signed): for the
// tests and benchmarks of the decoders themselves.
PictureLimit decoder_limit();

// "the picture is WxH (N pixels), more than the M pixels <uses>" when the
// declared size is over the limit; "" when it is within it.
std::string picture_over_limit(uint64_t width, uint64_t height, const PictureLimit& limit);
