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

ProgramRun run_brovanel(const std::string& arguments)
{
    std::string command = std::string(BROVANEL_BINARY) + " " + arguments + " 2>&1";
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
    };
    for (const Case& c : cases) {
        ProgramRun run = run_brovanel(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

}  // namespace
