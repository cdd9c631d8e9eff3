// A recording at another size than the frame's (--capture-size): the
// picture as a window of that size shows it. Held to an independent
// reckoning: the frame repeated by the fit's whole factors, then sampled
// linearly at each output sample's centre (edges held), in floating point
// (within 2 steps: the scaler's weights are 256ths, rounded each way);
// black bars around the rectangle the fit gives; whole factors alone copy
// pixels exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "capture/palette_yuv420.h"
#include "capture/scaled_yuv420.h"
#include "capture/yuv420.h"
#include "core/row_convert.h"
#include "platform/picture_fit.h"

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> table;
    std::vector<uint8_t> colours;  // the table as rgb32 back-buffer pixels
    PaletteYuv tables;
};

// Blocks of random colours, so that edges and flat areas both occur.
Picture picture(int width, int height, int block, uint32_t seed)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.table.resize(256);
    for (uint32_t& c : p.table) {
        seed = seed * 1664525u + 1013904223u;
        c = seed >> 8;
    }
    p.indices.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x / block) * 37 + (y / block) * 101);
    p.colours.assign(256 * 4, 0);
    copy_row_32(p.table.data(), p.colours.data(), 256);
    palette_yuv_from(p.colours.data(), pixel_format_info(DisplayPixelFormat::rgb32), &p.tables);
    return p;
}

// The value of a plane (one byte per frame pixel, from `value`) at output
// coordinate `at` of one direction: the whole-factor picture sampled
// linearly, or -1 in a bar.
struct Sample {
    int a, b;
    double weight;  // of b
    bool bar;
};

Sample reference_sample(double centre, int start, int length, int frame, int factor)
{
    if (centre < start || centre >= start + length)
        return {0, 0, 0, true};
    int whole = frame * factor;
    double at = (centre - start) * whole / length - 0.5;
    int k = static_cast<int>(std::floor(at));
    double f = at - k;
    int k0 = std::clamp(k, 0, whole - 1), k1 = std::clamp(k + 1, 0, whole - 1);
    return {k0 / factor, k1 / factor, f, false};
}

double reference_value(const Picture& p, const uint8_t* plane_of_index, const PictureFit& fit, double cx, double cy,
                       double bar)
{
    Sample sx = reference_sample(cx, fit.x, fit.width, p.width, fit.factor_x);
    Sample sy = reference_sample(cy, fit.y, fit.height, p.height, fit.factor_y);
    if (sx.bar || sy.bar)
        return bar;
    auto at = [&](int x, int y) { return static_cast<double>(plane_of_index[p.indices[static_cast<size_t>(y) * p.width + x]]); };
    double top = at(sx.a, sy.a) * (1 - sx.weight) + at(sx.b, sy.a) * sx.weight;
    double bottom = at(sx.a, sy.b) * (1 - sx.weight) + at(sx.b, sy.b) * sx.weight;
    return top * (1 - sy.weight) + bottom * sy.weight;
}

std::vector<uint8_t> scaled(const Picture& p, int width, int height, bool integer_scale, FrameScaler* scaler)
{
    EXPECT_TRUE(frame_scaler_prepare(scaler, p.width, p.height, width, height, PictureAspect::four_three, integer_scale));
    IndexedFrameSource source{p.indices.data(), p.width, p.height, 1, 0, 0, p.colours.data(), false};
    std::vector<uint8_t> out(yuv420_size(width, height), 0x5A);
    scale_frame_to_yuv420(scaler, &source, &p.tables, nullptr, 0, pixel_format_info(DisplayPixelFormat::rgb32),
                          yuv420_planes_in(out.data(), width, height));
    return out;
}

TEST(ScaledYuv420, EverySampleIsTheLinearMixOfTheWholeFactorPicture)
{
    struct Case {
        int frame_width, frame_height, width, height;
    };
    const Case cases[] = {
        {640, 480, 1440, 1080},  // x2.25: whole factor 3, then down
        {320, 200, 1440, 1080},  // 4:3 rows of 1.2
        {640, 480, 1920, 1080},  // bars left and right
        {320, 200, 1000, 1000},  // bars above and below, odd placement of the fit
        {64, 48, 50, 38},        // smaller than the frame
    };
    for (const Case& c : cases) {
        Picture p = picture(c.frame_width, c.frame_height, 3, 99);
        FrameScaler scaler;
        std::vector<uint8_t> out = scaled(p, c.width, c.height, false, &scaler);
        Yuv420Planes planes = yuv420_planes_in(out.data(), c.width, c.height);
        const PictureFit& fit = scaler.fit;
        PictureFit want = fit_picture(c.frame_width, c.frame_height, c.width, c.height, PictureAspect::four_three, false);
        EXPECT_EQ(fit.x, want.x);
        EXPECT_EQ(fit.width, want.width);
        EXPECT_EQ(fit.height, want.height);
        int worst = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                double r = reference_value(p, p.tables.luma, fit, x + 0.5, y + 0.5, 16);
                worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(planes.y[static_cast<size_t>(y) * c.width + x] - r) - 1e-9)));
            }
        int chroma_width = (c.width + 1) / 2;
        for (int y = 0; y < (c.height + 1) / 2; ++y)
            for (int x = 0; x < chroma_width; ++x) {
                double u = reference_value(p, p.tables.blue, fit, 2 * x + 1.0, 2 * y + 1.0, 128);
                double v = reference_value(p, p.tables.red, fit, 2 * x + 1.0, 2 * y + 1.0, 128);
                size_t at = static_cast<size_t>(y) * chroma_width + x;
                worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(planes.u[at] - u) - 1e-9)));
                worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(planes.v[at] - v) - 1e-9)));
            }
        // Weights in 256ths, and a rounding after each direction.
        EXPECT_LE(worst, 2) << c.frame_width << "x" << c.frame_height << " to " << c.width << "x" << c.height;
    }
}

TEST(ScaledYuv420, WholeFactorsCopyEachPixelIntoItsBlockBetweenBlackBars)
{
    // 320x200 into 1440x1080 by whole factors: 4 across, 5 down (the
    // nearest to 4 x 1.2), 1280x1000 in the middle.
    Picture p = picture(320, 200, 1, 5);
    FrameScaler scaler;
    std::vector<uint8_t> out = scaled(p, 1440, 1080, true, &scaler);
    Yuv420Planes planes = yuv420_planes_in(out.data(), 1440, 1080);
    ASSERT_EQ(scaler.fit.factor_x, 4);
    ASSERT_EQ(scaler.fit.factor_y, 5);
    ASSERT_EQ(scaler.fit.x, 80);
    ASSERT_EQ(scaler.fit.y, 40);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1440; ++x) {
            bool inside = x >= 80 && x < 1360 && y >= 40 && y < 1040;
            uint8_t want = inside ? p.tables.luma[p.indices[static_cast<size_t>((y - 40) / 5) * 320 + (x - 80) / 4]] : 16;
            ASSERT_EQ(planes.y[static_cast<size_t>(y) * 1440 + x], want) << x << "," << y;
        }
    // A chroma sample inside one pixel's block is that pixel's own.
    for (int cy = 20; cy < 520; ++cy)
        for (int cx = 40; cx < 680; ++cx) {
            int top = 2 * cy - 40, left = 2 * cx - 80;
            if (top / 5 != (top + 1) / 5)
                continue;
            uint8_t i = p.indices[static_cast<size_t>(top / 5) * 320 + left / 4];
            ASSERT_EQ(planes.u[static_cast<size_t>(cy) * 720 + cx], p.tables.blue[i]) << cx << "," << cy;
            ASSERT_EQ(planes.v[static_cast<size_t>(cy) * 720 + cx], p.tables.red[i]) << cx << "," << cy;
        }
    EXPECT_EQ(planes.u[0], 128);
    EXPECT_EQ(planes.v[719], 128);
}

}  // namespace

namespace {

// A doubled picture between black rows, scaled from its indices, against
// the same frame scaled from its pixels: the same bytes.
TEST(ScaledYuv420, ADoubledPictureScalesAsItsPixelsDo)
{
    Picture p = picture(320, 200, 2, 31);
    std::vector<uint32_t> frame(640 * 480, 0);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x)
            frame[static_cast<size_t>(40 + y) * 640 + x] = p.table[p.indices[static_cast<size_t>(y / 2) * 320 + x / 2]];
    int pitch = 640 * 4 + 32;
    std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * 480, 0);
    for (int y = 0; y < 480; ++y)
        copy_row_32(frame.data() + static_cast<size_t>(y) * 640, pixels.data() + static_cast<size_t>(y) * pitch, 640);
    PixelFormatInfo format = pixel_format_info(DisplayPixelFormat::rgb32);
    IndexedFrameSource source{p.indices.data(), 320, 200, 2, 0, 40, p.colours.data(), true};
    for (bool integer_scale : {false, true}) {
        FrameScaler scaler;
        ASSERT_TRUE(frame_scaler_prepare(&scaler, 640, 480, 1440, 1080, PictureAspect::four_three, integer_scale));
        std::vector<uint8_t> from_indices(yuv420_size(1440, 1080)), from_pixels(from_indices.size());
        scale_frame_to_yuv420(&scaler, &source, &p.tables, nullptr, 0, format,
                              yuv420_planes_in(from_indices.data(), 1440, 1080));
        scale_frame_to_yuv420(&scaler, nullptr, nullptr, pixels.data(), pitch, format,
                              yuv420_planes_in(from_pixels.data(), 1440, 1080));
        EXPECT_EQ(from_indices, from_pixels) << (integer_scale ? "whole factors" : "the fit");
    }
}

}  // namespace
