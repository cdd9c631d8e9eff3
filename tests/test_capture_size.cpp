// --capture-size: the option's values, and a video recorded at another
// size holding the picture as a window of that size shows it (a 320x200
// frame, red on the left and blue on the right, at 4:3 in 800x480: 640x480
// in the middle between black bars), at that size.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "core/state.h"
#include "show/options.h"
#include "support_headless.h"
#include "support_music_play.h"
#include "support_pack.h"

namespace {

namespace fs = std::filesystem;

// Takes `args` by value because it puts the program name in front, where parse_options gets it as
// argv[0]; callers list only the options themselves.
bool parse(std::vector<const char*> args, Options* options, std::string* error)
{
    args.insert(args.begin(), "brovanel");
    return parse_options(static_cast<int>(args.size()), const_cast<char**>(args.data()), options, error);
}

TEST(CaptureSize, TakesEvenSizesUpToEightKAndNeedsACapture)
{
    Options options;
    std::string error;
    ASSERT_TRUE(parse({"--capture", "show.mp4", "--capture-size", "2880x2160"}, &options, &error)) << error;
    EXPECT_EQ(options.capture_width, 2880);
    EXPECT_EQ(options.capture_height, 2160);
    // One reason each: an odd width, a missing height, no "x" at all, a width past the limit (7682
    // is even, so parity is not what refuses it), an empty size, and a size without --capture.
    const std::vector<std::vector<const char*>> refused = {
        {"--capture", "show.mp4", "--capture-size", "1441x1080"},
        {"--capture", "show.mp4", "--capture-size", "1440x"},
        {"--capture", "show.mp4", "--capture-size", "1440"},
        {"--capture", "show.mp4", "--capture-size", "7682x4320"},
        {"--capture", "show.mp4", "--capture-size", "0x0"},
        {"--headless", "--capture-size", "1440x1080"},
    };
    for (const auto& args : refused) {
        // Fresh options for each case, so nothing an earlier parse stored can affect the next.
        Options o;
        EXPECT_FALSE(parse(args, &o, &error)) << args.back();
        EXPECT_NE(error.find("--capture-size"), std::string::npos) << error;
    }
}

// The video's frame `index` as RGB, by ffmpeg.
std::vector<uint8_t> decoded_frame(const std::string& video, int index, int width, int height)
{
    std::string raw = video + ".rgb";
    int status = 0;
    // The backslash reaches ffmpeg, where it keeps the comma inside eq(); a bare comma would start
    // another filter. `n` counts from 0.
    support_pack::run("ffmpeg -v error -y -i '" + video + "' -vf 'select=eq(n\\," + std::to_string(index) +
                          ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + raw + "'",
                      &status);
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 3);
    FILE* file = std::fopen(raw.c_str(), "rb");
    if (!file)
        return {};
    size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    std::remove(raw.c_str());
    // ffmpeg's status is not looked at here: a failed run shows as a missing file or a short read,
    // and both give an empty vector.
    return got == bytes.size() ? bytes : std::vector<uint8_t>();
}

TEST(CaptureSize, TheVideoHoldsThePictureAsAWindowOfItsSizeShowsIt)
{
    int status = 0;
    support_pack::run("ffprobe -version", &status);
    if (status != 0)
        GTEST_SKIP() << "no ffmpeg";
    std::string folder = temp_path("capture_size");
    // A run stopped by an ASSERT never reaches the removal at the end, so its leftovers are
    // cleared here.
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string path = folder + "/show.mkv";
    capture_set_size(800, 480, PictureAspect::four_three, false);
    std::string error;
    ASSERT_TRUE(capture_start(path, &error)) << error;
    start_headless(320, 200);
    std::vector<uint32_t> frame(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            frame[static_cast<size_t>(y) * 320 + x] = x < 160 ? 0xFF0000u : 0x0000FFu;
    // 800 stereo samples are 1/60 s at 48 kHz, the sound of one frame.
    std::vector<int16_t> sound(2 * 800, 0);
    for (int i = 0; i < 12; ++i) {
        capture_audio(sound.data(), 800);
        show_true_color_frame(frame.data());
    }
    testing::internal::CaptureStderr();
    bool finished = capture_finish(&error);
    testing::internal::GetCapturedStderr();
    // Put back before `finished` is asserted: ASSERT_TRUE leaves the test on failure, and the size
    // would stay set for later tests in this process.
    capture_set_size(0, 0, PictureAspect::four_three, false);
    ASSERT_TRUE(finished) << error;

    // p=0 drops the section name, leaving just the two numbers and a newline.
    std::string size = support_pack::run("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                                         "-of csv=p=0 '" + path + "'",
                                         &status);
    EXPECT_EQ(size, "800,480\n");
    std::vector<uint8_t> rgb = decoded_frame(path, 6, 800, 480);
    ASSERT_FALSE(rgb.empty());
    // Each channel may be off by 24, since encoding and colour conversion shift values slightly.
    auto near = [&](int x, int y, int r, int g, int b) {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * 800 + x) * 3;
        return std::abs(p[0] - r) <= 24 && std::abs(p[1] - g) <= 24 && std::abs(p[2] - b) <= 24;
    };
    struct Point {
        int x, y;
        int r, g, b;
        const char* what;
    };
    // The picture covers x 80 to 719, with the colours meeting at 400. Across, each source pixel
    // becomes two: x 390 comes from column (390 - 80) / 2 = 155, red, and 410 from 165, blue. The
    // points at y 10 and 470 show that it fills the full height.
    const Point points[] = {
        {20, 240, 0, 0, 0, "the bar on the left"},   {779, 100, 0, 0, 0, "the bar on the right"},
        {100, 10, 255, 0, 0, "red at the picture's top left"}, {390, 470, 255, 0, 0, "red just left of the middle"},
        {410, 240, 0, 0, 255, "blue just right of the middle"}, {700, 470, 0, 0, 255, "blue at the bottom right"},
    };
    for (const Point& p : points) {
        const uint8_t* got = rgb.data() + (static_cast<size_t>(p.y) * 800 + p.x) * 3;
        EXPECT_TRUE(near(p.x, p.y, p.r, p.g, p.b))
            << p.what << " at " << p.x << "," << p.y << ": " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]);
    }
    fs::remove_all(folder);
}

}  // namespace
