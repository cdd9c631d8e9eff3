// The capture's PNG writers work side by side, so frames finish out of
// order; after a failure what stays on disk must still be frames 0 to n-1
// without a gap, and the failure must name the file.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/png_queue.h"
#include "support_data.h"

namespace fs = std::filesystem;

namespace {

std::string frame_name(const std::string& folder, uint64_t n)
{
    return folder + "/frame-" + std::to_string(n) + ".png";
}

struct ReadPng {
    std::vector<uint8_t> rgb;  // decoded to RGB whatever the file's kind
    bool indexed = false;
};

ReadPng read_png(const std::string& file)
{
    ReadPng read;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return read;
    read.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    image.format = PNG_FORMAT_RGB;
    read.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, read.rgb.data(), 0, nullptr))
        read.rgb.clear();
    return read;
}

// A 64x48 frame with `colours` different colours, each used in a run.
std::vector<uint8_t> frame_of_colours(int colours)
{
    std::vector<uint8_t> rgb(64 * 48 * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        uint32_t c = static_cast<uint32_t>(i * colours / (rgb.size() / 3));
        rgb[3 * i] = static_cast<uint8_t>(c * 37);
        rgb[3 * i + 1] = static_cast<uint8_t>(c >> 3);
        rgb[3 * i + 2] = static_cast<uint8_t>(255 - c);
    }
    return rgb;
}

}  // namespace

TEST(PngQueue, AllFramesAreWrittenAndCounted)
{
    std::string folder = support_data::make_scratch_folder();
    std::vector<uint8_t> rgb(64 * 48 * 3, 90);
    png_queue_start(3, 4);
    for (uint64_t n = 0; n < 40; ++n)
        png_queue_push(n, frame_name(folder, n), rgb, 64, 48);
    EXPECT_EQ(png_queue_finish(), 40u);
    std::string reason;
    EXPECT_FALSE(png_queue_failed(&reason));
    for (uint64_t n = 0; n < 40; ++n)
        EXPECT_GT(fs::file_size(frame_name(folder, n)), 0u) << n;
}

TEST(PngQueue, AFailedFrameLeavesTheFramesBeforeItAndNoneAfter)
{
    // Frame `bad` goes to a folder that does not exist; the frames queued
    // after it may already be written by the other writers when it fails.
    const uint64_t cases[] = {0, 1, 7, 23};
    for (uint64_t bad : cases) {
        SCOPED_TRACE(bad);
        std::string folder = support_data::make_scratch_folder();
        std::string missing = folder + "/missing/frame.png";
        std::vector<uint8_t> rgb(320 * 200 * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(i * 7 / 3);
        png_queue_start(4, 8);
        for (uint64_t n = 0; n < 30; ++n)
            png_queue_push(n, n == bad ? missing : frame_name(folder, n), rgb, 320, 200);
        EXPECT_EQ(png_queue_finish(), bad);
        std::string reason;
        ASSERT_TRUE(png_queue_failed(&reason));
        EXPECT_NE(reason.find("cannot write " + missing + ": No such file or directory"), std::string::npos)
            << reason;
        for (uint64_t n = 0; n < 30; ++n)
            EXPECT_EQ(fs::exists(frame_name(folder, n)), n < bad) << n;
    }
}

TEST(PngQueue, FramesKeepTheirPixelsWithOrWithoutAPalette)
{
    // Up to 256 colours a frame is written as indices with a palette;
    // beyond, as RGB. Either way it reads back to the same pixels.
    const struct {
        int colours;
        bool indexed;
    } cases[] = {{1, true}, {2, true}, {255, true}, {256, true}, {257, false}, {3000, false}};
    std::string folder = support_data::make_scratch_folder();
    png_queue_start(2, 2);
    for (size_t n = 0; n < std::size(cases); ++n)
        png_queue_push(n, frame_name(folder, n), frame_of_colours(cases[n].colours), 64, 48);
    ASSERT_EQ(png_queue_finish(), std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].colours);
        ReadPng read = read_png(frame_name(folder, n));
        EXPECT_EQ(read.rgb, frame_of_colours(cases[n].colours));
        EXPECT_EQ(read.indexed, cases[n].indexed);
    }
}

TEST(PngQueue, AFrameLikeTheOneBeforeIsWrittenWithItsOwnPixels)
{
    // Frames equal to the one before share its compression; each file must
    // still hold its own frame, also when an earlier picture comes back.
    const int colours[] = {5, 5, 5, 300, 300, 5, 7, 7};
    std::string folder = support_data::make_scratch_folder();
    png_queue_start(3, 3);
    for (size_t n = 0; n < std::size(colours); ++n)
        png_queue_push(n, frame_name(folder, n), frame_of_colours(colours[n]), 64, 48);
    ASSERT_EQ(png_queue_finish(), std::size(colours));
    for (size_t n = 0; n < std::size(colours); ++n)
        EXPECT_EQ(read_png(frame_name(folder, n)).rgb, frame_of_colours(colours[n])) << n;
}
