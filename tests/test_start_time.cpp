// --start at a time or at a scene plus seconds: the first frame shown is
// the whole run's frame at that instant and the frames after it are the
// whole run's; a capture from a time is that stretch of a longer capture,
// frames and sound; a form --start does not take is refused with what it
// takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support_digest.h"
#include "support_pack.h"
#include "support_whole_show.h"

namespace {

using support_digest::FrameLine;

// The refresh boundary (samples) of a headless frame at 60 Hz from the ms
// its digest line gives (the boundary's ms, cut): boundary k lies at 800 k.
uint64_t boundary_of(uint64_t ms)
{
    return 800 * ((3 * ms + 49) / 50);
}

// The whole run's frame on screen at `samples`: the last one at or before.
size_t frame_at(const std::vector<FrameLine>& frames, uint64_t samples)
{
    size_t found = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (boundary_of(frames[i].ms) > samples)
            break;
        found = i;
    }
    return found;
}

// The show time (ms) at which the whole run's log says `scene` started.
uint64_t scene_start_ms(const std::string& log, const std::string& scene)
{
    std::smatch match;
    std::regex line("\\[ *([0-9]+)\\.([0-9]{3}) s\\] start " + scene + "\n");
    if (!std::regex_search(log, match, line))
        return 0;
    return std::stoull(match[1]) * 1000 + std::stoull(match[2]);
}

struct LateRun {
    int status = -1;
    std::string output;
    std::vector<FrameLine> frames;
};

LateRun play_from(const std::string& start, const std::string& pack, const std::string& digest)
{
    LateRun run;
    std::string command = std::string(BROVANEL_BINARY) + " --headless --size 640x480 --seconds 1 --data " + pack +
                          " --start " + start + " --digest " + digest;
    run.output = support_pack::run(command, &run.status);
    run.frames = support_digest::read_digest(digest).frames;
    return run;
}

class StartTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (support_pack::built_pack().empty())
            GTEST_SKIP() << "no asset pack built";
        whole_ = support_whole_show::whole_show("640x480");
        ASSERT_EQ(whole_.status, 0) << whole_.output;
        frames_ = support_digest::read_digest(whole_.digest_path).frames;
        ASSERT_GT(frames_.size(), 10000u);
        folder_ = std::filesystem::temp_directory_path() / ("brovanel-start-time-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // The run from `start` shows from the whole run's frame `first` (or,
    // where the start is known to the ms only, `other`) on, frame for frame.
    void expect_stretch(const std::string& start, size_t first, size_t other)
    {
        SCOPED_TRACE(start);
        LateRun run = play_from(start, whole_.pack, (folder_ / "digest.txt").string());
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_GE(run.frames.size(), 50u) << run.output;
        size_t at = run.frames[0].hash == frames_[first].hash ? first : other;
        ASSERT_EQ(run.frames[0].hash, frames_[at].hash)
            << "the first frame is not the whole run's frame " << first << " at " << frames_[first].ms << " ms";
        for (size_t i = 1; i < run.frames.size() && at + i < frames_.size(); ++i) {
            ASSERT_EQ(run.frames[i].ms, frames_[at + i].ms) << "frame " << i;
            ASSERT_EQ(run.frames[i].hash, frames_[at + i].hash) << "frame " << i;
        }
    }

    support_whole_show::ShowRun whole_;
    std::vector<FrameLine> frames_;
    std::filesystem::path folder_;
};

TEST_F(StartTime, FromATimeTheFramesAreTheWholeRunsFromThatInstant)
{
    struct Case {
        const char* start;
        uint64_t ms;
    };
    // On a frame's boundary, between two, in the title, a fade of the
    // title, the gallery, the object scene and the closing scroller.
    const Case cases[] = {
        {"1:23.5", 83500}, {"177.5s", 177500}, {"0:05", 5000}, {"12.345s", 12345},
        {"0:47.9", 47900}, {"2:30.001", 150001}, {"4:20", 260000},
    };
    for (const Case& c : cases) {
        size_t first = frame_at(frames_, c.ms * 48);
        expect_stretch(c.start, first, first);
    }
}

TEST_F(StartTime, FromASceneAndSecondsTheFramesAreTheWholeRunsFromThere)
{
    struct Case {
        const char* start;
        const char* scene;
        uint64_t offset_ms;
    };
    const Case cases[] = {
        {"tunnel+10", "tunnel", 10000},
        {"3+2.5", "tunnel", 2500},
        {"closing+1:05", "closing", 65000},
        {"object+0.25s", "object", 250},
    };
    for (const Case& c : cases) {
        uint64_t start = scene_start_ms(whole_.output, c.scene);
        ASSERT_NE(start, 0u) << c.scene;
        // The log gives the scene's start to the ms: the target lies within
        // that ms, and so does, at most, one boundary.
        uint64_t low = (start + c.offset_ms) * 48;
        expect_stretch(c.start, frame_at(frames_, low), frame_at(frames_, low + 47));
    }
}

TEST_F(StartTime, AFormStartDoesNotTakeIsRefusedWithWhatItTakes)
{
    for (const char* start : {"12", "1:75", "tunnel+", "-3s"}) {
        SCOPED_TRACE(start);
        int status = 0;
        std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --headless --start '" + start + "'",
                                               &status);
        EXPECT_EQ(status, 2);
        EXPECT_NE(output.find("--start takes a scene (tunnel or 3), a time of the show (2:57, 1:23.5 or 177.5s)"),
                  std::string::npos)
            << output;
    }
}

// The samples of a WAV file's data chunk.
std::vector<char> wav_samples(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = static_cast<uint8_t>(bytes[at + 4]) | static_cast<uint8_t>(bytes[at + 5]) << 8 |
                        static_cast<uint8_t>(bytes[at + 6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 7])) << 24;
        if (std::string(bytes.data() + at, 4) == "data")
            return std::vector<char>(bytes.begin() + static_cast<long>(at + 8),
                                     bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), at + 8 + size)));
        at += 8 + size + (size & 1);
    }
    return {};
}

std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(StartTime, ACaptureFromATimeIsThatStretchOfALongerCapture)
{
    auto capture = [&](const std::string& start, const std::string& seconds, const std::filesystem::path& folder) {
        int status = 0;
        std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --size 320x200 --fps 30 --data " +
                                                   whole_.pack + " --start " + start + " --seconds " + seconds +
                                                   " --capture " + folder.string() + "/",
                                               &status);
        EXPECT_EQ(status, 0) << output;
    };
    std::filesystem::path longer = folder_ / "longer", shorter = folder_ / "shorter";
    capture("1:20", "4", longer);
    capture("82.51s", "1", shorter);
    // At 30 frames a second the longer capture starts at instant 2400 (80 s);
    // the shorter one at the first instant on or after 82.51 s: 2476.
    constexpr int offset = 76;
    int compared = 0;
    for (int j = 0; j < 30; ++j) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", j);
        std::filesystem::path mine = shorter / name;
        if (!std::filesystem::exists(mine))
            break;
        std::snprintf(name, sizeof name, "frame-%06d.png", j + offset);
        ASSERT_EQ(file_bytes(mine), file_bytes(longer / name)) << "frame " << j;
        ++compared;
    }
    EXPECT_EQ(compared, 30);
    std::vector<char> long_sound = wav_samples(longer / "audio.wav");
    std::vector<char> short_sound = wav_samples(shorter / "audio.wav");
    // 4 bytes a stereo frame; instant 2476 is at sample frame 3961600.
    size_t skip = (3961600 - 3840000) * 4;
    ASSERT_EQ(short_sound.size(), 48000u * 4);
    ASSERT_GE(long_sound.size(), skip + short_sound.size());
    EXPECT_TRUE(std::equal(short_sound.begin(), short_sound.end(), long_sound.begin() + static_cast<long>(skip)))
        << "the sound is not the longer capture's from the same instant";
}

}  // namespace
