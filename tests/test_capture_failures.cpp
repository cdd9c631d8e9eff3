// Captures that fail, are interrupted or name a container: what is left on
// disk is whole and valid or gone, the show stops at the first failure,
// and the last line says exactly what was written.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/virtual_clock.h"
#include "core/state.h"
#include "capture/capture.h"
#include "support_headless.h"
#include "support_music_play.h"
#include "support_pack.h"

// POSIX leaves this variable for the program to declare; posix_spawn gets it below so that the
// child inherits the test's own environment.
extern char** environ;

namespace {

// What the capture's last line says of N frames ("1 frame", "2 frames").
std::string frames_written(size_t n)
{
    // Ends in a space so that the caller can append the path at once. Only 1 takes the singular,
    // so 0 gives "0 frames written to ".
    return std::to_string(n) + (n == 1 ? " frame" : " frames") + " written to ";
}

namespace fs = std::filesystem;

// Gives an empty folder under that name. Whatever an earlier run left there is deleted first,
// because the tests compare the folder's whole contents. Removing it afterwards is the caller's
// job.
std::string scratch(const std::string& name)
{
    std::string folder = temp_path("cap_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Lists the folder's direct entries, files and subfolders alike, without descending. An entry that
// should not be there therefore shows up in the comparison.
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A frame that compresses badly, different each time, so that files grow.
std::vector<uint32_t> noisy_frame(uint32_t seed)
{
    std::vector<uint32_t> frame(640 * 480);
    for (uint32_t& pixel : frame) {
        // A linear congruential step on unsigned 32-bit values, where overflow wraps by
        // definition. The same seed gives the same picture in each run.
        seed = seed * 1664525u + 1013904223u;
        // Drops the low 8 bits, the least random ones of such a generator, and leaves the pixel's
        // top byte zero. With seed 1 the first step gives 1015568748, so the first pixel is
        // 3967065.
        pixel = seed >> 8;
    }
    return frame;
}

// Shows `count` frames with a 60th of a second of sound each, stopping
// early when the capture asks the show to end (as the scenes do).
int show_frames(int count)
{
    // 800 pairs of 16-bit samples at a constant level; 60 such blocks make 48000 pairs a second.
    std::vector<int16_t> sound(2 * 800, 1000);
    int shown = 0;
    // The stop flag is read before each frame, so the frame during which the capture failed still
    // counts in the result. A result below `count` means that the show was stopped.
    for (; shown < count && !stop_requested; ++shown) {
        capture_audio(sound.data(), 800);
        std::vector<uint32_t> frame = noisy_frame(static_cast<uint32_t>(shown) + 1);
        show_true_color_frame(frame.data());
    }
    return shown;
}

// ffprobe's word on a file: "format,codec,codec..." or "" when it cannot
// read it.
std::string probe(const std::string& path)
{
    int status = 0;
    std::string out = support_pack::run("ffprobe -v error -show_entries format=format_name:stream=codec_name "
                                        "-of default=noprint_wrappers=1:nokey=1 '" + path + "'",
                                        &status);
    if (status != 0)
        return "";
    std::string joined;
    // ffprobe prints one value a line, the streams before the format, so each newline becomes a
    // comma and the result ends in one. Lines "h264", "aac" and "matroska,webm" give
    // "h264,aac,matroska,webm,".
    for (char c : out)
        joined += c == '\n' ? ',' : c;
    return joined;
}

double probe_seconds(const std::string& path)
{
    int status = 0;
    std::string out = support_pack::run(
        "ffprobe -v error -show_entries format=duration -of default=noprint_wrappers=1:nokey=1 '" + path + "'",
        &status);
    // The negative value for a file ffprobe cannot read lies outside every range the tests accept,
    // so such a file fails the duration checks too.
    return status == 0 ? std::atof(out.c_str()) : -1.0;
}

// A PNG that libpng reads to its end.
bool png_whole(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // With no error handlers of our own, libpng reports a fatal error by jumping back to the
    // setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    // The first pass returns 0 and reads the picture. An error in any libpng call inside the block
    // lands here again with a nonzero value, which skips the block and leaves `ok` false, and the
    // clean-up below still runs.
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        std::vector<uint8_t> row(png_get_rowbytes(png, info));
        for (uint32_t y = 0; y < png_get_image_height(png, info); ++y)
            png_read_row(png, row.data(), nullptr);
        // Reads on past the pixels to the closing chunk, so a file cut off after its last row does
        // not pass as whole.
        png_read_end(png, nullptr);
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// A WAV whose header's sizes match the file.
bool wav_consistent(const std::string& path, uint64_t* frames)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    if (bytes.size() < 44)
        return false;
    // Reads a little-endian 32-bit number. The top byte is made unsigned before its shift, since
    // as an int a value of 128 or more would run into the sign bit.
    auto u32 = [&](size_t at) {
        return static_cast<uint64_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                     static_cast<uint32_t>(bytes[at + 3]) << 24);
    };
    *frames = u32(40) / 4;
    // The size at offset 4 leaves out the first 8 bytes, the one at offset 40 the whole header.
    // With 800 stereo 16-bit frames the data is 3200 bytes, the file 3244 and the first size 3236.
    return u32(4) == bytes.size() - 8 && u32(40) == bytes.size() - 44;
}

TEST(CaptureContainers, TheExtensionChoosesTheContainerInAnyCase)
{
    struct Case {
        const char* name;
        const char* probed;  // ffprobe: format, then the streams' codecs
    };
    const Case cases[] = {
        {"show.mp4", "h264,aac,mov,mp4,m4a,3gp,3g2,mj2,"},
        {"show.MP4", "h264,aac,mov,mp4,m4a,3gp,3g2,mj2,"},
        {"show.Mov", "h264,aac,mov,mp4,m4a,3gp,3g2,mj2,"},
        {"show.mkv", "h264,aac,matroska,webm,"},
        {"show.WebM", "vp9,opus,matroska,webm,"},
    };
    for (const Case& c : cases) {
        std::string folder = scratch("containers");
        std::string path = folder + "/" + c.name;
        std::string error;
        ASSERT_TRUE(capture_start(path, &error)) << c.name << ": " << error;
        start_headless(320, 200);
        // 30 frames at 60 a second make the 0.5 s checked below; the tolerance of 0.05 s is three
        // frames.
        EXPECT_EQ(show_frames(30), 30);
        // Only what capture_finish prints is collected, as the closing line with the frame count
        // comes from there.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(capture_finish(&error)) << c.name << ": " << error;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(probe(path), c.probed) << c.name;
        EXPECT_NEAR(probe_seconds(path), 0.5, 0.05) << c.name;
        EXPECT_EQ(names_in(folder), std::vector<std::string>{c.name}) << "no temporary file is left";
        EXPECT_NE(said.find(" frames written to " + path + "\n"), std::string::npos) << said;
        fs::remove_all(folder);
    }
}

TEST(CaptureContainers, OtherExtensionsAreRefusedUnlessTheyNameAFolder)
{
    std::string folder = scratch("refused");
    // "show.mp4x" shows that an extension has to match as a whole, not just at its start.
    // "frames.d" is refused here because no such folder exists yet; the second loop makes it and
    // the same name is accepted.
    for (const char* name : {"show.avi", "show.mp4x", "frames.d", "show.png"}) {
        std::string error;
        EXPECT_FALSE(capture_start(folder + "/" + name, &error)) << name;
        EXPECT_NE(error.find(folder + "/" + name), std::string::npos) << error;
        EXPECT_NE(error.find(".mp4, .mov, .mkv, .webm"), std::string::npos) << error;
        EXPECT_FALSE(capture_active());
    }
    EXPECT_TRUE(names_in(folder).empty()) << "nothing made";
    // A folder with a dot in its name, and names without an extension,
    // are folders of PNG frames.
    for (const char* name : {"frames.d", "frames", "v1.0/frames"}) {
        // Making a folder that already exists does nothing, so repeating this in each round is
        // harmless. "frames" and "v1.0/frames" are not made here: the capture has to create them
        // itself.
        fs::create_directories(folder + "/frames.d");
        fs::create_directories(folder + "/v1.0");
        std::string error;
        EXPECT_TRUE(capture_start(folder + "/" + name, &error)) << name << ": " << error;
        testing::internal::CaptureStderr();
        // No frame was shown, yet finishing succeeds and leaves an audio.wav.
        EXPECT_TRUE(capture_finish(&error)) << error;
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(fs::exists(folder + "/" + name + "/audio.wav")) << name;
    }
    fs::remove_all(folder);
}

TEST(CaptureFailures, AnEncoderThatDiesIsReportedAndLeavesNothing)
{
    // An ffmpeg that exits at once, as one that crashed or was killed.
    std::string tools = scratch("dead_ffmpeg_bin");
    {
        FILE* script = std::fopen((tools + "/ffmpeg").c_str(), "w");
        ASSERT_NE(script, nullptr);
        std::fputs("#!/bin/sh\nexit 1\n", script);
        std::fclose(script);
        chmod((tools + "/ffmpeg").c_str(), 0755);
    }
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The script's folder goes in front, so its ffmpeg is found before an installed one, while
    // other tools are still found behind it.
    setenv("PATH", (tools + ":" + old_path).c_str(), 1);
    std::string folder = scratch("dead_ffmpeg");
    std::string path = folder + "/show.mp4";
    std::string error;
    // The result is kept and checked with EXPECT, not ASSERT: an early return would skip the line
    // that restores PATH, and the tests that follow would run against the dead encoder.
    bool started = capture_start(path, &error);
    EXPECT_TRUE(started) << error;
    start_headless(320, 200);
    testing::internal::CaptureStderr();
    int shown = show_frames(200);
    bool finished = capture_finish(&error);
    std::string said = testing::internal::GetCapturedStderr();
    setenv("PATH", old_path.c_str(), 1);
    // A few frames are allowed for, because the encoder's death need not be noticed on the very
    // first one.
    EXPECT_LT(shown, 5) << "the show stops at the first failure";
    EXPECT_TRUE(stop_requested);
    EXPECT_FALSE(finished);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(said.find("ffmpeg stopped taking frames for " + path), std::string::npos) << said;
    EXPECT_NE(said.find("capture: " + path + " not written\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("frames written"), std::string::npos) << said;
    EXPECT_EQ(said.find(".part"), std::string::npos) << "no temporary name in messages: " << said;
    EXPECT_TRUE(names_in(folder).empty());
    fs::remove_all(folder);
    fs::remove_all(tools);
}

// A small tmpfs of our own, so that the disk fills after a few frames.
struct FullDisk {
    std::string folder;
    bool mounted = false;
    explicit FullDisk(const char* name, const char* size)
    {
        folder = scratch(name);
        std::string options = std::string("size=") + size;
        // The mount is tried only as root; `mounted` records that it really succeeded, and the
        // destructor relies on that.
        mounted = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~FullDisk()
    {
        // Unmounting has to come first, as a folder that is still a mount point cannot be removed.
        if (mounted)
            umount(folder.c_str());
        fs::remove_all(folder);
    }
};

TEST(CaptureFailures, PngFramesOnAFullDiskStopTheShowAndStayWhole)
{
    // The size has to hold at least one frame, since the test wants a whole PNG left, and yet fill
    // up well before 100.
    FullDisk disk("full_png", "600k");
    if (!disk.mounted)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string frames = disk.folder + "/frames";
    std::string error;
    ASSERT_TRUE(capture_start(frames, &error)) << error;
    start_headless(320, 200);
    testing::internal::CaptureStderr();
    int shown = show_frames(400);
    bool finished = capture_finish(&error);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(shown, 100) << "the show stops at the first failure";
    EXPECT_FALSE(finished);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find(frames + "/"), std::string::npos) << error;

    std::vector<std::string> names = names_in(frames);
    size_t pngs = 0;
    for (const std::string& name : names) {
        if (name == "audio.wav")
            continue;
        ++pngs;
        EXPECT_TRUE(png_whole(frames + "/" + name)) << name;
    }
    EXPECT_GT(pngs, 0u);
    // The count in the message has to equal the number of PNG files found on the disk.
    EXPECT_NE(said.find(frames_written(pngs) + frames + " before it stopped\n"),
              std::string::npos)
        << said;
    // The sound file may be missing after such a failure. If it is there, its header must fit its
    // size and it may not run longer than the frames kept.
    if (std::find(names.begin(), names.end(), "audio.wav") != names.end()) {
        uint64_t audio_frames = 0;
        EXPECT_TRUE(wav_consistent(frames + "/audio.wav", &audio_frames));
        EXPECT_LE(audio_frames, refresh_boundary(pngs));
    }
}

TEST(CaptureFailures, AVideoOnAFullDiskIsRemovedWithItsTemporaries)
{
    FullDisk disk("full_mp4", "400k");
    if (!disk.mounted)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string path = disk.folder + "/show.mp4";
    std::string error;
    ASSERT_TRUE(capture_start(path, &error)) << error;
    start_headless(320, 200);
    testing::internal::CaptureStderr();
    // 3000 frames are 50 seconds of show, far more than the disk holds, which leaves the encoder
    // room to buffer before the failure is noticed.
    int shown = show_frames(3000);
    bool finished = capture_finish(&error);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(shown, 3000) << "the show stops at the first failure";
    EXPECT_FALSE(finished);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // The disk fills while the one ffmpeg run writes the video: its reason
    // is the failure's.
    EXPECT_NE(error.find("ffmpeg failed to write " + path + " (ffmpeg: "), std::string::npos) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(said.find("capture: " + path + " not written\n"), std::string::npos) << said;
    EXPECT_TRUE(names_in(disk.folder).empty());
}

// --- the program, interrupted ------------------------------------------------

struct Interrupted {
    int status = -1;
    std::string said;
};

// Runs the show capturing to `target`, sends `signal_number` once `ready`
// says enough was captured (or after 60 s), and waits for it to end.
Interrupted interrupt_capture(const std::string& pack, const std::string& target, int signal_number,
                              bool (*ready)(const std::string& target))
{
    Interrupted result;
    // The log lies beside the target, not inside it, and is deleted before returning, so it does
    // not appear when a test lists the folder.
    std::string log = target + ".log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {BROVANEL_BINARY, "--headless", "--data", pack, "--capture", target};
    // These pointers lead into the strings of `args`, so they are taken only once that vector is
    // complete, and it has to outlive the spawn call. The list must end in a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, BROVANEL_BINARY, &actions, nullptr, argv.data(), environ) != 0)
        return result;
    posix_spawn_file_actions_destroy(&actions);
    // Polls ten times a second, 600 times at most. When the time runs out the signal is sent all
    // the same, and the test's own checks then tell whether enough was captured.
    for (int waited = 0; waited < 600 && !ready(target); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Until waitpid below collects the child, its process id stays reserved, so the signal cannot
    // reach another process even if the program has already ended.
    kill(pid, signal_number);
    int raw = 0;
    waitpid(pid, &raw, 0);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    FILE* file = std::fopen(log.c_str(), "r");
    if (file) {
        int c = 0;
        while ((c = std::fgetc(file)) != EOF)
            result.said += static_cast<char>(c);
        std::fclose(file);
    }
    std::remove(log.c_str());
    return result;
}

TEST(CaptureInterrupted, CtrlCFinishesAPlayableVideoOfWhatWasCaptured)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    std::string folder = scratch("sigint_mp4");
    std::string path = folder + "/show.mp4";
    // Some of the show encoded: one of the video's private files
    // (show.mp4.XXXXXX.part), the encoder's, has grown past the first
    // frames (the title's first keyframe alone is some 20 KB).
    Interrupted run = interrupt_capture(pack, path, SIGINT, [](const std::string& target) {
        std::error_code ec;
        fs::path video(target);
        for (const auto& entry : fs::directory_iterator(video.parent_path(), ec)) {
            std::string name = entry.path().filename().string();
            // The name must start with "show.mp4." and end in ".part"; the log, "show.mp4.log",
            // shares only the start. The length check keeps the subtraction from wrapping. A file
            // may vanish between listing and sizing: file_size then returns a huge value, so `ec`
            // is checked after it.
            if (name.rfind(video.filename().string() + ".", 0) == 0 && name.size() > 5 &&
                name.substr(name.size() - 5) == ".part" && fs::file_size(entry.path(), ec) > 100000 && !ec)
                return true;
        }
        return false;
    });
    // 128 plus SIGINT's number 2: the program has to catch the signal, finish and exit by itself.
    // Had the signal killed it, the status would be -1.
    EXPECT_EQ(run.status, 130) << run.said;
    EXPECT_EQ(probe(path), "h264,aac,mov,mp4,m4a,3gp,3g2,mj2,") << run.said;
    double seconds = probe_seconds(path);
    EXPECT_GT(seconds, 0.2) << run.said;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"show.mp4"}) << "no temporary file is left";
    EXPECT_NE(run.said.find("frames written to " + path + "\n"), std::string::npos) << run.said;
    fs::remove_all(folder);
}

TEST(CaptureInterrupted, SigtermFinishesTheFramesAndTheirSound)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    std::string folder = scratch("sigterm_png");
    std::string frames = folder + "/frames";
    Interrupted run = interrupt_capture(pack, frames, SIGTERM, [](const std::string& target) {
        std::error_code ec;
        // Numbering starts at 0, so this file is the 31st frame, which is why more than 30 are
        // required below.
        return fs::exists(target + "/frame-000030.png", ec);
    });
    // 128 plus SIGTERM's number 15.
    EXPECT_EQ(run.status, 143) << run.said;
    size_t pngs = 0;
    // Everything but the sound counts as a frame, so a leftover temporary file would raise the
    // count and break the checks below.
    for (const std::string& name : names_in(frames))
        pngs += name != "audio.wav";
    ASSERT_GT(pngs, 30u);
    // Builds the last frame's name, padded to six digits: 45 files give "44" behind four zeros,
    // frame-000044.png. It exists only if the numbers have no gap, and it is the frame nearest to
    // the interruption.
    EXPECT_TRUE(png_whole(frames + "/frame-" + std::string(6 - std::to_string(pngs - 1).size(), '0') +
                          std::to_string(pngs - 1) + ".png"));
    uint64_t audio_frames = 0;
    EXPECT_TRUE(wav_consistent(frames + "/audio.wav", &audio_frames));
    // Exact here, unlike on the full disk, where the sound may be shorter: an orderly stop has to
    // leave sound and frames of equal length.
    EXPECT_EQ(audio_frames, refresh_boundary(pngs)) << "as long as the frames";
    EXPECT_NE(run.said.find(frames_written(pngs) + frames + "\n"), std::string::npos)
        << run.said;
    fs::remove_all(folder);
}

}  // namespace
