/*
 * Turns an indexed picture into planar 4:2:0 through tables worked out once for 256 colours, and
 * converts back-buffer rows pixel by pixel where the picture does not reach. indexed_path_fits
 * comes first, since indexed_to_yuv420 takes the geometry it accepts for granted; the tables must
 * already be filled by palette_yuv_from. Work goes in pairs of rows, because two luma rows share
 * one chroma row. The planes are written in place through the caller's pointers.
 */
#include "capture/palette_yuv420.h"

#include <cstring>
#include <vector>

#include "capture/capture.h"
#include "capture/yuv420.h"

namespace {

// The weights of one sign add up to 112, so a term lies within 112 x 255 = 28560 either side of
// zero; with the bias it is 4208 to 61328, never negative.
constexpr uint32_t term_bias = 32768;

// Four biased terms summed, back to the chroma byte: the bias of four
// (4 x 32768 = 128 x 1024) is the 128 the formula adds.
uint8_t chroma_of_terms(uint32_t sum)
{
    // Adding 512, half of 1024, rounds to nearest. Four grey pixels sum to 131072 and give 128;
    // the extreme sums 16832 and 245312 give 16 and 240, so the cast loses nothing.
    return static_cast<uint8_t>((sum + 512) >> 10);
}

// first_row must be even, or its chroma row would be shared with the row above. An empty range
// writes nothing.
void black_rows(const Yuv420Planes& planes, int first_row, int end_row)
{
    size_t chroma_width = static_cast<size_t>((planes.width + 1) / 2);
    std::memset(planes.y + static_cast<size_t>(first_row) * planes.width, luma_of(0, 0, 0),
                static_cast<size_t>(end_row - first_row) * planes.width);
    // Rounding the end up takes in the chroma row of a last unpaired row: rows 4 to 4 of height 5
    // give c0 = 2, c1 = 3.
    int c0 = first_row / 2, c1 = (end_row + 1) / 2;
    std::memset(planes.u + c0 * chroma_width, blue_difference_of_sum(0, 0, 0), (c1 - c0) * chroma_width);
    std::memset(planes.v + c0 * chroma_width, red_difference_of_sum(0, 0, 0), (c1 - c0) * chroma_width);
}

// Rows of an indexed picture at scale 1: `top` and `bottom` (top again for
// the last row of an odd height) into two luma rows and a chroma row.
void indexed_rows(const uint8_t* top, const uint8_t* bottom, int width, const PaletteYuv& t, uint8_t* y_top,
                  uint8_t* y_bottom, uint8_t* u, uint8_t* v)
{
    for (int x = 0; x < width; ++x) {
        y_top[x] = t.luma[top[x]];
        y_bottom[x] = t.luma[bottom[x]];
    }
    int pairs = width / 2;
    for (int cx = 0; cx < pairs; ++cx) {
        // One 64-bit addition sums Cb and Cr together. Four low halves reach at most 245312, so
        // nothing carries into the high half.
        uint64_t sum = t.terms[top[2 * cx]] + t.terms[top[2 * cx + 1]] + t.terms[bottom[2 * cx]] +
                       t.terms[bottom[2 * cx + 1]];
        u[cx] = chroma_of_terms(static_cast<uint32_t>(sum));
        v[cx] = chroma_of_terms(static_cast<uint32_t>(sum >> 32));
    }
    if (width % 2 != 0) {
        // The last column of an odd width counts twice.
        uint64_t sum = 2 * (t.terms[top[width - 1]] + t.terms[bottom[width - 1]]);
        u[pairs] = chroma_of_terms(static_cast<uint32_t>(sum));
        v[pairs] = chroma_of_terms(static_cast<uint32_t>(sum >> 32));
    }
}

// One row of a picture whose indices each stand for a 2x2 block: both luma
// rows and the chroma row, each chroma sample a block of one colour.
void doubled_row(const uint8_t* row, int count, const PaletteYuv& t, uint8_t* y_top, uint8_t* y_bottom, uint8_t* u,
                 uint8_t* v)
{
    for (int x = 0; x < count; ++x) {
        uint8_t i = row[x];
        uint8_t luma = t.luma[i];
        y_top[2 * x] = luma;
        y_top[2 * x + 1] = luma;
        u[x] = t.blue[i];
        v[x] = t.red[i];
    }
    // Both luma rows of a doubled picture are equal, so the second is a copy of the finished
    // first.
    std::memcpy(y_bottom, y_top, static_cast<size_t>(2 * count));
}

}  // namespace

// The planes point into `bytes` and own nothing; it must hold yuv420_size bytes. For 5x3, luma
// takes 15 and each chroma plane 3 x 2 = 6, so u starts at 15, v at 21, and the total is 27.
Yuv420Planes yuv420_planes_in(uint8_t* bytes, int width, int height)
{
    Yuv420Planes planes;
    size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    planes.y = bytes;
    planes.u = bytes + static_cast<size_t>(width) * height;
    planes.v = planes.u + chroma;
    planes.width = width;
    planes.height = height;
    return planes;
}

size_t yuv420_size(int width, int height)
{
    return static_cast<size_t>(width) * height + 2 * static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
}

void palette_yuv_from(const uint8_t* colours, const PixelFormatInfo& format, PaletteYuv* t)
{
    uint8_t rgb[256 * 3];
    // The table is decoded as if it were a row of 256 pixels, so its colours go through the same
    // decoding as the back buffer's.
    decode_row_to_rgb(colours, format, 256, rgb);
    for (int i = 0; i < 256; ++i) {
        int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        t->luma[i] = luma_of(r, g, b);
        // The chroma functions take sums over a 2x2 block; four pixels of one colour sum to four
        // times each component.
        t->blue[i] = blue_difference_of_sum(4 * r, 4 * g, 4 * b);
        t->red[i] = red_difference_of_sum(4 * r, 4 * g, 4 * b);
        uint32_t blue_term = static_cast<uint32_t>(-38 * r - 74 * g + 112 * b + static_cast<int>(term_bias));
        uint32_t red_term = static_cast<uint32_t>(112 * r - 94 * g - 18 * b + static_cast<int>(term_bias));
        t->terms[i] = blue_term | static_cast<uint64_t>(red_term) << 32;
    }
}

void back_buffer_rows_to_yuv420(const uint8_t* pixels, int pitch, const PixelFormatInfo& format, int first_row,
                                int end_row, const Yuv420Planes& planes)
{
    int width = planes.width;
    size_t chroma_width = static_cast<size_t>((width + 1) / 2);
    // Kept per thread, so later calls reuse the memory and threads do not share it; it holds two
    // RGB rows of 3 bytes a pixel.
    thread_local std::vector<uint8_t> rows;
    rows.resize(static_cast<size_t>(width) * 6);
    uint8_t* top = rows.data();
    uint8_t* bottom = top + static_cast<size_t>(width) * 3;
    for (int y = first_row; y < end_row; y += 2) {
        // Tested against the frame's height, not end_row: an end_row short of the height must be
        // even, or the row at end_row is converted too.
        bool pair = y + 1 < planes.height;
        decode_row_to_rgb(pixels + static_cast<size_t>(y) * pitch, format, width, top);
        if (pair)
            decode_row_to_rgb(pixels + static_cast<size_t>(y + 1) * pitch, format, width, bottom);
        size_t row = static_cast<size_t>(y / 2) * chroma_width;
        // The last row of an odd height stands for two; its luma is written twice.
        rgb_rows_to_yuv420(top, pair ? bottom : top, width, planes.y + static_cast<size_t>(y) * width,
                           planes.y + static_cast<size_t>(pair ? y + 1 : y) * width, planes.u + row,
                           planes.v + row);
    }
}

bool indexed_path_fits(const IndexedFrameSource& s, int width, int height)
{
    if (!s.indices || !s.colours || s.width <= 0 || s.height <= 0)
        return false;
    if (s.scale == 1)
        return s.x == 0 && s.y == 0 && s.width == width && s.height == height;
    // An odd s.y would make each doubled row straddle two chroma rows. A 320x200 picture at row 40
    // fits 640x480, as 40 + 400 = 440.
    return s.scale == 2 && s.x == 0 && s.y % 2 == 0 && 2 * s.width == width && s.y + 2 * s.height <= height;
}

void indexed_to_yuv420(const IndexedFrameSource& s, const PaletteYuv& t, const uint8_t* pixels, int pitch,
                       const PixelFormatInfo& format, const Yuv420Planes& planes)
{
    int width = planes.width, height = planes.height;
    size_t chroma_width = static_cast<size_t>((width + 1) / 2);
    // At scale 1 the picture is the whole frame, so the back buffer is not read.
    if (s.scale == 1) {
        for (int y = 0; y < height; y += 2) {
            bool pair = y + 1 < height;
            const uint8_t* top = s.indices + static_cast<size_t>(y) * width;
            const uint8_t* bottom = pair ? top + width : top;
            size_t row = static_cast<size_t>(y / 2) * chroma_width;
            indexed_rows(top, bottom, width, t, planes.y + static_cast<size_t>(y) * width,
                         planes.y + static_cast<size_t>(pair ? y + 1 : y) * width, planes.u + row, planes.v + row);
        }
        return;
    }
    // Even, since s.y is, so the rows below start on a chroma row of their own.
    int picture_end = s.y + 2 * s.height;
    for (int y = 0; y < s.height; ++y) {
        int out = s.y + 2 * y;
        size_t row = static_cast<size_t>(out / 2) * chroma_width;
        doubled_row(s.indices + static_cast<size_t>(y) * s.width, s.width, t,
                    planes.y + static_cast<size_t>(out) * width, planes.y + static_cast<size_t>(out + 1) * width,
                    planes.u + row, planes.v + row);
    }
    // The rows above and below the picture.
    if (s.rest_black) {
        black_rows(planes, 0, s.y);
        black_rows(planes, picture_end, height);
    } else {
        back_buffer_rows_to_yuv420(pixels, pitch, format, 0, s.y, planes);
        back_buffer_rows_to_yuv420(pixels, pitch, format, picture_end, height, planes);
    }
}
