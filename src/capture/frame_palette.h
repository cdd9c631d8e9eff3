// Most captured frames are an 8-bit indexed picture shown through its
// palette, so they hold at most 256 colours; written as indices with a
// palette they take a third of the bytes to compress. A frame with more
// colours (a picture averaged down to a smaller size) stays RGB.
#pragma once

#include <cstddef>
#include <cstdint>

struct FramePalette {
    int count = 0;          // colours in use, 1..256
    uint8_t rgb[256 * 3]{};  // colour i at rgb[3i .. 3i+2]
};

// Gives each of the `pixels` RGB triples the index of its colour in
// *palette, in the order the colours first appear. False, with *indices
// and *palette left unfinished, when the frame has more than 256 colours
// (or the table of colours cannot be had).
bool index_frame_colours(const uint8_t* rgb, size_t pixels, uint8_t* indices, FramePalette* palette);
