// --quality: the x264 preset and CRF that --help names for each quality
// are the ones its captures are encoded with, as x264 itself records its
// settings in the stream it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "show/options.h"
#include "support_headless.h"
#include "support_music_play.h"

namespace {

namespace fs = std::filesystem;

std::string quality_help()
{
    for (const OptionHelp& option : option_help())
        if (std::string(option.name) == "--quality")
            return option.help;
    return "";
}

// x264's subpixel refinement (subme) for each of its presets: the one
// setting of its record that tells them all apart.
int subme_of(const std::string& preset)
{
    const std::pair<const char*, int> presets[] = {
        {"ultrafast", 0}, {"superfast", 1}, {"veryfast", 2}, {"faster", 4},  {"fast", 6},
        {"medium", 7},    {"slow", 8},      {"slower", 9},   {"veryslow", 10}, {"placebo", 11},
    };
    for (const auto& [name, subme] : presets)
        if (preset == name)
            return subme;
    return -1;
}

// The settings x264 wrote into the stream ("cabac=1 ref=3 ... crf=18.0
// ..."), or "" when the file holds none.
std::string x264_record(const std::string& path)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "";
    char block[65536];
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, n);
    std::fclose(file);
    size_t at = bytes.find("x264 - core");
    if (at == std::string::npos || (at = bytes.find(" - options: ", at)) == std::string::npos)
        return "";
    at += 12;
    size_t end = bytes.find('\0', at);
    return " " + bytes.substr(at, end == std::string::npos ? std::string::npos : end - at) + " ";
}

bool quality_named(const std::string& name, CaptureQuality* quality)
{
    std::vector<const char*> args = {"brovanel", "--capture", "show.mp4", "--quality", name.c_str()};
    Options options;
    std::string error;
    if (!parse_options(static_cast<int>(args.size()), const_cast<char**>(args.data()), &options, &error))
        return false;
    *quality = options.quality;
    return true;
}

// A short capture at `quality` to `path`: 20 frames of a moving gradient.
bool capture_at(CaptureQuality quality, const std::string& path, std::string* error)
{
    capture_set_quality(quality);
    if (!capture_start(path, error))
        return false;
    start_headless(320, 200);
    std::vector<int16_t> sound(2 * 800, 0);
    std::vector<uint32_t> frame(640 * 480);
    for (int shown = 0; shown < 20; ++shown) {
        capture_audio(sound.data(), 800);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<uint32_t>((i % 640 + shown * 3) & 0xff) * 0x010101u;
        show_true_color_frame(frame.data());
    }
    testing::internal::CaptureStderr();
    bool finished = capture_finish(error);
    testing::internal::GetCapturedStderr();
    return finished;
}

TEST(CaptureQualityHelp, EachQualityIsEncodedWithThePresetAndCrfHelpNames)
{
    std::string help = quality_help();
    ASSERT_FALSE(help.empty());
    std::string folder = temp_path("quality_help");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // "NAME (PRESET CRF N: ..." or "NAME (the default; PRESET CRF N: ...".
    const std::regex stated(R"(([a-z]+) \((the default; )?([a-z]+) CRF ([0-9]+):)");
    std::set<CaptureQuality> seen;
    int defaults = 0;
    for (std::sregex_iterator it(help.begin(), help.end(), stated), end; it != end; ++it) {
        std::string name = (*it)[1], preset = (*it)[3], crf = (*it)[4];
        SCOPED_TRACE(name);
        CaptureQuality quality{};
        ASSERT_TRUE(quality_named(name, &quality)) << "--help names a quality --quality refuses";
        seen.insert(quality);
        if ((*it)[2].matched) {
            ++defaults;
            EXPECT_EQ(Options().quality, quality) << "the default --help names is not the default";
        }
        ASSERT_GE(subme_of(preset), 0) << preset << " is no x264 preset";
        std::string path = folder + "/" + name + ".mp4";
        std::string error;
        ASSERT_TRUE(capture_at(quality, path, &error)) << error;
        std::string record = x264_record(path);
        ASSERT_FALSE(record.empty()) << path << " holds no x264 settings";
        EXPECT_NE(record.find(" crf=" + crf + ".0 "), std::string::npos) << record;
        EXPECT_NE(record.find(" subme=" + std::to_string(subme_of(preset)) + " "), std::string::npos)
            << preset << ": " << record;
    }
    capture_set_quality(Options().quality);
    EXPECT_EQ(seen.size(), 3u) << "--help names each of the three qualities once: " << help;
    EXPECT_EQ(defaults, 1) << help;
    fs::remove_all(folder);
}

}  // namespace
