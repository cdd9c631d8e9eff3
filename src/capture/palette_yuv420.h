// Frames for the video encoder made straight from an indexed frame and its
// 256 colours: per-colour tables of each colour's luma and chroma terms,
// so that a pixel costs a look-up instead of a decode and a conversion.
// The bytes are those of decoding the back buffer (decode_row_to_rgb) and
// converting it (rgb_rows_to_yuv420): the same sums, taken per colour.
#pragma once

#include <cstdint>

#include "platform/display.h"
#include "platform/indexed_source.h"

// Planar Y'CbCr 4:2:0 of width x height: chroma (width + 1) / 2 by
// (height + 1) / 2, each sample from its 2x2 block (the last column or
// row of an odd size standing for two).
struct Yuv420Planes {
    uint8_t* y = nullptr;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    int width = 0;
    int height = 0;
};

// The planes laid one after another in `bytes` (yuv420p as ffmpeg takes it).
Yuv420Planes yuv420_planes_in(uint8_t* bytes, int width, int height);
// The bytes such planes take.
size_t yuv420_size(int width, int height);

struct PaletteYuv {
    uint8_t luma[256];
    uint8_t blue[256];  // Cb of a block of four pixels of this colour
    uint8_t red[256];   // Cr likewise
    // The chroma sums' terms of one pixel, each raised by 32768 so that
    // they stay positive: Cb's in the low 32 bits, Cr's in the high 32.
    uint64_t terms[256];
};

// The tables for 256 colours given as back-buffer pixels of `format`.
void palette_yuv_from(const uint8_t* colours, const PixelFormatInfo& format, PaletteYuv* tables);

// The back buffer (pitch bytes a row, `format`) of planes.width x
// planes.height, rows first_row to end_row - 1 (first_row even), by
// decoding and converting every pixel.
void back_buffer_rows_to_yuv420(const uint8_t* pixels, int pitch, const PixelFormatInfo& format, int first_row,
                                int end_row, const Yuv420Planes& planes);

// Whether the indexed path below can make this frame: the picture spans
// the frame's width, lands on even rows, at scale 1 or 2.
bool indexed_path_fits(const IndexedFrameSource& source, int width, int height);

// The frame the back buffer holds, made from its source with `tables`; rows
// outside the picture are black when the source says so, and otherwise
// converted from the back buffer itself.
void indexed_to_yuv420(const IndexedFrameSource& source, const PaletteYuv& tables, const uint8_t* pixels,
                       int pitch, const PixelFormatInfo& format, const Yuv420Planes& planes);
