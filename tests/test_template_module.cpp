// brovanel-assets --template-module: a module for a musician to start
// from, with the cue sheet's cues in place and a click on every beat and
// nothing else; the show plays it as it plays the default music.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "music/s3m_scan.h"
#include "platform/module_player.h"
#include "support_cue_modules.h"
#include "support_data.h"
#include "support_pack.h"
#include "support_whole_show.h"

namespace {

using support_pack::run;

std::string make_template(const std::string& extra, int* status)
{
    std::string path = support_data::make_scratch_folder() + "/template.s3m";
    std::string output = run(support_pack::assets_tool() + " " + extra + " --template-module " + path, status);
    EXPECT_EQ(*status, 0) << output;
    return path;
}

// Cue lines of brovanel-cues: value and time (ms).
std::vector<std::pair<int, double>> listed_cues(const std::string& listing)
{
    std::vector<std::pair<int, double>> cues;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int order, pattern, row, channel, value;
        double ms;
        if (fields >> order >> pattern >> row >> channel >> value >> ms)
            cues.push_back({value, ms});
    }
    return cues;
}

TEST(TemplateModule, HoldsTheCueSheetsCuesAndEverySceneGetsThem)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    int status = -1;
    std::string path = make_template("", &status);
    std::string listing = run(std::string(BROVANEL_BUILD_DIR) + "/tools/cues/brovanel-cues " + path +
                                  " --archive " + pack + "/BROVANEL.DAT",
                              &status);
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("every scene gets the cues it waits for\n"), std::string::npos) << listing;
    std::vector<std::pair<int, double>> cues = listed_cues(listing);
    std::vector<support_pack::SheetCue> sheet = support_pack::read_cue_sheet(support_pack::cue_sheet_path());
    ASSERT_EQ(cues.size(), sheet.size()) << listing;
    for (size_t i = 0; i < sheet.size(); ++i) {
        EXPECT_EQ(cues[i].first, sheet[i].value) << i;
        EXPECT_NEAR(cues[i].second, sheet[i].seconds * 1000.0, 0.5) << i;
    }
    // On channel 2, whatever the sheet's scene.
    EXPECT_NE(listing.find("    0       0  48       2     1     5760.000\n"), std::string::npos) << listing;

    // The show plays it to its end, its scenes ending where they do with
    // the default music.
    std::string folder = support_cue_modules::folder_with(pack, support_data::read_file(path));
    std::string output =
        run("timeout 120 " BROVANEL_BINARY " --headless --verbose --data " + folder, &status);
    EXPECT_EQ(status, 0) << output;
    support_whole_show::ShowRun whole = support_whole_show::whole_show("640x480");
    std::regex end_line(R"(brovanel: \[\s*\d+\.\d{3} s\] end [a-z-]+: .*)");
    auto ends = [&](const std::string& log) {
        std::vector<std::string> lines;
        for (auto it = std::sregex_iterator(log.begin(), log.end(), end_line); it != std::sregex_iterator(); ++it)
            lines.push_back(it->str());
        return lines;
    };
    EXPECT_EQ(ends(output), ends(whole.output)) << output;
    EXPECT_EQ(ends(output).size(), 8u) << output;
    std::filesystem::remove_all(folder);
}

// The click track: a click starts each beat (four rows, 480 ms), a louder
// and higher one each bar, and the rest of every beat is silent.
TEST(TemplateModule, SoundsAClickOnEveryBeatAndNothingElse)
{
    int status = -1;
    std::string path = make_template("", &status);
    std::vector<uint8_t> file = support_data::read_file(path);
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string error;
    ASSERT_TRUE(scan_s3m(file.data(), file.size(), &scan, &blanked, &error)) << error;
    EXPECT_EQ(scan.patterns.size(), 35u);  // 4:28.8, as long as the default music
    ModulePlayer* player = module_player_open(blanked.data(), blanked.size(), ModuleEnd::stop, nullptr, &error);
    ASSERT_NE(player, nullptr) << error;
    const size_t beat = 480 * 48;
    std::vector<int16_t> samples(2 * beat);
    size_t beats = 0, quiet_tails = 0, clicks = 0;
    while (module_player_render(player, samples.data(), beat) == beat) {
        // The first 60 ms hold the click; from 100 ms on, nothing.
        int head = 0, tail = 0;
        for (size_t i = 0; i < 2 * beat; ++i) {
            int level = std::abs(samples[i]);
            if (i < 2 * 60 * 48)
                head = std::max(head, level);
            else if (i >= 2 * 100 * 48)
                tail = std::max(tail, level);
        }
        ++beats;
        clicks += head > 500;
        quiet_tails += tail < 40;
    }
    module_player_close(player);
    EXPECT_EQ(beats, 560u);
    EXPECT_EQ(clicks, beats);
    EXPECT_EQ(quiet_tails, beats);
}

TEST(TemplateModule, TakesAnotherCueSheetAndRefusesWhatItCannotPlace)
{
    std::string folder = support_data::make_scratch_folder();
    support_data::write_file(folder + "/cues.txt", {'t', 'i', 't', 'l', 'e', ' ', '4', ' ', '0', ':', '0', '2', '.',
                                                     '4', '0', '\n'});
    int status = -1;
    std::string path = make_template("--cues " + folder + "/cues.txt", &status);
    std::string listing = run(std::string(BROVANEL_BUILD_DIR) + "/tools/cues/brovanel-cues " + path, &status);
    std::vector<std::pair<int, double>> cues = listed_cues(listing);
    ASSERT_EQ(cues.size(), 1u) << listing;
    EXPECT_EQ(cues[0], (std::pair<int, double>{4, 2400.0}));
    // The gallery then waits for a 4 of its own.
    EXPECT_EQ(status, 3) << listing;

    support_data::write_file(folder + "/late.txt", {'t', 'i', 't', 'l', 'e', ' ', '4', ' ', '9', ':', '0', '0', '\n'});
    std::string output = run(support_pack::assets_tool() + " --cues " + folder + "/late.txt --template-module " +
                                 folder + "/late.s3m",
                             &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("the time lies past the end of the music"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(folder + "/late.s3m"));

    output = run(support_pack::assets_tool() + " --template-module " + folder + "/t.s3m " + folder + "/out", &status);
    EXPECT_EQ(status, 2) << output;
}

}  // namespace
