// What a back buffer was made of when it is an indexed picture looked up
// through a colour table: each of its pixels is the pixel `colours` holds
// for its index, so whoever reads the frame (a video capture) may work from
// the indices and 256 colours instead of every pixel.
#pragma once

#include <cstdint>

struct IndexedFrameSource {
    const uint8_t* indices = nullptr;  // width x height, row-major, no padding
    int width = 0;
    int height = 0;
    int scale = 1;                     // each index a scale x scale block of pixels
    int x = 0;                         // where its first block lands in the back buffer
    int y = 0;
    const uint8_t* colours = nullptr;  // 256 pixels in the back buffer's own format, packed
    bool rest_black = false;           // every pixel outside it is 0 in every byte
};
