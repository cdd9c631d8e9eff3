// The program's man page: its options are made from the option table by
// brovanel-man (tools/man), so they are --help's.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "show/options.h"
#include "show/options_roff.h"
#include "support_data.h"
#include "support_pack.h"

namespace {

// An unreadable file gives an empty string, which the caller has to tell apart from a page.
std::string text_of(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ManPage, RoffTextWritesOptionsWithMinusSignsAndKeepsHyphensInWords)
{
    // A hyphen becomes a minus sign where it starts an option, lies within a long option's name or
    // stands alone; within an ordinary word it stays. A dot or quote that opens the text gets "\&"
    // before it, because roff would otherwise read the line as a request; later in the text it
    // needs nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"--window", "\\-\\-window"},
        {"with --digest-png: frames A-B", "with \\-\\-digest\\-png: frames A-B"},
        {"print this help (-h does the same)", "print this help (\\-h does the same)"},
        {"the moment, or - when left out", "the moment, or \\- when left out"},
        {"565-swapped, full-screen, PATH/frame-NNNNNN.png", "565-swapped, full-screen, PATH/frame-NNNNNN.png"},
        {"a \\ backslash", "a \\e backslash"},
        {".mp4 first", "\\&.mp4 first"},
        {"'quoted", "\\&'quoted"},
        {"ends in .mp4", "ends in .mp4"},
    };
    for (const auto& [text, roff] : cases)
        EXPECT_EQ(roff_text(text), roff) << text;
}

TEST(ManPage, TheBuiltPageHoldsEveryOptionOfTheTableInTheOrderOfHelp)
{
    std::string page = text_of(std::string(BROVANEL_BUILD_DIR) + "/doc/brovanel.6");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("@OPTIONS@"), std::string::npos);
    std::string options = options_roff();
    size_t at = page.find(options);
    ASSERT_NE(at, std::string::npos) << "the page's options are not the table's:\n" << options;
    // Searching back from the options and forward from the top must reach the same heading, so no
    // second one lies between.
    EXPECT_EQ(page.rfind(".SH OPTIONS\n", at), page.find(".SH OPTIONS\n"));
    // KEYS starts exactly where the table's text ends, which leaves no room for options written by
    // hand.
    EXPECT_EQ(page.find(".SH KEYS\n"), at + options.size());
    // Each option of --help, in its order, with its value's name.
    size_t from = at;
    for (const OptionHelp& option : option_help()) {
        // An option without a value has a null one and gets a plain bold line. With a value, the
        // quotes keep the space between the bold name and the italic value.
        std::string entry = option.value ? ".BI " + roff_text(option.name) + " \" " + roff_text(option.value) + "\"\n"
                                         : ".B " + roff_text(option.name) + "\n";
        size_t found = page.find(".TP\n" + entry, from);
        ASSERT_NE(found, std::string::npos) << option.name;
        // The 4 is the length of ".TP\n"; the help text must follow the entry at once.
        EXPECT_EQ(page.compare(found + 4 + entry.size(), roff_text(option.help).size(), roff_text(option.help)), 0)
            << option.name;
        // The next search starts past this match, so an option that stands earlier in the page
        // than its predecessor is not found.
        from = found + 1;
    }
}

TEST(ManPage, TheToolRefusesATemplateWithoutOneOptionsLine)
{
    std::string folder = support_data::make_scratch_folder();
    // The marker must fill exactly one line: absent, doubled or within other text, it gives the
    // same message.
    const std::pair<const char*, const char*> templates[] = {
        {"none", ".SH OPTIONS\n.SH KEYS\n"},
        {"two", ".SH OPTIONS\n@OPTIONS@\n@OPTIONS@\n"},
        {"inside a line", ".SH OPTIONS\nsee @OPTIONS@\n"},
    };
    for (const auto& [what, text] : templates) {
        std::string in = folder + "/page.in";
        // The unnamed stream is closed at the end of this statement, so the template is complete
        // before the tool reads it.
        std::ofstream(in) << text;
        int status = -1;
        std::string output = support_pack::run(std::string(BROVANEL_BUILD_DIR) + "/tools/man/brovanel-man " + in + " " +
                                                   folder + "/page.6",
                                               &status);
        EXPECT_EQ(status, 1) << what << "\n" << output;
        EXPECT_NE(output.find(in + ": has no line @OPTIONS@"), std::string::npos) << what << "\n" << output;
    }
    // No step above creates missing.in, so this reaches the read error, which shares status 1 but
    // has its own message.
    int status = -1;
    std::string output = support_pack::run(std::string(BROVANEL_BUILD_DIR) + "/tools/man/brovanel-man " + folder +
                                               "/missing.in " + folder + "/page.6",
                                           &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(folder + "/missing.in: cannot be read"), std::string::npos) << output;
}

}  // namespace
