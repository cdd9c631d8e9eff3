// The triangle fillers: affine texture mapping of one screen triangle into
// the 320x200 object frame, with or without a per-pixel depth test. The
// caller writes filler_vertices, then calls one filler.
#pragma once

#include <cstdint>

struct FillerVertex {
    int32_t x;      // screen column
    int32_t y;      // screen row
    int32_t u;      // texture column, 16.16; wraps at 256 texels
    int32_t v;      // texture row, 16.16
    int32_t depth;  // larger is nearer; read by fill_textured_depth only
};

extern FillerVertex filler_vertices[3];

// The drawable rectangle; the maxima are exclusive. The fillers may write
// column x_min - 1 (see fill_textured), so x_min must be at least 1.
struct ClipBounds {
    int32_t x_min;
    int32_t x_max;
    int32_t y_min;
    int32_t y_max;
};
extern ClipBounds clip_bounds;

// Bytes from one destination row to the next, and the offset of each row.
extern int32_t filler_pitch;
extern int32_t filler_row_offsets[200];

// Draws the triangle of filler_vertices with `texture` (256x256 indices)
// into `destination`. Rows run from the top vertex's row to the row above
// the bottom vertex's; each span ends before its right edge's column.
// Intended: a vertex's column x starts its edge at x * 65535 in 16.16, just
// below x, so a left end at a vertex can fall on column x - 1.
void fill_textured(const uint8_t* texture, uint8_t* destination);

// The same without sub-pixel correction, drawing only where the triangle's
// depth is greater than depth_buffer's (same index as the pixel), which it
// then records.
void fill_textured_depth(const uint8_t* texture, uint8_t* destination, int32_t* depth_buffer);
