// The files the program writes, through its own code: a settings file it
// refused is kept aside and never written over, two copies of the program
// writing the settings at once, links planted where files are made, and a
// screenshot on a full disk. The writers run in child processes where two
// must run at once; their CPU time and peak size are the system's measure.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "platform/messages.h"
#include "platform/output_file.h"
#include "platform/screenshot_file.h"
#include "support_data.h"

namespace {

namespace fs = std::filesystem;
using support_data::make_scratch_folder;

std::vector<std::string> said;

void keep_message(MessageKind kind, const char* text)
{
    if (kind == MessageKind::line)
        said.push_back(text);
}

// Catches what the settings say while it lives.
struct Listening {
    Listening()
    {
        said.clear();
        set_message_sink(keep_message);
    }
    ~Listening() { set_message_sink(nullptr); }
};

std::string text_of(const std::string& path)
{
    std::vector<uint8_t> bytes = support_data::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_text(const std::string& path, const std::string& text)
{
    support_data::write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What a settings file says, and whether all of it was understood.
Settings read_back(const std::string& path, bool* clean)
{
    std::vector<std::string> warnings;
    Settings settings = parse_settings(text_of(path), &warnings);
    *clean = warnings.empty();
    return settings;
}

TEST(WrittenFiles, ASettingsFileThatWasRefusedIsKeptAsideAndNeverWrittenOver)
{
    std::string big = "# the user's own notes, kept whatever the program thinks of them\n";
    while (big.size() < 70 * 1024)
        big += "# " + std::string(70, 'n') + "\n";
    big += "volume = 40\n";
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> setup;
        std::string original;  // what the file held ("" for no file)
        const char* aside;     // the name it is kept under
    };
    const Case cases[] = {
        {"too large", nullptr, big, ".refused-1"},
        {"a line that is not understood", nullptr, "# mine\nvolume = 40\nwobble = 3\n", ".refused-1"},
        {"an older refused file beside it",
         [](const std::string& path) { write_text(path + ".refused-1", "older\n"); },
         "volume = loud\n", ".refused-2"},
        {"unreadable", [](const std::string& path) { chmod(path.c_str(), 0); }, "volume = 40\n", ".refused-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "unreadable" && geteuid() == 0)
            continue;  // root reads it anyway
        std::string folder = make_scratch_folder();
        std::string path = folder + "/brovanel.conf";
        write_text(path, c.original);
        if (c.setup)
            c.setup(path);
        std::vector<std::string> warnings = load_settings(path);
        EXPECT_FALSE(warnings.empty()) << "refused at start";
        {
            Listening listening;
            remember_volume(55);
            remember_volume(56);
            remember_fullscreen(false);
            ASSERT_EQ(said.size(), 1u) << "said once";
            EXPECT_EQ(said[0], path + " was refused at start: it is kept as " + path + c.aside +
                                   ", and the settings are written to a new " + path);
        }
        chmod((path + c.aside).c_str(), 0600);
        EXPECT_EQ(text_of(path + c.aside), c.original);
        bool clean = false;
        Settings now = read_back(path, &clean);
        EXPECT_TRUE(clean) << text_of(path);
        EXPECT_EQ(now.volume, 56);
        EXPECT_FALSE(now.fullscreen);
        // Kept aside once: later changes write the new file.
        std::vector<std::string> expected = {"brovanel.conf", std::string("brovanel.conf") + c.aside};
        if (std::string(c.aside) == ".refused-2")
            expected.insert(expected.begin() + 1, "brovanel.conf.refused-1");
        EXPECT_EQ(names_in(folder), expected);
        reset_settings();
    }
}

TEST(WrittenFiles, ASettingsFileThatIsNoFileIsLeftAsItIsAndSaidOnce)
{
    std::string folder = make_scratch_folder();
    std::string path = folder + "/brovanel.conf";
    fs::create_directory(path);
    write_text(path + "/inside", "the user's");
    std::vector<std::string> warnings = load_settings(path);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("it is a folder"), std::string::npos) << warnings[0];
    {
        Listening listening;
        remember_volume(10);
        remember_volume(20);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0], "the settings cannot be kept: " + path +
                               ": it is a folder; it was refused at start and is left as it is");
    }
    EXPECT_EQ(text_of(path + "/inside"), "the user's");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"brovanel.conf"});
    reset_settings();
}

TEST(WrittenFiles, LinksPlantedWhereTheSettingsAreWrittenAreNeverWrittenThrough)
{
    struct Case {
        const char* link;  // made a link to the victim
    };
    for (const Case& c : {Case{"brovanel.conf.tmp"}, Case{"brovanel.conf"}, Case{"brovanel.conf.part"}}) {
        SCOPED_TRACE(c.link);
        std::string folder = make_scratch_folder();
        std::string path = folder + "/brovanel.conf";
        // Settings it understands, so that a link named as the file itself
        // is read as the settings and not refused.
        write_text(folder + "/victim", "volume = 7\n");
        fs::create_symlink(folder + "/victim", folder + "/" + c.link);
        load_settings(path);
        Listening listening;
        remember_volume(33);
        EXPECT_TRUE(said.empty()) << said[0];
        EXPECT_EQ(text_of(folder + "/victim"), "volume = 7\n");
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path)));
        bool clean = false;
        EXPECT_EQ(read_back(path, &clean).volume, 33);
        EXPECT_TRUE(clean);
        reset_settings();
    }
}

// Two copies of the program that change their settings at once, each in a
// process of its own through the settings code: neither may meet the
// other's temporary file, so neither says a word.
TEST(WrittenFiles, TwoProgramsWritingTheSettingsAtOnceNeverShareATemporary)
{
    std::string folder = make_scratch_folder();
    std::string path = folder + "/brovanel/brovanel.conf";
    constexpr int changes = 400;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        if (writers[w] == 0) {
            set_message_sink(keep_message);
            load_settings(path);
            for (int i = 0; i < changes; ++i) {
                remember_volume((i * 7 + w) % 101);
                remember_integer_scale(i % 2 == w);
            }
            _exit(static_cast<int>(std::min<size_t>(said.size(), 100)));
        }
        ASSERT_GT(writers[w], 0);
    }
    for (pid_t writer : writers) {
        int raw = 0;
        struct rusage usage {};
        ASSERT_EQ(wait4(writer, &raw, 0, &usage), writer);
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 0) << "messages said by one of the two";
        double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        EXPECT_LT(cpu, 10.0);
        EXPECT_LT(usage.ru_maxrss, 400 * 1024);
    }
    bool clean = false;
    read_back(path, &clean);
    EXPECT_TRUE(clean) << text_of(path);
    EXPECT_EQ(names_in(folder + "/brovanel"), std::vector<std::string>{"brovanel.conf"}) << "no temporary is left";
}

// A small tmpfs of our own (root only), so that a write meets a full disk.
struct FullDisk {
    std::string folder;
    bool mounted = false;
    explicit FullDisk(const char* size)
    {
        folder = make_scratch_folder();
        mounted = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~FullDisk()
    {
        if (mounted)
            umount(folder.c_str());
    }
};

TEST(WrittenFiles, AScreenshotOnAFullDiskSaysWhy)
{
    FullDisk disk("16k");
    if (!disk.mounted)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Noise, so that the PNG is far larger than the disk.
    std::vector<uint8_t> rgb(640 * 480 * 3);
    uint32_t seed = 1;
    for (uint8_t& byte : rgb) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    std::string path, error;
    EXPECT_FALSE(write_screenshot_png(disk.folder, rgb.data(), 640, 480, &path, &error));
    EXPECT_EQ(error, "cannot write " + disk.folder + "/brovanel-0001.png: No space left on device");
    EXPECT_TRUE(names_in(disk.folder).empty()) << "nothing half written is left";
}

TEST(WrittenFiles, AFileMadeWholeReplacesALinkAndLeavesNoTemporary)
{
    std::string folder = make_scratch_folder();
    write_text(folder + "/victim", "precious");
    fs::create_symlink(folder + "/victim", folder + "/out.bin");
    std::string reason;
    ASSERT_TRUE(write_whole_file(folder + "/out.bin", "new", 3, &reason)) << reason;
    EXPECT_EQ(text_of(folder + "/victim"), "precious");
    EXPECT_EQ(text_of(folder + "/out.bin"), "new");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"out.bin", "victim"}));
    // A new file's permissions, not the private file's 0600.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(folder + "/out.bin").permissions(), static_cast<fs::perms>(0666 & ~mask));
    // A folder's name is refused before anything is made.
    OutputFile out;
    EXPECT_FALSE(open_output_file(folder, &out, &reason));
    EXPECT_EQ(reason, "it is a folder");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"out.bin", "victim"}));
}

}  // namespace
