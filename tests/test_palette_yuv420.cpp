// Frames for the video encoder made from the indices and their colours
// against those made from the back buffer's pixels as the capture made
// them before (decode_row_to_rgb, then rgb_rows_to_yuv420): the same bytes
// in every pixel format, for palettes from random to the extremes, odd
// sizes, and a picture doubled between rows of black or of anything else.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "capture/capture.h"
#include "capture/palette_yuv420.h"
#include "capture/yuv420.h"
#include "core/row_convert.h"
#include "platform/display.h"
#include "platform/indexed_source.h"

namespace {

struct Random {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

const DisplayPixelFormat formats[] = {DisplayPixelFormat::rgb32, DisplayPixelFormat::rgb32_swapped,
                                      DisplayPixelFormat::rgb24, DisplayPixelFormat::rgb24_swapped,
                                      DisplayPixelFormat::rgb565, DisplayPixelFormat::rgb565_swapped};

// Palettes: random colours, the extremes of each component, and greys.
std::vector<uint32_t> palette(int kind, Random& random)
{
    std::vector<uint32_t> table(256);
    for (uint32_t i = 0; i < 256; ++i) {
        if (kind == 0)
            table[i] = random.next() & 0xFFFFFF;
        else if (kind == 1)
            table[i] = (i & 1 ? 0xFF0000u : 0) | (i & 2 ? 0xFF00u : 0) | (i & 4 ? 0xFFu : 0) | (i & 8 ? 0x010101u : 0);
        else
            table[i] = i << 16 | i << 8 | i;
    }
    return table;
}

struct BackBuffer {
    std::vector<uint8_t> pixels;
    int pitch = 0;
    PixelFormatInfo format;
};

// `frame` of width x height true-colour pixels into a back buffer of the
// format, with a pitch wider than its rows.
BackBuffer back_buffer(const std::vector<uint32_t>& frame, int width, int height, DisplayPixelFormat kind)
{
    BackBuffer b;
    b.format = pixel_format_info(kind);
    RowConverter convert = choose_row_converter(b.format.bits, b.format.red_mask, b.format.green_mask, b.format.blue_mask);
    b.pitch = width * (b.format.bits / 8) + 13;
    b.pixels.assign(static_cast<size_t>(b.pitch) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        convert(frame.data() + static_cast<size_t>(y) * width, b.pixels.data() + static_cast<size_t>(y) * b.pitch, width);
    return b;
}

// The capture's conversion before the colour tables, written out here.
std::vector<uint8_t> converted_from_pixels(const BackBuffer& b, int width, int height)
{
    std::vector<uint8_t> out(yuv420_size(width, height));
    Yuv420Planes planes = yuv420_planes_in(out.data(), width, height);
    size_t chroma_width = static_cast<size_t>((width + 1) / 2);
    std::vector<uint8_t> top(static_cast<size_t>(width) * 3), bottom(top.size());
    for (int y = 0; y < height; y += 2) {
        bool pair = y + 1 < height;
        decode_row_to_rgb(b.pixels.data() + static_cast<size_t>(y) * b.pitch, b.format, width, top.data());
        if (pair)
            decode_row_to_rgb(b.pixels.data() + static_cast<size_t>(y + 1) * b.pitch, b.format, width, bottom.data());
        rgb_rows_to_yuv420(top.data(), pair ? bottom.data() : top.data(), width, planes.y + static_cast<size_t>(y) * width,
                           planes.y + static_cast<size_t>(pair ? y + 1 : y) * width,
                           planes.u + static_cast<size_t>(y / 2) * chroma_width,
                           planes.v + static_cast<size_t>(y / 2) * chroma_width);
    }
    return out;
}

// The table's colours as the back buffer holds them.
std::vector<uint8_t> colours_of(const std::vector<uint32_t>& table, DisplayPixelFormat kind)
{
    PixelFormatInfo f = pixel_format_info(kind);
    RowConverter convert = choose_row_converter(f.bits, f.red_mask, f.green_mask, f.blue_mask);
    std::vector<uint8_t> colours(256 * 4, 0);
    convert(table.data(), colours.data(), 256);
    return colours;
}

std::vector<uint8_t> converted_from_indices(const IndexedFrameSource& source, const BackBuffer& b, int width,
                                            int height)
{
    PaletteYuv tables;
    palette_yuv_from(source.colours, b.format, &tables);
    std::vector<uint8_t> out(yuv420_size(width, height), 0x5A);
    EXPECT_TRUE(indexed_path_fits(source, width, height));
    indexed_to_yuv420(source, tables, b.pixels.data(), b.pitch, b.format, yuv420_planes_in(out.data(), width, height));
    return out;
}

TEST(PaletteYuv420, AnIndexedFrameGivesTheBytesOfItsPixels)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{640, 480}, {320, 200}, {7, 5}, {1, 1}, {2, 3}, {33, 17}, {1, 4}};
    Random random{12345};
    for (DisplayPixelFormat kind : formats) {
        for (int palette_kind = 0; palette_kind < 3; ++palette_kind) {
            std::vector<uint32_t> table = palette(palette_kind, random);
            std::vector<uint8_t> colours = colours_of(table, kind);
            for (Size size : sizes) {
                std::vector<uint8_t> indices(static_cast<size_t>(size.width) * size.height);
                for (uint8_t& i : indices)
                    i = static_cast<uint8_t>(random.next());
                std::vector<uint32_t> frame(indices.size());
                for (size_t i = 0; i < indices.size(); ++i)
                    frame[i] = table[indices[i]];
                BackBuffer b = back_buffer(frame, size.width, size.height, kind);
                IndexedFrameSource source{indices.data(), size.width, size.height, 1, 0, 0, colours.data(), false};
                EXPECT_EQ(converted_from_indices(source, b, size.width, size.height),
                          converted_from_pixels(b, size.width, size.height))
                    << "format " << static_cast<int>(kind) << ", palette " << palette_kind << ", " << size.width
                    << "x" << size.height;
            }
        }
    }
}

// A 320x200 picture doubled into rows 40 to 439 of 640x480 (and other
// sizes, one of an odd height): the rows around it black, or holding
// anything (an older picture), which the back buffer then tells.
TEST(PaletteYuv420, ADoubledPictureGivesTheBytesOfItsPixelsWhateverSurroundsIt)
{
    struct Layout {
        int width, height;  // of the picture
        int top;            // its first row in the frame
        int frame_height;
    };
    const Layout layouts[] = {{320, 200, 40, 480}, {5, 3, 2, 11}, {1, 1, 0, 2}, {4, 2, 6, 10}};
    Random random{777};
    for (DisplayPixelFormat kind : formats) {
        std::vector<uint32_t> table = palette(0, random);
        std::vector<uint8_t> colours = colours_of(table, kind);
        for (Layout l : layouts) {
            for (bool black : {true, false}) {
                int width = 2 * l.width, height = l.frame_height;
                std::vector<uint8_t> indices(static_cast<size_t>(l.width) * l.height);
                for (uint8_t& i : indices)
                    i = static_cast<uint8_t>(random.next());
                std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
                for (uint32_t& p : frame)
                    p = black ? 0 : random.next() & 0xFFFFFF;
                for (int y = 0; y < 2 * l.height; ++y)
                    for (int x = 0; x < width; ++x)
                        frame[static_cast<size_t>(l.top + y) * width + x] = table[indices[(y / 2) * l.width + x / 2]];
                BackBuffer b = back_buffer(frame, width, height, kind);
                IndexedFrameSource source{indices.data(), l.width, l.height, 2, 0, l.top, colours.data(), black};
                EXPECT_EQ(converted_from_indices(source, b, width, height), converted_from_pixels(b, width, height))
                    << "format " << static_cast<int>(kind) << ", " << l.width << "x" << l.height << " at row " << l.top
                    << (black ? " between black" : " between other rows");
            }
        }
    }
}

TEST(PaletteYuv420, OnlyPicturesThatSpanTheFrameTakeTheIndexedPath)
{
    uint8_t index = 0, colour[4] = {};
    struct Case {
        IndexedFrameSource source;
        bool fits;
    };
    const Case cases[] = {
        {{&index, 640, 480, 1, 0, 0, colour, false}, true},
        {{&index, 320, 200, 2, 0, 40, colour, true}, true},
        {{&index, 320, 200, 2, 0, 41, colour, true}, false},   // odd rows: chroma would mix two pictures
        {{&index, 320, 200, 2, 0, 281, colour, true}, false},  // past the frame's end
        {{&index, 300, 200, 2, 0, 40, colour, true}, false},   // narrower than the frame
        {{&index, 320, 200, 1, 0, 0, colour, true}, false},
        {{&index, 640, 480, 3, 0, 0, colour, true}, false},
        {{nullptr, 640, 480, 1, 0, 0, colour, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(indexed_path_fits(c.source, 640, 480), c.fits)
            << c.source.width << "x" << c.source.height << " x" << c.source.scale << " at " << c.source.y;
}

}  // namespace
