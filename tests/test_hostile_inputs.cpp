// Hostile files and careless users, through the built programs: a GIF
// decompression bomb, --start with --seconds, an archive of 65,535 entries,
// capture names ffmpeg could misread, a full disk under ffmpeg, extract over
// existing files, and the edges of the options. Time and memory are the
// programs' own CPU time and peak resident size, measured by the system
// (never the wall clock), with bounds far above what they need and far below
// what the faults cost.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support_data.h"
#include "support_pack.h"
#include "writers/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using support_data::make_scratch_folder;
using support_data::read_file;
using support_data::shell_word;
using support_data::write_file;

struct ProgramRun {
    int status = -1;
    std::string out;        // standard output
    std::string err;        // standard error
    double cpu_seconds = 0; // user and system time of the program
    long peak_kb = 0;       // its largest resident size
};

std::string text_of(const std::string& path)
{
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `command` with sh in `folder`. An intermediate process waits for it
// and reads the resources its children used, so that nothing else the test
// program ran is counted.
ProgramRun run_in(const std::string& folder, const std::string& command)
{
    std::string out_path = folder + "/.run-out", err_path = folder + "/.run-err";
    std::string line = "cd " + shell_word(folder) + " && " + command + " >" + shell_word(out_path) + " 2>" + shell_word(err_path);
    int report[2];
    ProgramRun run;
    if (pipe(report) != 0)
        return run;
    pid_t measurer = fork();
    if (measurer == 0) {
        close(report[0]);
        pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int raw = 0;
        waitpid(child, &raw, 0);
        struct rusage usage {};
        getrusage(RUSAGE_CHILDREN, &usage);
        long values[4] = {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, usage.ru_maxrss,
                          usage.ru_utime.tv_sec * 1000000 + usage.ru_utime.tv_usec,
                          usage.ru_stime.tv_sec * 1000000 + usage.ru_stime.tv_usec};
        ssize_t ignored = write(report[1], values, sizeof values);
        (void)ignored;
        _exit(0);
    }
    close(report[1]);
    long values[4] = {-1, 0, 0, 0};
    ssize_t got = read(report[0], values, sizeof values);
    close(report[0]);
    waitpid(measurer, nullptr, 0);
    if (got == static_cast<ssize_t>(sizeof values)) {
        run.status = static_cast<int>(values[0]);
        run.peak_kb = values[1];
        run.cpu_seconds = static_cast<double>(values[2] + values[3]) / 1e6;
    }
    run.out = text_of(out_path);
    run.err = text_of(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return run;
}

// The bound on a program's peak resident size. Under AddressSanitizer the
// same work takes several times the memory (shadow, quarantine).
#if defined(__SANITIZE_ADDRESS__)
constexpr long peak_bound_kb = 400 * 1024;
#else
constexpr long peak_bound_kb = 100 * 1024;
#endif

std::string program()
{
    return shell_word(BROVANEL_BINARY);
}

std::string dat_tool()
{
    return shell_word(BROVANEL_BUILD_DIR "/tools/dat/brovanel-dat");
}

bool has_ffmpeg()
{
    int status = -1;
    support_pack::run("ffmpeg -version", &status);
    return status == 0;
}

// A folder holding the default pack's module and an archive of `members`.
std::string data_folder_with(const std::string& pack, const std::vector<ArchiveMember>& members)
{
    std::string folder = make_scratch_folder();
    write_file(folder + "/BROVANEL.DAT", support_data::archive_bytes(members));
    fs::copy_file(pack + "/BROVANEL.S3M", folder + "/BROVANEL.S3M");
    return folder;
}

// A GIF that declares 65535x32767 pixels and whose LZW data would fill a
// good part of them: strings of zeros that grow to the longest the table
// holds, then that string again and again (each code 3,839 pixels).
std::vector<uint8_t> gif_bomb(size_t repeats)
{
    support_data::CodePacker codes;
    codes.put(256, 9);  // clear
    codes.put(0, 9);
    int width = 9;
    for (uint32_t code = 258; code < 4096; ++code) {
        codes.put(code, width);  // the string being defined: one zero longer
        if (code + 1 == (1u << width) && width < 12)
            ++width;
    }
    for (size_t i = 0; i < repeats; ++i)
        codes.put(4095, 12);
    codes.put(257, 12);  // end
    return support_data::gif_around(65535, 32767, 7, 8, support_data::as_sub_blocks(codes.finish(), 255));
}

// --- 1. the decompression bomb -------------------------------------------

TEST(HostileInputs, AGifBombIsRefusedBeforeItIsDecoded)
{
    std::string pack = support_pack::pack_folder();
    std::vector<ArchiveMember> members = support_data::pack_members(pack + "/BROVANEL.DAT");
    ASSERT_FALSE(members.empty());
    std::vector<uint8_t> bomb = gif_bomb(500000);
    ASSERT_GT(bomb.size(), 700000u);
    std::vector<ArchiveMember> with_bomb = members;
    for (ArchiveMember& m : with_bomb) {
        if (m.name == "logo1.GIF")
            m.data = bomb;
    }
    // The same bytes under a name the show does not read: the tools' own cap.
    std::vector<ArchiveMember> tool_members = members;
    tool_members.push_back({"bomb.gif", bomb});
    std::string show_data = data_folder_with(pack, with_bomb);
    std::string tool_data = data_folder_with(pack, tool_members);

    struct Case {
        const char* what;
        std::string folder;
        std::string command;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"the show's check", show_data, program() + " --headless --seconds 1 --data .", 1,
         "\"logo1.GIF\": the picture is 65535x32767 (2147385345 pixels), more than the 307200 pixels the title "
         "can use"},
        {"the tool's check", show_data, dat_tool() + " check BROVANEL.DAT", 1,
         "more than the 307200 pixels the title can use"},
        {"the tool on another name", tool_data, dat_tool() + " check BROVANEL.DAT", 1,
         "\"bomb.gif\": the picture is 65535x32767 (2147385345 pixels), more than the 67108864 pixels --max-pixels "
         "allows"},
        {"the sheet", tool_data, dat_tool() + " sheet BROVANEL.DAT sheet.png", 0, "1 failed to decode"},
        {"export", tool_data, dat_tool() + " export BROVANEL.DAT bomb.gif bomb.png", 1, "--max-pixels allows"},
        {"export, a lower cap", show_data, dat_tool() + " export --max-pixels 1000 BROVANEL.DAT fot1.gif f.png", 1,
         "more than the 1000 pixels --max-pixels allows"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_in(c.folder, c.command);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << c.what << "\n" << run.out << run.err;
        // Decoded, the bomb took over 2 GB and a minute.
        EXPECT_LT(run.peak_kb, peak_bound_kb) << c.what;
        EXPECT_LT(run.cpu_seconds, 10.0) << c.what;
    }
}

// --- 2. --start with --seconds, and --seconds through a fade -------------

uint64_t wav_sample_frames(const std::string& path)
{
    return (fs::file_size(path) - 44) / 4;
}

size_t png_count(const std::string& folder)
{
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        n += entry.path().extension() == ".png";
    return n;
}

TEST(HostileInputs, SecondsCountFromTheStartSceneAndEndTheShowExactly)
{
    std::string pack = support_pack::pack_folder();
    std::string folder = make_scratch_folder();
    struct Case {
        const char* arguments;
        size_t least_frames;  // 60 a second
        size_t most_frames;
        const char* log_says;
    };
    // The title's third fade (cue 3 at 11.52 s) runs 64 steps without
    // looking at the stop flag; the show still ends at 12 s. With --start
    // the 2 s begin at the scene's start; its first frame comes at the next
    // refresh, and a capture still records the whole 2 s from there.
    const Case cases[] = {
        {"--seconds 12", 720, 720, "[    12.000 s] end title: time limit"},
        {"--start 3 --seconds 2", 120, 120, "end tunnel: time limit"},
        {"--start GALLERY --seconds 1.5", 90, 90, "end gallery: time limit"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string capture = "capture";
        capture += std::to_string(n++);
        ProgramRun run = run_in(folder, program() + " --size 320x200 --verbose --data " + shell_word(pack) + " --capture " +
                                     capture + " " + c.arguments);
        ASSERT_EQ(run.status, 0) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.log_says), std::string::npos) << c.arguments << "\n" << run.err;
        size_t frames = png_count(folder + "/" + capture);
        EXPECT_GE(frames, c.least_frames) << c.arguments;
        EXPECT_LE(frames, c.most_frames) << c.arguments;
        // The sound lasts exactly as long as the frames: 800 samples each.
        EXPECT_EQ(wav_sample_frames(folder + "/" + capture + "/audio.wav"), frames * 800) << c.arguments;
    }
    // --help says how the two go together.
    ProgramRun help = run_in(folder, program() + " --help");
    // Its lines wrapped as they are: one space for each run of spaces and newlines.
    std::string flowing;
    for (char c : help.out) {
        bool space = c == ' ' || c == '\n';
        if (!space || flowing.empty() || flowing.back() != ' ')
            flowing += space ? ' ' : c;
    }
    EXPECT_NE(flowing.find("with --start, S seconds from where it starts (a scene's start, or the time given)"),
              std::string::npos)
        << help.out;
}

// --- 3. the look-up in a full directory ----------------------------------

TEST(HostileInputs, AFullDirectoryWithTheShowsEntriesLastIsLookedUpQuickly)
{
    std::string pack = support_pack::pack_folder();
    std::vector<uint8_t> original = read_file(pack + "/BROVANEL.DAT");
    ASSERT_GT(original.size(), 2u);
    size_t count = original[original.size() - 2] | original[original.size() - 1] << 8;
    size_t directory = 2 + 21 * count;
    // The pack's data and directory entries, behind 65,535 - N others: entry
    // i lies 23 + 21 i bytes before the end, so the show's come last.
    std::vector<uint8_t> bytes(original.begin(), original.end() - static_cast<long>(directory));
    std::vector<uint8_t> show_entries(original.end() - static_cast<long>(directory), original.end() - 2);
    bytes.insert(bytes.end(), show_entries.begin(), show_entries.end());
    // The others are empty: each at the end of the data area.
    uint32_t data_end = static_cast<uint32_t>(original.size() - directory);
    for (size_t i = 65535 - count; i-- > 0;) {
        char name[14] = {};
        std::snprintf(name, sizeof name, "f%05zu.bin", i);
        bytes.insert(bytes.end(), name, name + 13);
        bytes.insert(bytes.end(), 4, 0);
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(data_end >> (8 * b)));
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
    std::string folder = make_scratch_folder();
    write_file(folder + "/BROVANEL.DAT", bytes);
    fs::copy_file(pack + "/BROVANEL.S3M", folder + "/BROVANEL.S3M");

    // The show reads each of its entries once to check it and once to play
    // it; with a look-up that walks the directory this took 36 s of CPU.
    ProgramRun show = run_in(folder, program() + " --headless --seconds 1 --data .");
    EXPECT_EQ(show.status, 0) << show.err;
    EXPECT_LT(show.cpu_seconds, 5.0);
    ProgramRun check = run_in(folder, dat_tool() + " check BROVANEL.DAT");
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("ok    Vorn.Y3D"), std::string::npos) << check.out;
    EXPECT_LT(check.cpu_seconds, 5.0);
}

// --- 4. and 5. capture names and a full disk under ffmpeg ----------------

TEST(HostileInputs, CaptureNamesAreFilesWhateverTheyHold)
{
    if (!has_ffmpeg())
        GTEST_SKIP() << "no ffmpeg";
    std::string pack = support_pack::pack_folder();
    for (const char* name : {"x:y.mp4", "pipe:1.mp4", "-dash.mp4", "with space.mp4", "file:z.mkv"}) {
        std::string folder = make_scratch_folder();
        ProgramRun run = run_in(folder, program() + " --size 320x200 --seconds 0.3 --fps 10 --data " + shell_word(pack) +
                                     " --capture " + shell_word(name));
        EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
        EXPECT_TRUE(run.out.empty()) << name << ": " << run.out.size() << " bytes on standard output";
        std::vector<std::string> made;
        for (const auto& entry : fs::directory_iterator(folder))
            made.push_back(entry.path().filename().string());
        ASSERT_EQ(made.size(), 1u) << name;
        EXPECT_EQ(made[0], name);
        EXPECT_GT(fs::file_size(folder + "/" + name), 1000u) << name;
    }
}

TEST(HostileInputs, AFullDiskUnderFfmpegIsNamedAsTheReason)
{
    if (!has_ffmpeg())
        GTEST_SKIP() << "no ffmpeg";
    std::string pack = support_pack::pack_folder();
    int status = -1;
    std::string real_ffmpeg = support_pack::run("command -v ffmpeg", &status);
    while (!real_ffmpeg.empty() && real_ffmpeg.back() == '\n')
        real_ffmpeg.pop_back();
    ASSERT_EQ(status, 0);
    // An ffmpeg whose output goes to /dev/full, which answers every write
    // with "No space left on device" as a full disk does. The one run
    // encodes and muxes; MP4 writes its header at once, Matroska keeps it
    // in its buffer longer. The file is handed to ffmpeg as an open file,
    // so a link in its place no longer stands in for the disk.
    std::string tools = make_scratch_folder();
    write_file(tools + "/ffmpeg", [&] {
        std::string script = "#!/bin/sh\n"
                             "n=$#; i=0\n"
                             "for a; do\n"
                             "  i=$((i + 1)); [ $i -eq 1 ] && set --\n"
                             "  [ $i -eq $n ] && a=file:/dev/full\n"
                             "  set -- \"$@\" \"$a\"\n"
                             "done\n"
                             "exec " + shell_word(real_ffmpeg) + " \"$@\"\n";
        return std::vector<uint8_t>(script.begin(), script.end());
    }());
    ASSERT_EQ(chmod((tools + "/ffmpeg").c_str(), 0755), 0);
    for (const char* name : {"show.mp4", "show.mkv"}) {
        std::string folder = make_scratch_folder();
        ProgramRun run = run_in(folder, "env PATH=" + shell_word(tools) + ":\"$PATH\" " + program() +
                                            " --size 320x200 --seconds 1 --data " + shell_word(pack) + " --capture " +
                                            name);
        EXPECT_EQ(run.status, 1) << name << "\n" << run.err;
        // The failure's own line quotes ffmpeg's reason.
        size_t line = run.err.find("capture: ffmpeg failed to write " + std::string(name) + " (ffmpeg: ");
        ASSERT_NE(line, std::string::npos) << name << "\n" << run.err;
        std::string failure = run.err.substr(line, run.err.find('\n', line) - line);
        EXPECT_NE(failure.find("No space left on device"), std::string::npos) << name << "\n" << run.err;
        EXPECT_EQ(run.err.find(".part"), std::string::npos) << name << "\n" << run.err;
        EXPECT_EQ(run.err.find("/proc/self/fd"), std::string::npos) << name << "\n" << run.err;
        EXPECT_TRUE(fs::is_empty(folder)) << name << ": nothing is left behind";
    }
}

// --- 6. extract over existing files --------------------------------------

TEST(HostileInputs, ExtractReplacesNothingAndWritesNoHiddenFileUnlessForced)
{
    std::string folder = make_scratch_folder();
    write_file(folder + "/a.dat", support_data::archive_bytes({{".profile", {'e', 'v', 'i', 'l'}},
                                                               {"logo1.GIF", {'n', 'e', 'w'}}}));
    write_file(folder + "/logo1.GIF", {'o', 'l', 'd'});
    struct Case {
        const char* arguments;
        int status;
        std::vector<const char*> says;
        const char* logo;      // logo1.GIF afterwards
        bool profile;          // .profile written
    };
    const Case cases[] = {
        {"extract a.dat", 1,
         {"./.profile: entry 0: not written: the name starts with a dot", "./logo1.GIF: exists; not replaced"},
         "old", false},
        {"extract a.dat logo1.gif", 1, {"./logo1.GIF: exists; not replaced (--force replaces it)"}, "old", false},
        {"extract a.dat .profile -C .", 1, {"--force writes it"}, "old", false},
        {"extract a.dat --force", 0, {}, "new", true},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_in(folder, dat_tool() + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        for (const char* says : c.says)
            EXPECT_NE(run.err.find(says), std::string::npos) << c.arguments << "\n" << run.err;
        EXPECT_EQ(text_of(folder + "/logo1.GIF"), c.logo) << c.arguments;
        EXPECT_EQ(fs::exists(folder + "/.profile"), c.profile) << c.arguments;
    }
}

// --- 7. the edges of the options and of the data folder ------------------

TEST(HostileInputs, OptionEdgesAreRefusedBeforeAnyWork)
{
    std::string pack = support_pack::pack_folder();
    std::string folder = make_scratch_folder();
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const std::string data = " --data " + shell_word(pack);
    const Case cases[] = {
        {"--digest-png 1-5" + data, 2, "--digest-png writes frames beside the --digest file: it needs --digest"},
        {"--digest d.txt --digest-png ' 1-5'" + data, 2, "--digest-png takes a range A-B"},
        {"--digest d.txt --digest-png '1- 5'" + data, 2, "--digest-png takes a range A-B"},
        {"--digest d.txt --digest-png +1-5" + data, 2, "--digest-png takes a range A-B"},
        {"--digest d.txt --digest-png 18446744073709551616-18446744073709551617" + data, 2,
         "--digest-png takes a range A-B"},
        {"--digest d.txt --digest-png 5-4" + data, 2, "--digest-png takes a range A-B"},
        {"--headless --fps ' 30'" + data, 2, "--fps takes a whole number from 1 to 240"},
        {"--headless --fps 99999999999999999999" + data, 2, "--fps takes a whole number from 1 to 240"},
        {"--seconds 1e3" + data, 2, "--seconds takes a positive number of seconds"},
        {"--seconds ' 5'" + data, 2, "--seconds takes a positive number of seconds"},
        {"--seconds 0.0000" + data, 2, "--seconds takes a positive number of seconds"},
        {"--digest /dev/full --seconds 1 --verbose" + data, 2,
         "cannot write the digest file /dev/full: No space left on device"},
        {"--loop --headless" + data, 2, "--loop plays in a window"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_in(folder, program() + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
        // Refused before the data is even checked.
        EXPECT_EQ(run.err.find("data checked"), std::string::npos) << c.arguments << "\n" << run.err;
    }
    ProgramRun gallery = run_in(folder, program() + " --headless --seconds 0.1 --start Gallery" + data);
    EXPECT_EQ(gallery.status, 0) << gallery.err;
    EXPECT_NE(gallery.err.find("starting at gallery"), std::string::npos) << gallery.err;
}

TEST(HostileInputs, ArchivesThatCannotBeReadSayWhy)
{
    std::string pack = support_pack::pack_folder();
    std::string big = make_scratch_folder(), loop = make_scratch_folder(), fifo = make_scratch_folder(),
                folder = make_scratch_folder();
    // A sparse file: 5 GiB without the disk space.
    {
        FILE* file = std::fopen((big + "/BROVANEL.DAT").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(ftruncate(fileno(file), off_t{5} << 30), 0);
        std::fclose(file);
    }
    fs::create_symlink("BROVANEL.DAT", loop + "/BROVANEL.DAT");
    ASSERT_EQ(mkfifo((fifo + "/BROVANEL.DAT").c_str(), 0644), 0);
    fs::create_directory(folder + "/BROVANEL.DAT");
    for (const std::string& f : {big, loop, fifo, folder})
        fs::copy_file(pack + "/BROVANEL.S3M", f + "/BROVANEL.S3M");
    struct Case {
        std::string folder;
        std::string options;  // "" to let the program search, from the folder itself
        const char* says;
    };
    const Case cases[] = {
        {big, "--data .", "BROVANEL.DAT: cannot open: it is too large (5368709120 bytes; at most 4296343533)"},
        {loop, "--data .", "BROVANEL.DAT: cannot open: it is a symbolic link that loops"},
        {loop, "", "BROVANEL.DAT: cannot open: it is a symbolic link that loops"},
        // In the current folder, searched first: reported, not passed over
        // for the pack beside the program.
        {fifo, "", "BROVANEL.DAT: cannot open: it is a FIFO"},
        {folder, "", "BROVANEL.DAT: is a folder, not an asset archive"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_in(c.folder, program() + " --headless --seconds 1 " + c.options);
        EXPECT_EQ(run.status, 1) << c.folder << " " << c.options << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.folder << " " << c.options << "\n" << run.err;
    }
    ProgramRun tool = run_in(big, dat_tool() + " list BROVANEL.DAT");
    EXPECT_EQ(tool.status, 1);
    EXPECT_NE(tool.err.find("it is too large"), std::string::npos) << tool.err;
}

TEST(HostileInputs, TheAssetToolMakesOrNamesItsOutputFolders)
{
    std::string folder = make_scratch_folder();
    write_file(folder + "/file", {1});
    ProgramRun refused = run_in(folder, shell_word(support_pack::assets_tool()) + " --png file/pictures out");
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("cannot create the folder file/pictures"), std::string::npos) << refused.err;
    ProgramRun made = run_in(folder, shell_word(support_pack::assets_tool()) + " --png new/pictures pack");
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::exists(folder + "/new/pictures/logo1.GIF.png"));
    EXPECT_TRUE(fs::exists(folder + "/pack/BROVANEL.DAT"));
}

}  // namespace
