// The built program run as a user runs it, without a window.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// `prefix` goes before the program on the shell's line (an env command).
ProgramRun run_brovanel_in(const std::string& prefix, const std::string& arguments)
{
    std::string command = prefix + " " + std::string(BROVANEL_BINARY) + " " + arguments + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ProgramRun run_brovanel(const std::string& arguments)
{
    return run_brovanel_in("", arguments);
}

std::filesystem::path empty_folder()
{
    auto dir = std::filesystem::temp_directory_path() / ("brovanel-empty-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(Program, EmptyDataFolderNamesTheArchiveAndFails)
{
    auto dir = empty_folder();
    ProgramRun run = run_brovanel("--headless --data " + dir.string());
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("BROVANEL.DAT"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("BROVANEL.S3M"), std::string::npos) << run.output;  // the music warning
    std::filesystem::remove_all(dir);
}

TEST(Program, OptionsAreCheckedAndHelpIsGiven)
{
    struct Case {
        const char* arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "--capture PATH"},
        {"--version", 0, "brovanel "},
        {"--size 800x600", 2, "--size takes 640x480 or 320x200"},
        {"--fps 0", 2, "--fps takes a whole number"},
        {"--fps 241", 2, "--fps takes a whole number from 1 to 240"},
        {"--quality slow --capture x.mp4", 2, "--quality takes fast, balanced or best, not \"slow\""},
        {"--quality best --headless", 2, "--quality sets how a captured video is encoded: it needs --capture"},
        {"--help", 0, "--quality Q"},
        {"--refresh 49", 2, "--refresh takes a whole number of Hz from 50 to 120"},
        {"--refresh 121", 2, "--refresh takes a whole number of Hz from 50 to 120"},
        {"--refresh 60.5", 2, "--refresh takes a whole number of Hz"},
        {"--help", 0, "--refresh HZ"},
        {"--seconds -3", 2, "--seconds takes a positive number"},
        {"--pixel-format 15", 2, "--pixel-format takes"},
        {"--frobnicate", 2, "unknown option"},
        {"--data", 2, "--data needs a value"},
        {"--list-scenes --start 3", 2, "--list-scenes lists every scene from the show's start: it takes no --start"},
        {"--fps 30 --size 640x480", 2, "--fps sets the frame rate of a capture: it needs --capture"},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_brovanel(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

// Without a display, a run on screen that would ask the size question
// says first that there is no display, and nothing of the question.
TEST(Program, WithoutADisplayTheFirstLineIsTheReason)
{
    auto dir = empty_folder();
    ProgramRun run = run_brovanel_in("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_CONFIG_HOME=" +
                                         (dir / "config").string(),
                                     "--window --no-config");
    EXPECT_EQ(run.status, 2) << run.output;
    std::string first = run.output.substr(0, run.output.find('\n'));
    EXPECT_NE(first.find("display server"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("size question"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

// A damaged settings file is read by a run on screen before anything else:
// its warning reaches stderr once, whole, and the run goes on to fail on
// the empty data folder as it would without it. No display is needed: the
// data is checked before a window opens.
TEST(Program, ASettingsFileWarningIsPrintedOnce)
{
    auto dir = empty_folder();
    std::filesystem::create_directories(dir / "config/brovanel");
    std::string conf = (dir / "config/brovanel/brovanel.conf").string();
    FILE* file = std::fopen(conf.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("volume = loud\n", file);
    std::fclose(file);
    ProgramRun run = run_brovanel_in("env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME=" + (dir / "config").string(),
                                     "--data " + dir.string());
    std::string warning = "brovanel: " + conf + " line 1 \"volume = loud\": volume takes a whole number from 0 to "
                          "100; the default 100 is used\n";
    EXPECT_EQ(run.status, 1) << run.output;
    size_t at = run.output.find(warning);
    EXPECT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(warning, at + 1), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("BROVANEL.DAT"), std::string::npos) << run.output;
    std::filesystem::remove_all(dir);
}

}  // namespace
