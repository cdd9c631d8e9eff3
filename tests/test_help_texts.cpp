// Every program's --help fits a terminal of 80 columns, and the show's
// option texts wrap under their own start rather than at column 0.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Standard output of `command` and its exit status.
std::string output_of(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // On this path *status is left untouched, so callers set it to -1 first and their check for 0
    // then fails.
    if (!pipe)
        return out;
    std::array<char, 4096> buffer;
    size_t n;
    // Reads until the program closes its output; closing the pipe earlier could cut the program
    // off in mid-write and change its exit status.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // The newline that ends the text adds no empty line, but blank lines inside it are kept:
    // "a\n\nb\n" gives "a", "" and "b".
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(HelpTexts, EveryProgramsHelpIsAtMostEightyColumns)
{
    const std::string build = BROVANEL_BUILD_DIR;
    const std::string programs[] = {BROVANEL_BINARY, build + "/tools/dat/brovanel-dat", build + "/brovanel-pack",
                                    build + "/brovanel-assets", build + "/tools/cues/brovanel-cues"};
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        int status = -1;
        std::vector<std::string> lines = lines_of(output_of(program + " --help", &status));
        EXPECT_EQ(status, 0);
        EXPECT_GE(lines.size(), 5u) << "no help printed";
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 80u) << "line " << i + 1 << ": " << lines[i];
            // A tab is one byte in the length above but can move a terminal up to eight columns,
            // so the limit of 80 only holds without tabs.
            EXPECT_EQ(lines[i].find('\t'), std::string::npos) << "a tab in line " << i + 1;
        }
    }
}

TEST(HelpTexts, TheShowsOptionTextsWrapUnderTheirStart)
{
    int status = -1;
    std::vector<std::string> lines = lines_of(output_of(std::string(BROVANEL_BINARY) + " --help", &status));
    ASSERT_EQ(status, 0);
    size_t at = 0;
    while (at < lines.size() && lines[at] != "Options:")
        ++at;
    ASSERT_LT(at, lines.size());
    const std::string indent(22, ' ');
    int options = 0, wrapped = 0;
    // Starts below the heading and stops at the first blank line, so later sections are not held
    // to this layout.
    for (++at; at < lines.size() && !lines[at].empty(); ++at) {
        const std::string& line = lines[at];
        if (line.rfind("  --", 0) == 0) {
            ++options;
            // The text starts at column 22, or under it on the next line.
            if (line.size() > 22) {
                // Columns 20 and 21 stay blank between option and text; an option of up to 22
                // characters alone on its line skips this.
                EXPECT_EQ(line.substr(20, 2), "  ") << line;
            }
            continue;
        }
        ++wrapped;
        EXPECT_EQ(line.rfind(indent, 0), 0u) << "not indented under its option: " << line;
        EXPECT_NE(line[22], ' ') << "indented past its option's text: " << line;
    }
    // Without these minimums the test would pass on an empty list, as the loop would check
    // nothing.
    EXPECT_GT(options, 20);
    EXPECT_GT(wrapped, 10) << "long texts are wrapped";
}

}  // namespace
