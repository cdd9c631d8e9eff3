// What the program writes, against a hostile or careless user: links
// planted where a capture writes, an older capture in the folder, two
// captures to one target at once, outputs that name the show's own
// inputs, a capture killed outright, --start with --seconds, options a
// capture would ignore, a --digest-png range past the show, control bytes
// in what is printed. Through the built program; its CPU time and peak
// resident size are the system's measure of it (never the wall clock),
// bounded far above what the work needs.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support_data.h"
#include "support_pack.h"
#include "support_run.h"

namespace {

namespace fs = std::filesystem;
using support_data::make_scratch_folder;
using support_data::shell_word;
using support_data::write_file;
using support_run::peak_bound_kb;
using support_run::program;
using support_run::ProgramRun;
using support_run::run_in;
using support_run::text_of;

// The link test writes this text to the victim file before the program runs and reads it back
// afterwards. A capture that wrote through one of the planted links would change it.
constexpr const char* precious = "precious: not to be written over";

// The status starts at -1, so the answer is yes when the command is reported to have ended with 0.
// Video cases are passed over without ffmpeg, not failed.
bool has_ffmpeg()
{
    int status = -1;
    support_pack::run("ffmpeg -version", &status);
    return status == 0;
}

// The result begins with the program's own name, quoted for the shell, so it is the start of a
// command line. Callers append their options after a space.
std::string common_options(const std::string& pack)
{
    return program() + " --size 320x200 --data " + shell_word(pack);
}

// symlink_status looks at the entry itself and does not follow it, so a link whose target is gone
// still counts. With the error code, a missing path gives false instead of throwing.
bool is_link(const std::string& path)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

// A link to a regular file gives false here, because the link is not followed. That is how the
// checks tell a planted link replaced by a new file from one that was written through.
bool is_regular(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// The predicate is a plain function pointer, and each true adds 1. A missing folder makes
// directory_iterator throw, so a capture that made no folder cannot pass as a count of 0.
size_t count_names(const std::string& folder, bool (*counted)(const std::string& name))
{
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += counted(entry.path().filename().string());
    return n;
}

// "frame-" and ".png" together take 10 characters, so a longer name has at least one character
// between them. "frame-000030.png.Ab12Cd.part" is no frame, since its last four characters are
// "part".
bool frame_name(const std::string& name)
{
    return name.rfind("frame-", 0) == 0 && name.size() > 10 && name.substr(name.size() - 4) == ".png";
}

// Judged by the ending alone, so a half-written frame and a half-written sound file both count.
// The size test leaves out a file named just ".part".
bool unfinished_name(const std::string& name)
{
    return name.size() > 5 && name.substr(name.size() - 5) == ".part";
}

// Every file of a folder and what it holds.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    // The map sorts by name, so two snapshots of an unchanged folder compare equal whatever order
    // the directory lists its entries in. It goes one level deep: a folder inside needs a snapshot
    // of its own.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = text_of(entry.path().string());
    return files;
}

// The sample frames of a 16-bit stereo WAV's data as its header says, and
// as the file holds.
struct WavSizes {
    uint64_t header_bytes = 0;  // the data chunk's size in the header
    // The RIFF size at byte 4 counts what follows its own 8 bytes. With a 44-byte header that is
    // the data size plus 36, the relation the killed-capture test checks.
    uint64_t riff_bytes = 0;
    uint64_t data_bytes = 0;    // the bytes after the header
};

WavSizes wav_sizes(const std::string& path)
{
    std::string bytes = text_of(path);
    WavSizes sizes;
    // A file too short for the header gives three zeros, so the callers' comparisons fail instead
    // of reading past the end.
    if (bytes.size() < 44)
        return sizes;
    // Reads a little-endian number: bytes 00 EE 02 00 give 0xEE00 + 0x20000 = 192000, one second
    // of sound. Each char becomes uint8_t first, since a signed char above 0x7F would spread its
    // sign over the upper bits. The top byte is widened to uint32_t so that shifting it by 24
    // stays within an unsigned type.
    auto u32 = [&](size_t at) {
        return static_cast<uint64_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                     static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                     static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
    };
    sizes.riff_bytes = u32(4);
    sizes.header_bytes = u32(40);
    sizes.data_bytes = bytes.size() - 44;
    return sizes;
}

// The program's CPU time and peak memory, its children's included: a
// video's run counts ffmpeg's, whose x264 holds frames of its own ahead
// (`with_encoder`), so it has room for them.
void expect_bounded(const ProgramRun& run, const std::string& what, double cpu_seconds = 20.0,
                    bool with_encoder = false)
{
    // Both are EXPECTs, so a run over its time still has its memory reported. The memory bound
    // doubles for a run with the encoder; the time bound is the caller's to raise.
    EXPECT_LT(run.cpu_seconds, cpu_seconds) << what;
    EXPECT_LT(run.peak_kb, with_encoder ? 2 * peak_bound_kb : peak_bound_kb) << what;
}

// --- links planted where a capture writes, and an older capture ----------

struct TargetCase {
    const char* what;
    bool video;                           // needs ffmpeg
    std::vector<std::string> links;       // made links to the victim, in the scratch folder
    // Runs after the links are made and before the program starts. It may be empty, as may check,
    // so the loop tests both before calling: an empty std::function throws when called.
    std::function<void(const std::string& folder)> setup;
    std::string arguments;
    int status;
    // A fragment of the expected message, searched for in standard error, so a case can leave out
    // the rest of the line.
    std::string says;
    std::function<void(const std::string& folder)> check;  // afterwards
};

// The older capture of `folder`/frames: 30 frames, audio.wav, one
// unfinished frame, and a file of the user's.
void plant_older_capture(const std::string& folder, const std::string& pack)
{
    // Half a second at 60 frames a second gives the 30 frames that the refusal and --force
    // messages must count. The ASSERT below leaves this helper and not the calling test, which
    // goes on to its own checks.
    ProgramRun run = run_in(folder, common_options(pack) + " --seconds 0.5 --capture frames");
    ASSERT_EQ(run.status, 0) << run.err;
    write_file(folder + "/frames/frame-000030.png.Ab12Cd.part", {1, 2, 3});
    write_file(folder + "/frames/notes.txt", {'m', 'i', 'n', 'e'});
}

// Most planted names are tried twice. Without --force the program must end with 2 and leave the
// link in place; with it, a regular file must stand there instead. The victim must be unchanged in
// both, so removing a link and then creating a new file is allowed, while opening the old name for
// writing is not.
TEST(HostileOutputs, NothingIsWrittenThroughALinkOrOverAnOlderCapture)
{
    std::string pack = support_pack::pack_folder();
    // Makes a check for a given number of frames. The inner lambda copies n because it is stored
    // in the table and called long after the outer call has returned.
    auto frames_of = [](size_t n) {
        return [n](const std::string& folder) {
            EXPECT_EQ(count_names(folder + "/frames", frame_name), n);
            EXPECT_EQ(count_names(folder + "/frames", unfinished_name), 0u);
            EXPECT_TRUE(is_regular(folder + "/frames/audio.wav"));
            EXPECT_TRUE(is_regular(folder + "/frames/frame-000001.png"));
        };
    };
    auto a_video = [](const std::string& folder) {
        // Fails if show.mp4 is still a link, even one to a complete video, because is_regular does
        // not follow it.
        EXPECT_TRUE(is_regular(folder + "/show.mp4"));
        // An MP4 file opens with a four-byte box size and then the box type, "ftyp", so bytes 4 to
        // 7 tell a real video from the old contents or an empty file.
        EXPECT_EQ(text_of(folder + "/show.mp4").substr(4, 4), "ftyp");
        EXPECT_FALSE(fs::exists(folder + "/show.mp4.lock"));
    };
    // Shared by one case's setup, which fills it, and its check, which compares with it. Both hold
    // it by reference, so it must be declared before the table and outlive the loop.
    std::map<std::string, std::string> older;
    const TargetCase cases[] = {
        {"a link named frame-000001.png", false, {"frames/frame-000001.png"}, nullptr, "--seconds 0.5 --capture frames",
         2, "--capture frames already holds an older capture (1 frame); give --force to remove it first",
         [](const std::string& folder) { EXPECT_TRUE(is_link(folder + "/frames/frame-000001.png")); }},
        {"a link named frame-000001.png, --force", false, {"frames/frame-000001.png"}, nullptr,
         "--seconds 0.5 --capture frames --force", 0,
         "capture: --force: removed the older capture in frames (1 frame); nothing else in it was touched",
         frames_of(30)},
        {"a link named audio.wav", false, {"frames/audio.wav"}, nullptr, "--seconds 0.5 --capture frames", 2,
         "already holds an older capture (audio.wav)",
         [](const std::string& folder) { EXPECT_TRUE(is_link(folder + "/frames/audio.wav")); }},
        {"a link named audio.wav, --force", false, {"frames/audio.wav"}, nullptr,
         "--seconds 0.5 --capture frames --force", 0, "removed the older capture in frames (audio.wav)", frames_of(30)},
        {"links named as the video's temporaries were", true,
         {"show.mp4.part", "show.mp4.video.part", "show.mp4.audio.part"}, nullptr, "--seconds 0.5 --capture show.mp4",
         0, "capture: 30 frames written to show.mp4",
         [&](const std::string& folder) {
             // Runs the common video checks first. The three planted links must then survive, even
             // though their names look like the capture's own leftovers.
             a_video(folder);
             // Not the capture's to remove: left as they were.
             for (const char* name : {"show.mp4.part", "show.mp4.video.part", "show.mp4.audio.part"})
                 EXPECT_TRUE(is_link(folder + "/" + name)) << name;
         }},
        {"a link named as the video", true, {"show.mp4"}, nullptr, "--seconds 0.5 --capture show.mp4", 2,
         "--capture show.mp4: the file is already there; give --force to replace it, or choose another name",
         [](const std::string& folder) {
             EXPECT_TRUE(is_link(folder + "/show.mp4"));
             EXPECT_FALSE(fs::exists(folder + "/show.mp4.lock"));
         }},
        {"a link named as the video, --force", true, {"show.mp4"}, nullptr,
         "--seconds 0.5 --capture show.mp4 --force", 0, "capture: 30 frames written to show.mp4", a_video},
        // An existing video is kept, as brovanel-dat extract keeps a file;
        // --force replaces it.
        {"a video file already there", true, {},
         [](const std::string& folder) { write_file(folder + "/show.mp4", {'o', 'l', 'd'}); },
         "--seconds 0.5 --capture show.mp4", 2,
         "--capture show.mp4: the file is already there; give --force to replace it",
         [](const std::string& folder) { EXPECT_EQ(text_of(folder + "/show.mp4"), "old") << "kept"; }},
        {"a video file already there, --force", true, {},
         [](const std::string& folder) { write_file(folder + "/show.mp4", {'o', 'l', 'd'}); },
         "--seconds 0.5 --capture show.mp4 --force", 0, "capture: 30 frames written to show.mp4", a_video},
        {"a link named as the video's lock", true, {"show.mp4.lock"}, nullptr, "--seconds 0.5 --capture show.mp4", 2,
         "--capture show.mp4: cannot lock show.mp4.lock: it is a symbolic link, and a lock is never taken through one",
         [](const std::string& folder) { EXPECT_FALSE(fs::exists(folder + "/show.mp4")); }},
        {"a folder holding an older capture", false, {},
         [&](const std::string& folder) {
             // The older capture comes from a real run, and the snapshot must follow it and
             // precede the run under test. Taken later, it would already hold that run's changes
             // and the comparison would prove nothing.
             plant_older_capture(folder, pack);
             older = snapshot(folder + "/frames");
         },
         "--seconds 0.2 --capture frames", 2,
         "--capture frames already holds an older capture (30 frames, audio.wav and 1 unfinished file); give --force",
         [&](const std::string& folder) { EXPECT_EQ(snapshot(folder + "/frames"), older) << "untouched"; }},
        {"a folder holding an older capture, --force", false, {},
         [&](const std::string& folder) { plant_older_capture(folder, pack); }, "--seconds 0.2 --capture frames --force",
         0, "removed the older capture in frames (30 frames, audio.wav and 1 unfinished file); nothing else",
         [&](const std::string& folder) {
             // 0.2 s at 60 frames a second is 12 frames. The new capture is shorter than the old
             // one on purpose: an old frame left behind would push the count above 12.
             frames_of(12)(folder);
             EXPECT_EQ(text_of(folder + "/frames/notes.txt"), "mine") << "not the capture's";
             // 48000 samples a second over 60 frames is 800 for each, at 4 bytes of 16-bit stereo:
             // 12 * 800 * 4 = 38400 bytes. The older sound would give 96000.
             EXPECT_EQ(wav_sizes(folder + "/frames/audio.wav").header_bytes, 12u * 800 * 4);
         }},
    };
    // Asked once before the loop, since each call starts a process.
    bool ffmpeg = has_ffmpeg();
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.video && !ffmpeg)
            continue;
        std::string folder = make_scratch_folder();
        // Made for all cases, because links such as frames/audio.wav need their parent folder
        // before create_symlink runs.
        fs::create_directory(folder + "/frames");
        write_file(folder + "/victim", std::vector<uint8_t>(precious, precious + std::strlen(precious)));
        // The target is written with the scratch folder's path in front, so it does not depend on
        // whether the link lies in the folder itself or in frames.
        for (const std::string& link : c.links)
            fs::create_symlink(folder + "/victim", folder + "/" + link);
        if (c.setup)
            c.setup(folder);
        ProgramRun run = run_in(folder, common_options(pack) + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(text_of(folder + "/victim"), precious) << "the link's target was written";
        if (c.check)
            c.check(folder);
        expect_bounded(run, c.what);
    }
}

// --- two captures to one target at once -----------------------------------

TEST(HostileOutputs, ASecondCaptureToATargetBeingWrittenIsRefused)
{
    std::string pack = support_pack::pack_folder();
    struct Case {
        const char* what;
        bool video;
        const char* target;
        const char* started;  // there once the first capture is under way
        const char* says;
    };
    // The names to wait for differ by kind. A video's lock shows that its target is taken, while a
    // folder's tenth frame shows that writing is under way. Starting the second capture sooner
    // could let it reach the target first.
    const Case cases[] = {
        {"one video", true, "same.mp4", "same.mp4.lock",
         "--capture same.mp4: another capture is writing it; wait for it to end or choose another name"},
        {"one folder", false, "frames", "frames/frame-000010.png",
         "--capture frames: another capture is writing into this folder; wait for it to end or choose another folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.video && !has_ffmpeg())
            continue;
        std::string folder = make_scratch_folder();
        // The whole show, ended by SIGTERM once the second capture is over.
        support_run::Started first(folder, program() + " --size 640x480 --data " + shell_word(pack) +
                                               " --capture " + c.target);
        ASSERT_TRUE(support_run::wait_for([&] { return fs::exists(folder + "/" + c.started); }));
        // Runs to its end while the first capture is still going. Signalling the first one earlier
        // would free the target, and the second would have nothing to be refused for.
        ProgramRun second = run_in(folder, common_options(pack) + " --seconds 1 --capture " + c.target);
        first.signal(SIGTERM);
        ProgramRun run = first.finish();
        EXPECT_EQ(second.status, 2) << second.err;
        EXPECT_NE(second.err.find(c.says), std::string::npos) << second.err;
        // The first one finished what it wrote, and only that.
        EXPECT_EQ(run.status, 143) << run.err;
        // The newline in the search text keeps a longer target name from matching.
        size_t line = run.err.find(" frames written to " + std::string(c.target) + "\n");
        ASSERT_NE(line, std::string::npos) << run.err;
        // Searches backwards from the match for the start of that message, then skips the 9
        // characters of "capture: ". In "capture: 57 frames written to frames" this leaves "57".
        // The count depends on when the signal arrived, so it is read from the message and not
        // fixed in the test.
        size_t start = run.err.rfind("capture: ", line) + 9;
        size_t frames = std::stoul(run.err.substr(start, line - start));
        if (c.video) {
            int status = -1;
            // With -count_frames ffprobe decodes the stream and counts what it gets, so the number
            // comes from the video itself and not from what the capture claims.
            std::string probed = support_pack::run("ffprobe -v error -count_frames -select_streams v -show_entries "
                                                   "stream=nb_read_frames -of csv=p=0 " +
                                                       shell_word(folder + "/same.mp4"),
                                                   &status);
            EXPECT_EQ(status, 0) << probed;
            // strtoul stops at the newline after the number. It gives 0 for text that is no
            // number, so a failed probe shows up as a mismatch and not as an exception.
            EXPECT_EQ(std::strtoul(probed.c_str(), nullptr, 10), frames) << probed;
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
            EXPECT_EQ(names, std::vector<std::string>{"same.mp4"}) << "no private file or lock is left";
        } else {
            EXPECT_EQ(count_names(folder + "/frames", frame_name), frames);
            EXPECT_EQ(count_names(folder + "/frames", unfinished_name), 0u);
            WavSizes sound = wav_sizes(folder + "/frames/audio.wav");
            EXPECT_EQ(sound.header_bytes, frames * 800 * 4);
            // After an orderly end the header must match the file exactly. The killed-capture test
            // allows the header to lag behind.
            EXPECT_EQ(sound.data_bytes, sound.header_bytes);
        }
        expect_bounded(second, c.what);
        // The whole show's first seconds at 640x480, however far it got.
        expect_bounded(run, c.what, 60.0, c.video);
    }
}

// --- outputs that name the show's inputs ----------------------------------

TEST(HostileOutputs, AnOutputNamingAnInputIsRefusedBeforeAnythingIsWritten)
{
    // The shared pack is only copied from. The outputs under test aim at the copies, so a program
    // that did overwrite its inputs would not spoil the pack for other tests.
    std::string built = support_pack::pack_folder();
    std::string folder = make_scratch_folder();
    std::string pack = folder + "/pack", empty = folder + "/empty", config = folder + "/config";
    fs::create_directories(pack);
    fs::create_directories(empty);
    fs::create_directories(config + "/brovanel");
    fs::copy_file(built + "/BROVANEL.DAT", pack + "/BROVANEL.DAT");
    fs::copy_file(built + "/BROVANEL.S3M", pack + "/BROVANEL.S3M");
    write_file(config + "/brovanel/brovanel.conf", {'v', 'o', 'l', 'u', 'm', 'e', '=', '4', '0', '\n'});
    // An output name that looks harmless but leads to the module, so comparing the two names as
    // text would not find the clash.
    fs::create_symlink(pack + "/BROVANEL.S3M", folder + "/digest.txt");
    // A pack whose module is a link into a capture folder, as audio.wav.
    fs::create_directories(folder + "/linked/frames");
    fs::copy_file(built + "/BROVANEL.S3M", folder + "/linked/frames/audio.wav");
    fs::copy_file(built + "/BROVANEL.DAT", folder + "/linked/BROVANEL.DAT");
    fs::create_symlink(folder + "/linked/frames/audio.wav", folder + "/linked/BROVANEL.S3M");
    // Folders to watch, each with a fingerprint filled in below. linked/frames has its own entry
    // because snapshot does not descend into folders.
    std::map<std::string, std::string> before = {{pack, ""}, {config + "/brovanel", ""}, {folder + "/linked", ""},
                                                 {folder + "/linked/frames", ""}, {empty, ""}};
    for (auto& [path, files] : before) {
        // Name, size and hash stand in for the contents, which keeps a failure's message short.
        // std::hash need not give the same value in another process, so fingerprints are compared
        // within this run alone.
        for (const auto& [name, bytes] : snapshot(path))
            files += name + ":" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes)) + " ";
    }
    struct Case {
        std::string arguments;
        // Null marks the control case, which must succeed. It shows that the refusals come from
        // the names given and not from the common options or the environment.
        const char* says;
    };
    // No display to open: what is refused is refused before one is opened.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + shell_word(config) + " ";
    const Case cases[] = {
        {"--digest pack/BROVANEL.S3M --data pack",
         "--digest pack/BROVANEL.S3M names the show's module (pack/BROVANEL.S3M): an output never replaces one of "
         "the show's inputs"},
        {"--digest pack/BROVANEL.DAT --data pack --seconds 1", "names the show's archive (pack/BROVANEL.DAT)"},
        {"--digest ./pack/../pack/BROVANEL.DAT --data pack", "names the show's archive"},
        {"--digest digest.txt --data pack", "--digest digest.txt names the show's module"},
        {"--digest empty/BROVANEL.DAT --data empty", "names the show's archive (empty/BROVANEL.DAT)"},
        {"--digest config/brovanel/brovanel.conf --data pack", "names the settings file"},
        {"--frame-times pack/BROVANEL.S3M --data pack --window --no-config", "--frame-times pack/BROVANEL.S3M names the show's module"},
        {"--frame-times pack/BROVANEL.DAT --data pack --window --no-config", "names the show's archive"},
        {"--screenshot-dir pack/BROVANEL.DAT --data pack --window --no-config", "--screenshot-dir pack/BROVANEL.DAT names the show's archive"},
        {"--capture linked/frames --data linked --seconds 1",
         "--capture linked/frames names the show's module (linked/BROVANEL.S3M): an output never replaces one of "
         "the show's inputs (the capture writes audio.wav there)"},
        {"--digest d.txt --digest-png 0-1 --data pack", nullptr},  // a control: nothing to refuse
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_in(folder, env + program() + " --size 320x200 --seconds 0.05 " + c.arguments);
        // The control writes d.txt and its pictures to the scratch folder itself, which is not
        // among the watched folders, so the comparison at the end still holds.
        if (!c.says) {
            EXPECT_EQ(run.status, 0) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("data checked"), std::string::npos) << run.err;
        expect_bounded(run, c.arguments, 5.0);
    }
    // Compared once after all the cases. The folder named empty has an empty fingerprint, so
    // creating the missing archive there would show up too.
    for (auto& [path, files] : before) {
        std::string now;
        for (const auto& [name, bytes] : snapshot(path))
            now += name + ":" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes)) + " ";
        EXPECT_EQ(now, files) << path;
    }
}

// --- a capture killed outright --------------------------------------------

TEST(HostileOutputs, ACaptureKilledOutrightLeavesAWavHeaderThatSaysAtMostWhatIsOnDisk)
{
    std::string pack = support_pack::pack_folder();
    std::string folder = make_scratch_folder();
    // Given no --seconds, so the capture is still running when the signal comes.
    support_run::Started capture(folder, program() + " --size 640x480 --data " + shell_word(pack) + " --capture frames");
    // Three seconds of frames, so some seconds of sound.
    ASSERT_TRUE(support_run::wait_for([&] { return fs::exists(folder + "/frames/frame-000180.png"); }));
    // SIGKILL cannot be caught, so no closing code runs and the files stay as the last writes left
    // them.
    capture.signal(SIGKILL);
    ProgramRun run = capture.finish();
    EXPECT_EQ(run.status, 128 + SIGKILL);
    WavSizes sound = wav_sizes(folder + "/frames/audio.wav");
    // Brought up to date at every second of sound: never more than the
    // file holds, and at most a second and a chunk behind it.
    EXPECT_GE(sound.header_bytes, 48000u * 4) << sound.data_bytes;
    // A header that promised more than the file holds would send a player past its end.
    EXPECT_LE(sound.header_bytes, sound.data_bytes);
    // The size must be whole sample frames: 2 channels of 2 bytes.
    EXPECT_EQ(sound.header_bytes % 4, 0u);
    // The bound is 384000 bytes, two seconds of sound. The numbers are unsigned, so a header
    // larger than the data would wrap to a huge difference and fail here as well.
    EXPECT_LT(sound.data_bytes - sound.header_bytes, 2u * 48000 * 4);
    EXPECT_EQ(sound.riff_bytes, sound.header_bytes + 36);
    // Every frame that has its name is whole: none is written in place.
    for (const auto& entry : fs::directory_iterator(folder + "/frames")) {
        std::string name = entry.path().filename().string();
        // Skips audio.wav and any file still under its temporary name, which may well be cut short
        // after a kill.
        if (!frame_name(name))
            continue;
        std::string bytes = text_of(entry.path().string());
        ASSERT_GT(bytes.size(), 12u) << name;
        // A PNG ends with the IEND chunk: 4 bytes of length, 4 of type and 4 of checksum. The type
        // therefore starts 8 bytes from the end, and a picture cut off anywhere lacks it there.
        EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND") << name;
    }
    expect_bounded(run, "killed capture", 600.0);
}

// --- the smaller cases ------------------------------------------------------

uint64_t wav_frames(const std::string& path)
{
    // Works from the file's size and not from its header: 192044 bytes less 44, at 4 bytes each,
    // is 48000.
    return (fs::file_size(path) - 44) / 4;
}

// The sound's length follows the seconds and not the frame rate: 1.5 s at 20 frames a second is 30
// pictures but 72000 samples, 2400 for each.
TEST(HostileOutputs, ACaptureFromAStartIsAsLongAsSecondsSay)
{
    std::string pack = support_pack::pack_folder();
    struct Case {
        const char* arguments;
        size_t frames;
        uint64_t samples;  // as a capture of that length from the start
    };
    // A scene's first frame comes at the refresh after the scene starts;
    // --seconds then still gives the whole length, from that frame on.
    const Case cases[] = {
        {"--seconds 1", 60, 48000},
        {"--start 3 --seconds 1", 60, 48000},
        {"--start 2 --seconds 1", 60, 48000},
        {"--start tunnel+1 --seconds 1", 60, 48000},
        {"--start 1:00 --seconds 1", 60, 48000},
        {"--start gallery --seconds 1.5 --fps 20", 30, 72000},
        {"--start 8 --seconds 0.25 --fps 24", 6, 12000},
    };
    std::string folder = make_scratch_folder();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The cases share one scratch folder, so each needs its own target; a second capture into
        // the same one would be refused as holding an older capture.
        std::string capture = "capture" + std::to_string(n++);
        ProgramRun run = run_in(folder, common_options(pack) + " --capture " + capture + " " + c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(count_names(folder + "/" + capture, frame_name), c.frames);
        EXPECT_EQ(wav_frames(folder + "/" + capture + "/audio.wav"), c.samples);
        EXPECT_NE(run.err.find("capture: " + std::to_string(c.frames) + " frames written to " + capture + "\n"),
                  std::string::npos)
            << run.err;
        expect_bounded(run, c.arguments);
    }
}

TEST(HostileOutputs, SmallerFaultsSayWhatTheyAre)
{
    std::string pack = support_pack::pack_folder();
    std::string folder = make_scratch_folder();
    std::string config = folder + "/config";
    fs::create_directories(config + "/brovanel");
    const std::string esc = "\x1b";
    {
        std::string text = "volume = 40\n" + esc + "[2J" + esc + "]0;owned\a = 1\n";
        write_file(config + "/brovanel/brovanel.conf", std::vector<uint8_t>(text.begin(), text.end()));
    }
    struct Case {
        std::string arguments;  // after the program's name
        int status;
        std::vector<std::string> says;
        std::function<void()> check;
    };
    const std::string data = " --size 320x200 --data " + shell_word(pack);
    // A digest of 0.5 s has 29 frames, 0 to 28, where a capture of that length has 30. The three
    // ranges lie past the end, across it and exactly on it. The first two end with 1 yet keep the
    // digest, and 27-40 still writes the pictures that exist.
    const Case cases[] = {
        {"--seconds 0.2 --capture frames --quality best" + data, 2,
         {"--quality sets how a video is encoded; --capture frames writes PNG frames, which it would not change"},
         [&] { EXPECT_FALSE(fs::exists(folder + "/frames")); }},
        {"--seconds 0.2 --force" + data, 2, {"--force replaces an older capture (a folder's or a video file): it needs --capture"}},
        {"--seconds 0.5 --digest d1.txt --digest-png 100-200" + data, 1,
         {"--digest-png 100-200: the show has 29 frames (0 to 28), so frames 100 to 200 were not written"},
         [&] { EXPECT_TRUE(fs::exists(folder + "/d1.txt")); }},
        {"--seconds 0.5 --digest d2.txt --digest-png 27-40" + data, 1,
         {"--digest-png 27-40: the show has 29 frames (0 to 28), so frames 29 to 40 were not written"},
         [&] {
             EXPECT_TRUE(fs::exists(folder + "/d2.txt.frame-000028.png"));
             EXPECT_FALSE(fs::exists(folder + "/d2.txt.frame-000029.png"));
         }},
        {"--seconds 0.5 --digest d3.txt --digest-png 0-28" + data, 0, {},
         [&] { EXPECT_TRUE(fs::exists(folder + "/d3.txt.frame-000028.png")); }},
        // Control bytes from an option, a path and the settings file.
        {"--headless --seconds 1 --data " + shell_word("/nonexistent/" + esc + "[31mred"), 1,
         {"/nonexistent/\\x1b[31mred"}},
        {"--size " + shell_word(esc + "]0;title\a"), 2, {"--size takes 640x480 or 320x200, not \"\\x1b]0;title\\x07\""}},
        {"--seconds 1 --capture " + shell_word("a" + esc + "[2Jb.avi") + data, 2,
         {"--capture a\\x1b[2Jb.avi: videos are written as"}},
        // No display: the settings are read, then the data check fails.
        {"--window --seconds 1 --data empty", 1, {"line 2 \"\\x1b[2J\\x1b]0;owned\\x07 = 1\": unknown key"}},
    };
    fs::create_directories(folder + "/empty");
    // XDG_CONFIG_HOME points at the prepared settings, so the outcome does not depend on those of
    // the person running the tests. Without a display no window can open.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + shell_word(config) + " ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        ProgramRun run = run_in(folder, env + program() + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        for (const std::string& says : c.says)
            EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
        // Standard output and error are searched together, since either may go to a terminal. The
        // expected messages hold the escaped form, a backslash and then x1b, which does not match
        // the single raw byte.
        EXPECT_EQ((run.out + run.err).find(esc), std::string::npos) << "a raw ESC reached the terminal";
        EXPECT_EQ((run.out + run.err).find('\a'), std::string::npos) << "a raw BEL reached the terminal";
        if (c.check)
            c.check();
        expect_bounded(run, c.arguments);
    }
}

}  // namespace
