// The golden show: the whole show, headless at both sizes, must give the
// digests kept in tests/golden/ (every tenth frame, the whole show and its
// music). Any change to one pixel of one frame, or to one sample, fails it.
// When a change is meant to change the show, scripts/update-golden.sh makes
// the file anew (see doc/determinism.md). The run is the one the whole
// show's tests share (support_whole_show.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support_data.h"
#include "support_digest.h"
#include "support_pack.h"
#include "support_whole_show.h"

namespace {

using support_digest::DigestFile;
using support_digest::FrameLine;

// The command that plays the show again to write the frames around a
// difference as pictures.
std::string show_command(const std::string& size, const std::string& pack, const std::string& digest)
{
    return std::string(BROVANEL_BINARY) + " --headless --size " + size + " --data " + pack + " --digest " + digest;
}

// Plays the show again up to `bad` and writes the frames from the last one
// that matched up to it as PNG files in a folder under the build; returns
// what to tell the reader.
std::string write_frames_around(const std::string& size, const std::string& pack, const FrameLine& bad,
                                uint64_t first)
{
    std::string folder = std::string(BROVANEL_BUILD_DIR) + "/golden-failures/" + size;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    std::ostringstream command;
    command << show_command(size, pack, folder + "/run.txt") << " --digest-png " << first << "-" << bad.frame
            << " --seconds " << (bad.ms + 100) / 1000.0;
    int status = 0;
    std::string output = support_pack::run(command.str(), &status);
    std::ostringstream note;
    char name[32];
    std::snprintf(name, sizeof name, "run.txt.frame-%06llu.png", static_cast<unsigned long long>(bad.frame));
    note << "the frames " << first << " to " << bad.frame << " as this build shows them: " << folder
         << "/run.txt.frame-NNNNNN.png (the last is " << name << ")";
    if (status != 0)
        note << "; writing them failed: " << output;
    return note.str();
}

class GoldenShow : public testing::TestWithParam<const char*> {};

TEST_P(GoldenShow, EveryCheckedFrameTheWholeShowAndItsMusicMatchTheGoldenFile)
{
    const std::string size = GetParam();
    const std::string golden_path = std::string(BROVANEL_SOURCE_DIR) + "/tests/golden/show-" + size + ".txt";
    DigestFile golden = support_digest::read_digest(golden_path);
    ASSERT_TRUE(golden.read) << golden_path;
    ASSERT_TRUE(golden.bad_line.empty()) << golden.bad_line;
    ASSERT_GT(golden.frames.size(), 1000u) << golden_path << " has too few frames to be a whole show";

    support_whole_show::ShowRun run = support_whole_show::whole_show(size);
    const std::string& pack = run.pack;
    const std::string& actual_path = run.digest_path;
    const std::string& output = run.output;
    ASSERT_EQ(run.status, 0) << output;
    DigestFile actual = support_digest::read_digest(actual_path);
    ASSERT_TRUE(actual.read) << actual_path;
    ASSERT_TRUE(actual.bad_line.empty()) << actual.bad_line;
    EXPECT_NE(output.find("show digest " + golden.ends["show"]), std::string::npos)
        << "the show digest printed at the end is not the golden one: " << output;

    std::map<uint64_t, const FrameLine*> shown;
    for (const FrameLine& f : actual.frames)
        shown[f.frame] = &f;
    const std::string regenerate =
        "\nIf this change is meant to change the show, run scripts/update-golden.sh (see doc/determinism.md).";
    uint64_t last_good = 0;
    for (const FrameLine& want : golden.frames) {
        auto found = shown.find(want.frame);
        if (found == shown.end()) {
            FAIL() << "frame " << want.frame << " (" << want.scene << ", " << want.ms
                   << " ms) is never shown: the show now has " << actual.frames.size() << " frames" << regenerate;
        }
        const FrameLine& got = *found->second;
        if (got.ms != want.ms || got.scene != want.scene || got.hash != want.hash) {
            FrameLine bad = got;
            std::string frames = write_frames_around(size, pack, bad, last_good + 1);
            FAIL() << "first checked frame that differs: frame " << want.frame << " (golden: " << want.scene
                   << " at " << want.ms << " ms, hash " << want.hash << "; now: " << got.scene << " at " << got.ms
                   << " ms, hash " << got.hash << "); frame " << last_good << " still matched.\n"
                   << frames << regenerate;
        }
        last_good = want.frame;
    }
    for (const char* key : {"size", "frames", "show", "audio"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(actual.ends[key], golden.ends[key])
            << (std::string(key) == "show" ? "every checked frame matches: a frame between two checked ones differs"
                                           : "")
            << regenerate;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GoldenShow, testing::Values("640x480", "320x200"),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param[0] == '6' ? "Hires" : "Lowres");
                         });

}  // namespace
