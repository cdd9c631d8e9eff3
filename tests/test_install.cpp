// Installing a build into a prefix, and the documents that must agree
// with the programs: the man page, the README and doc/assets.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support_data.h"
#include "support_pack.h"

namespace {

namespace fs = std::filesystem;
using support_pack::run;

// A file that can't be opened gives an empty string rather than an error, so a caller must notice
// emptiness itself, by an assertion or by a minimum count of what it finds.
std::string text_of(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Newlines are dropped, and a final newline adds no empty last line. The cue tool test, which
// counts lines back from the end, depends on that.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(Install, TheInstalledProgramPlaysFromAnywhereWithItsPack)
{
    // The list of installed files below includes the pack's, so without a pack the test could only
    // fail.
    if (support_pack::built_pack().empty())
        GTEST_SKIP() << "the build made no pack";
    std::string prefix = support_data::make_scratch_folder() + "/prefix";
    int status = -1;
    std::string output = run(std::string(CMAKE_COMMAND_PATH) + " --install " BROVANEL_BUILD_DIR " --prefix " + prefix,
                             &status);
    // Fatal, because everything after it reads or runs files from the installed tree.
    ASSERT_EQ(status, 0) << output;
    for (const char* file : {"bin/brovanel", "bin/brovanel-dat", "bin/brovanel-cues", "bin/brovanel-pack", "bin/brovanel-assets",
                             "share/brovanel/BROVANEL.DAT", "share/brovanel/BROVANEL.S3M", "share/man/man6/brovanel.6.gz",
                             "share/man/man1/brovanel-dat.1.gz", "share/man/man1/brovanel-pack.1.gz", "share/icons/hicolor/16x16/apps/brovanel.png",
                             "share/icons/hicolor/256x256/apps/brovanel.png", "share/icons/hicolor/512x512/apps/brovanel.png",
                             "share/doc/brovanel/copyright", "share/doc/brovanel/LICENSE",
                             "share/brovanel/screenshots/title.png", "share/brovanel/screenshots/window.png",
                             "share/metainfo/org.brovanel.brovanel.metainfo.xml",
                             "share/applications/brovanel.desktop"})
        EXPECT_TRUE(fs::is_regular_file(prefix + "/" + file)) << file;

    // From the root folder, with no --data: the installed pack is found.
    std::string root = fs::canonical(prefix).string();
    // Starting from / keeps the build and source trees out of the working directory, so the pack
    // can't be found by a path relative to them.
    output = run("cd / && " + prefix + "/bin/brovanel --headless --seconds 0.05 --verbose", &status);
    EXPECT_EQ(status, 0) << output;
    // The expected folder is spelled in canonical form, with symbolic links resolved, so a scratch
    // folder reached through a link still compares equal. The tail of the text requires / to come
    // first among the searched places.
    EXPECT_NE(output.find("data folder " + root + "/share/brovanel (searched /, "), std::string::npos) << output;

    // The installed archive passes the archive tool's check.
    output = run(prefix + "/bin/brovanel-dat check " + prefix + "/share/brovanel/BROVANEL.DAT", &status);
    EXPECT_EQ(status, 0) << output;
}

TEST(Install, TheAssetToolNeedsNoFileOfTheSources)
{
    int status = -1;
    std::string help = run(support_pack::assets_tool() + " --help", &status);
    EXPECT_EQ(status, 0) << help;
    EXPECT_EQ(help.find(BROVANEL_SOURCE_DIR), std::string::npos) << help;
    EXPECT_NE(help.find("built into the tool"), std::string::npos) << help;
}

TEST(Install, TheManPageCoversEveryOptionAndExitStatusOfTheHelp)
{
    std::string page = text_of(std::string(BROVANEL_BUILD_DIR) + "/doc/brovanel.6");
    ASSERT_FALSE(page.empty());
    // roff writes a minus as "\-".
    std::string plain;
    // Only a backslash directly before a minus is dropped; the minus itself is copied on the next
    // turn. So "\-\-seconds" becomes "--seconds", while other roff escapes stay as they are.
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == '-')
            continue;
        plain += page[i];
    }
    int status = -1;
    std::string help = run(std::string(BROVANEL_BINARY) + " --help", &status);
    ASSERT_EQ(status, 0) << help;
    int options = 0;
    for (const std::string& line : lines_of(help)) {
        if (line.rfind("  --", 0) != 0)
            continue;
        // The name runs from column 2 to the next space: in "  --seconds N" that space is at 11,
        // giving 9 characters. With no space the length is huge, and substr cuts it to the rest of
        // the line.
        std::string option = line.substr(2, line.find(' ', 2) - 2);
        ++options;
        EXPECT_NE(plain.find(option), std::string::npos) << option << " is not in the man page";
    }
    // Without this floor, a help text laid out differently would yield no options and the loop
    // would pass having checked nothing.
    EXPECT_GE(options, 10) << help;
    for (const char* section : {".SH OPTIONS", ".SH KEYS", ".SH EXIT STATUS", ".SH FILES"})
        EXPECT_NE(page.find(section), std::string::npos) << section;
    // These are searched in the raw page, since they are roff macros. The closing newline makes
    // each match a whole entry, so ".B 1" isn't satisfied by ".B 10".
    for (const char* status_line : {".B 0\n", ".B 1\n", ".B 2\n", ".BR 128+ N\n"})
        EXPECT_NE(page.find(status_line), std::string::npos) << status_line;
}

TEST(Install, TheHelpAndTheReadmeStateTheSameExitStatuses)
{
    std::string readme = text_of(std::string(BROVANEL_SOURCE_DIR) + "/README.md");
    int status = -1;
    std::string help = run(std::string(BROVANEL_BINARY) + " --help", &status);
    ASSERT_EQ(status, 0);
    // Each status line of the help, as "N  meaning", appears in the README.
    int found = 0;
    for (const std::string& line : lines_of(help)) {
        // The meaning starts after two spaces, the status and two more spaces: column 5 for a
        // one-digit status, column 9 for "128+N".
        size_t meaning_at = line.rfind("  128+N  ", 0) == 0 ? 9 : 5;
        if (meaning_at == 9 || (line.size() > 5 && line[0] == ' ' && line[1] == ' ' && line[2] >= '0' &&
                                line[2] <= '2' && line[3] == ' ')) {
            std::string meaning = line.substr(meaning_at);
            ++found;
            EXPECT_NE(readme.find(meaning), std::string::npos) << "the README lacks: " << meaning;
        }
    }
    // Exactly four: 0, 1, 2 and 128+N. A status line added, dropped or laid out differently in the
    // help shows up here.
    EXPECT_EQ(found, 4) << help;
}

TEST(Install, TheReadmeNamesOnlyOptionsOfTheHelp)
{
    std::string readme = text_of(std::string(BROVANEL_SOURCE_DIR) + "/README.md");
    int status = -1;
    std::string help = run(std::string(BROVANEL_BINARY) + " --help", &status);
    ASSERT_EQ(status, 0) << help;
    // The tools the README shows beside the program: the pack maker's.
    const std::string folder = std::filesystem::path(BROVANEL_BINARY).parent_path().string();
    for (const char* tool : {"brovanel-pack", "brovanel-assets"}) {
        std::string tool_help = run(folder + "/" + tool + " --help", &status);
        ASSERT_EQ(status, 0) << tool << ": " << tool_help;
        // The help texts are pooled, so an option in the README passes if the program or either
        // tool lists it.
        help += tool_help;
    }
    // Every --name in the README is an option of the program or of those
    // tools, but for those of web.sh and cmake, named here.
    const std::string others[] = {"--no-serve", "--install", "--prefix"};
    int options = 0;
    for (size_t at = readme.find("--"); at != std::string::npos; at = readme.find("--", at + 2)) {
        // In a run such as "-----" the character after the first two is another minus, so it is
        // passed over. The cast matters because islower is undefined for negative char values.
        if (at + 2 >= readme.size() || !std::islower(static_cast<unsigned char>(readme[at + 2])))
            continue;  // a table's rule, not an option
        size_t end = at + 2;
        while (end < readme.size() && (std::islower(static_cast<unsigned char>(readme[end])) || readme[end] == '-'))
            ++end;
        std::string option = readme.substr(at, end - at);
        if (std::find(std::begin(others), std::end(others), option) != std::end(others))
            continue;
        ++options;
        // The spaces on both sides make the whole name match: "--icon" would not pass on the
        // strength of "--icons".
        EXPECT_NE(help.find("  " + option + " "), std::string::npos) << option << " is not an option of --help";
        // The loop adds 2 before searching again, so the scan resumes exactly at the end of this
        // name. An option at 10 ending at 16 sets 14, and the next search starts at 16.
        at = end - 2;
    }
    EXPECT_GE(options, 10);
}

TEST(Install, TheCueToolExampleIsTheToolsOutputForTheDefaultPack)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "the build made no pack";
    std::vector<std::string> page = lines_of(text_of(std::string(BROVANEL_SOURCE_DIR) + "/doc/assets.md"));
    const std::string command = "$ build/tools/cues/brovanel-cues build/pack/BROVANEL.S3M";
    std::vector<std::string> example;
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] != command)
            continue;
        for (size_t j = i + 1; j < page.size() && page[j].rfind("```", 0) != 0; ++j)
            example.push_back(page[j]);
    }
    // The smallest useful example is a first line, the "..." and a last line.
    ASSERT_GE(example.size(), 3u) << "no example after \"" << command << "\" in doc/assets.md";
    int status = -1;
    std::string output = run(std::string(BROVANEL_BUILD_DIR) + "/tools/cues/brovanel-cues " + pack + "/BROVANEL.S3M",
                             &status);
    ASSERT_EQ(status, 0) << output;
    std::vector<std::string> lines = lines_of(output);
    // The example is the output's first lines, then "..." and its last.
    size_t head = 0;
    while (head < example.size() && example[head] != "...") {
        // Checked before indexing, and fatal, because an example longer than the output would read
        // past its end.
        ASSERT_LT(head, lines.size());
        EXPECT_EQ(example[head], lines[head]) << "line " << head + 1;
        ++head;
    }
    // Lines after the "..." are matched from the end of the output. With six example lines and
    // "..." at index 4, k is 5 and from_end is 1, the output's last line. If there is no "...",
    // head equals the size and the loop doesn't run, so the wrapped from_end is never used.
    for (size_t k = head + 1, from_end = example.size() - head - 1; k < example.size(); ++k, --from_end) {
        // Keeps the unsigned subtraction below from wrapping when the output is shorter than the
        // example's tail.
        ASSERT_GE(lines.size(), from_end);
        EXPECT_EQ(example[k], lines[lines.size() - from_end]) << "line " << k + 1 << " of the example";
    }
}

}  // namespace
