// A recording at another size than the frame's (--capture-size): the
// picture as a window of that size shows it (platform/picture_fit.h): up by
// whole factors with nearest neighbour, then linearly to the rectangle the
// fit gives, between black bars. Each plane is scaled on its own from the
// frame's full-resolution luma and chroma (so that a picture scaled up
// keeps colour edges as sharp as its 4:2:0 output allows), each output
// sample the linear mix of the two nearest samples of the whole-factor
// picture in each direction (edges held), rounded to whole steps after each
// direction.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/palette_yuv420.h"
#include "platform/display.h"
#include "platform/indexed_source.h"
#include "platform/picture_fit.h"

// Where each output sample of one direction comes from: bars, or source
// samples first and second (the same one where no mixing happens) with the
// second's weight in 256ths.
struct ScaleTaps {
    std::vector<int32_t> first;   // -1: a bar
    std::vector<int32_t> second;
    std::vector<uint16_t> weight;
};

struct FrameScaler {
    int frame_width = 0;
    int frame_height = 0;
    int width = 0;   // the recording's size
    int height = 0;
    PictureFit fit;
    // Across: the output columns inside the picture, and their taps in
    // frame pixels ([1]) and in indices of a picture at twice the size
    // ([2]); down: the output rows' taps in frame rows.
    int luma_begin = 0, luma_end = 0, chroma_begin = 0, chroma_end = 0;
    ScaleTaps luma_columns[3], chroma_columns[3], luma_rows, chroma_rows;
    // One frame row as full-resolution Y' and packed Cb, Cr (Cr in the
    // high half), then each distinct row scaled across, bars included.
    std::vector<uint8_t> row_y;
    std::vector<uint32_t> row_uv;
    std::vector<uint8_t> across_y, across_u, across_v;
    std::vector<int> across_of;  // the scaled row of each frame row
    std::vector<uint8_t> rgb;
};

// Sets up the scaling of frame_width x frame_height frames into width x
// height. False when a size is not positive.
bool frame_scaler_prepare(FrameScaler* scaler, int frame_width, int frame_height, int width, int height,
                          PictureAspect aspect, bool integer_scale);

// The taps of one direction (tests): `count` output samples each standing
// for `step` output pixels (1 for luma, 2 for chroma), the picture at
// [start, start + length) of the output, its `frame` samples repeated
// `factor` times each before the linear step.
ScaleTaps scale_taps(int count, int step, int start, int length, int frame, int factor);

// The frame scaled into `out` (scaler->width x scaler->height). The frame
// is the back buffer (pixels, pitch, format); with an indexed source that
// indexed_path_fits, its pictures' rows are read from the indices through
// `tables` instead.
void scale_frame_to_yuv420(FrameScaler* scaler, const IndexedFrameSource* source, const PaletteYuv* tables,
                           const uint8_t* pixels, int pitch, const PixelFormatInfo& format,
                           const Yuv420Planes& out);
