// Captures at any frame rate sample one show: the scene log is the same at
// every --fps, and each captured frame is the one on screen at its instant,
// which the 60-per-second capture also recorded. Runs the built program on
// the default pack, headless.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support_data.h"
#include "support_pack.h"

namespace {

// The scene log's lines ("brovanel: [  14.400 s] ..."), without the
// capture's own progress lines.
std::string scene_log(const std::string& output)
{
    std::istringstream in(output);
    std::string line, log;
    std::regex scene_line(R"(brovanel: \[\s*\d+\.\d{3} s\] .*)");
    while (std::getline(in, line)) {
        if (std::regex_match(line, scene_line))
            log += line + "\n";
    }
    return log;
}

std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t count_frames(const std::filesystem::path& folder)
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        n += entry.path().extension() == ".png";
    return n;
}

std::filesystem::path frame_file(const std::filesystem::path& folder, uint64_t k)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(k));
    return folder / name;
}

// Sample position of frame j at `fps` frames per second.
uint64_t instant(uint64_t j, uint64_t fps)
{
    return (j * 48000 + fps - 1) / fps;
}

struct CaptureRun {
    std::string log;
    std::filesystem::path folder;
};

// The first 15 s of the show (the title ends at 14.4 s) in 320x200.
CaptureRun capture_run(const std::string& pack, const std::string& scratch, int fps)
{
    CaptureRun run;
    run.folder = std::filesystem::path(scratch) / ("fps" + std::to_string(fps));
    int status = 0;
    std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --capture " + run.folder.string() +
                                               " --fps " + std::to_string(fps) +
                                               " --size 320x200 --seconds 15 --verbose --data " + pack,
                                           &status);
    EXPECT_EQ(status, 0) << output;
    run.log = scene_log(output);
    return run;
}

TEST(CaptureRate, EveryRateRecordsTheSameShowAtItsOwnInstants)
{
    std::string pack = support_pack::pack_folder();
    std::string scratch = support_data::make_scratch_folder();
    CaptureRun at_60 = capture_run(pack, scratch, 60);
    ASSERT_NE(at_60.log.find("end title: cue 4"), std::string::npos) << at_60.log;
    size_t frames_60 = count_frames(at_60.folder);
    ASSERT_GE(frames_60, 900u);

    for (int fps : {10, 24, 30, 144}) {
        SCOPED_TRACE(fps);
        CaptureRun run = capture_run(pack, scratch, fps);
        EXPECT_EQ(run.log, at_60.log);
        // As many frames as the rate gives over the same show time, within one.
        size_t frames = count_frames(run.folder);
        double expected = static_cast<double>(frames_60) * fps / 60.0;
        EXPECT_NEAR(static_cast<double>(frames), expected, 1.0 + fps / 60.0);
        // The sound is exactly as long as the frames.
        uint64_t wav_bytes = std::filesystem::file_size(run.folder / "audio.wav");
        EXPECT_EQ((wav_bytes - 44) / 4, instant(frames, static_cast<uint64_t>(fps)));
        // Frame j is what the 60-per-second capture shows at its instant:
        // the frame of the last refresh boundary at or before it.
        int differ = 0;
        size_t compared = 0;
        for (uint64_t j = 0; j < frames; j += 1 + frames / 200) {
            uint64_t k = instant(j, static_cast<uint64_t>(fps)) / 800;
            if (k >= frames_60)
                break;
            differ += read_bytes(frame_file(run.folder, j)) != read_bytes(frame_file(at_60.folder, k));
            ++compared;
        }
        EXPECT_GE(compared, 100u);
        EXPECT_EQ(differ, 0);
        std::filesystem::remove_all(run.folder);
    }
    std::filesystem::remove_all(scratch);
}

TEST(CaptureRate, AnotherRefreshIsAnotherShowTheSameAtEveryRate)
{
    std::string pack = support_pack::pack_folder();
    std::string scratch = support_data::make_scratch_folder();
    auto log_of = [&](const std::string& arguments) {
        int status = 0;
        std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " " + arguments +
                                                   " --size 320x200 --seconds 15 --verbose --data " + pack,
                                               &status);
        EXPECT_EQ(status, 0) << output;
        return scene_log(output);
    };
    std::string at_60 = log_of("--headless");
    std::string at_70 = log_of("--headless --refresh 70");
    // 70 flips a second: more frames in the title than at 60.
    EXPECT_NE(at_70.find("title: 1008 frames"), std::string::npos) << at_70;
    EXPECT_NE(at_60.find("title: 864 frames"), std::string::npos) << at_60;
    EXPECT_EQ(log_of("--refresh 70 --capture " + scratch + "/r70 --fps 24"), at_70);
    EXPECT_EQ(log_of("--refresh 70 --capture " + scratch + "/r70-144 --fps 144"), at_70);
    std::filesystem::remove_all(scratch);
}

TEST(CaptureRate, VideoHasTheFramesAndTheDurationOfItsRate)
{
    int status = 0;
    support_pack::run("ffprobe -version", &status);
    if (status != 0)
        GTEST_SKIP() << "no ffprobe";
    std::string pack = support_pack::pack_folder();
    std::string scratch = support_data::make_scratch_folder();
    for (int fps : {25, 60}) {
        SCOPED_TRACE(fps);
        std::string video = scratch + "/show-" + std::to_string(fps) + ".mp4";
        std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --capture " + video + " --fps " +
                                                   std::to_string(fps) + " --size 320x200 --seconds 4 --data " + pack,
                                               &status);
        ASSERT_EQ(status, 0) << output;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(output, m, std::regex(R"((\d+) frames written)"))) << output;
        long written = std::stol(m[1]);
        EXPECT_NEAR(written, 4 * fps, 2);
        std::string probe = support_pack::run(
            "ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames,r_frame_rate "
            "-show_entries format=duration -of default=noprint_wrappers=1 " + video,
            &status);
        ASSERT_EQ(status, 0) << probe;
        EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(written)), std::string::npos) << probe;
        EXPECT_NE(probe.find("r_frame_rate=" + std::to_string(fps) + "/1"), std::string::npos) << probe;
        ASSERT_TRUE(std::regex_search(probe, m, std::regex(R"(duration=([0-9.]+))"))) << probe;
        // The container's duration: the frames', give or take the sound's
        // encoder padding (AAC frames of 1024 samples).
        EXPECT_NEAR(std::stod(m[1]), static_cast<double>(written) / fps, 0.05) << probe;
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace
