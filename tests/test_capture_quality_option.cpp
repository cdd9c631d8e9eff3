// --quality: each of its names reaches the capture's setting, balanced
// when it is not given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/options.h"

namespace {

// Runs parse_options on short argument lists and checks the quality it stores or the error it
// gives. parse puts a program name in front, since real arguments start at argv[1], and works on
// its own copy of the list, so the tables of cases stay unchanged. Each case gets fresh Options,
// so no setting leaks into the next.
bool parse(std::vector<const char*> args, Options* options, std::string* error)
{
    args.insert(args.begin(), "brovanel");
    return parse_options(static_cast<int>(args.size()), const_cast<char**>(args.data()), options, error);
}

TEST(CaptureQualityOption, EachNameSetsItsQualityAndBalancedIsTheDefault)
{
    struct Case {
        std::vector<const char*> args;
        CaptureQuality quality;
    };
    const Case cases[] = {
        {{"--capture", "show.mp4"}, CaptureQuality::balanced},
        {{"--capture", "show.mp4", "--quality", "fast"}, CaptureQuality::fast},
        {{"--quality", "balanced", "--capture", "show.mkv"}, CaptureQuality::balanced},
        {{"--capture", "show.mov", "--quality", "best"}, CaptureQuality::best},
    };
    for (const Case& c : cases) {
        Options options;
        std::string error;
        EXPECT_TRUE(parse(c.args, &options, &error)) << error;
        EXPECT_EQ(options.quality, c.quality) << c.args.back();
    }
}

TEST(CaptureQualityOption, OtherNamesAndAQualityWithoutACaptureAreRefused)
{
    // Names must match whole and in case. The last list has a valid name but no --capture, and its
    // error must still mention --quality.
    const std::vector<std::vector<const char*>> refused = {
        {"--capture", "show.mp4", "--quality", "Fast"},
        {"--capture", "show.mp4", "--quality", ""},
        {"--capture", "show.mp4", "--quality", "bestest"},
        {"--headless", "--quality", "fast"},
    };
    for (const auto& args : refused) {
        Options options;
        std::string error;
        EXPECT_FALSE(parse(args, &options, &error)) << args.back();
        EXPECT_NE(error.find("--quality"), std::string::npos) << error;
    }
}

}  // namespace
