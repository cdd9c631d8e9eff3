// The check of a module's cues against what the scenes wait for: against
// the default pack (every scene gets its cues, at the cue sheet's times,
// and starts and ends when the whole headless show's log says), against
// cue lists that break one scene's waiting each, and against modules made
// by our writer, refused by the pack tool's function, the cue tool and the
// show before its first frame, with the scene named.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "music/cue_check.h"
#include "show/data_check.h"
#include "support_cue_modules.h"
#include "support_data.h"
#include "support_pack.h"
#include "support_whole_show.h"

namespace {

using namespace support_cue_modules;

// The default song lasts 4:28.8.
constexpr uint64_t default_song_frames = 268800 * frames_per_ms;
// The default object's camera track ends its scene after 30.015 s.
constexpr uint32_t default_track_ms = 30015;

std::string pack_or_skip()
{
    return support_pack::built_pack();
}

// --- the default pack --------------------------------------------------------

TEST(CueCheck, TheDefaultPackGivesEverySceneItsCuesAtTheCueSheetsTimes)
{
    std::string pack = pack_or_skip();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    std::vector<uint8_t> module = support_data::read_file(pack + "/BROVANEL.S3M");
    CueCheckSetup setup;
    setup.object_track_ms = object_track_ms(pack + "/BROVANEL.DAT");
    // The object's camera track: its clock of 70 a second passes its end
    // key's frame 2100 at 2101 / 70 s.
    EXPECT_EQ(setup.object_track_ms, default_track_ms);
    CueCheckReport report;
    std::string error;
    ASSERT_TRUE(check_module_cues(module.data(), module.size(), setup, &report, &error)) << error;
    EXPECT_TRUE(report.ok) << cue_check_text(report);
    ASSERT_EQ(report.scenes.size(), 8u) << cue_check_text(report);

    // What each scene took is the sheet's lines for it, in order.
    std::map<std::string, std::vector<SheetLine>> by_scene;
    for (const SheetLine& line : sheet_lines())
        by_scene[line.scene].push_back(line);
    for (const SceneCues& scene : report.scenes) {
        SCOPED_TRACE(scene.scene);
        EXPECT_TRUE(scene.ended);
        EXPECT_FALSE(scene.waits_for_ever);
        EXPECT_TRUE(scene.notes.empty()) << scene.notes.front();
        const std::vector<SheetLine>& sheet = by_scene[scene.scene];
        ASSERT_EQ(scene.cues.size(), sheet.size());
        for (size_t i = 0; i < sheet.size(); ++i) {
            EXPECT_EQ(scene.cues[i].value, sheet[i].value) << i;
            EXPECT_NEAR(static_cast<double>(scene.cues[i].at), static_cast<double>(sheet[i].frame), 24.0) << i;
            EXPECT_GE(scene.cues[i].seen, scene.cues[i].at) << i;
        }
        if (scene.scene != std::string("closing")) {
            EXPECT_EQ(scene.ended_by, "cue " + std::to_string(sheet.back().value));
        }
    }
    // The same from the list the cue tool prints.
    CueCheckReport from_list = check_cues(events_of(sheet_lines()), default_song_frames, setup);
    EXPECT_TRUE(from_list.ok) << cue_check_text(from_list);
    EXPECT_EQ(cue_check_text(from_list), cue_check_text(report));
}

struct LoggedScene {
    std::string scene;
    uint32_t start_ms = 0;
    uint32_t end_ms = 0;
};

// "brovanel: [   41.230 s] start gallery" and "... end gallery: cue 4".
std::vector<LoggedScene> logged_scenes(const std::string& log)
{
    std::vector<LoggedScene> scenes;
    std::regex line(R"(brovanel: \[\s*(\d+)\.(\d{3}) s\] (start|end) ([a-z-]+).*)");
    std::istringstream in(log);
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (!std::regex_match(text, m, line))
            continue;
        uint32_t ms = static_cast<uint32_t>(std::stoul(m[1].str()) * 1000 + std::stoul(m[2].str()));
        if (m[3] == "start")
            scenes.push_back({m[4], ms, 0});
        else if (!scenes.empty() && scenes.back().scene == m[4])
            scenes.back().end_ms = ms;
    }
    return scenes;
}

TEST(CueCheck, ItsScenesStartAndEndWhereTheWholeHeadlessShowsDo)
{
    std::string pack = pack_or_skip();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    support_whole_show::ShowRun run = support_whole_show::whole_show("640x480");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<LoggedScene> logged = logged_scenes(run.output);
    ASSERT_EQ(logged.size(), 8u) << run.output;

    CueCheckSetup setup;
    setup.object_track_ms = object_track_ms(pack + "/BROVANEL.DAT");
    std::vector<uint8_t> module = support_data::read_file(pack + "/BROVANEL.S3M");
    CueCheckReport report;
    std::string error;
    ASSERT_TRUE(check_module_cues(module.data(), module.size(), setup, &report, &error)) << error;
    ASSERT_EQ(report.scenes.size(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(logged[i].scene);
        EXPECT_EQ(report.scenes[i].scene, logged[i].scene);
        // The log's clock is in whole ms, truncated.
        EXPECT_EQ(report.scenes[i].start / frames_per_ms, logged[i].start_ms);
        if (i < 7) {
            EXPECT_EQ(report.scenes[i].end / frames_per_ms, logged[i].end_ms);
        }
    }
}

// The scenes pace themselves by the refresh (a fade is 64 frames): at
// other rates they end elsewhere, and the check follows.
TEST(CueCheck, ItFollowsTheShowAtOtherRefreshRates)
{
    std::string pack = pack_or_skip();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    std::vector<uint8_t> module = support_data::read_file(pack + "/BROVANEL.S3M");
    for (int refresh : {50, 120}) {
        SCOPED_TRACE(refresh);
        int status = -1;
        std::string output = support_pack::run(std::string("timeout 120 ") + BROVANEL_BINARY +
                                                   " --headless --verbose --size 320x200 --seconds 300 --refresh " +
                                                   std::to_string(refresh) + " --data " + pack,
                                               &status);
        ASSERT_EQ(status, 0) << output;
        std::vector<LoggedScene> logged = logged_scenes(output);
        ASSERT_EQ(logged.size(), 8u) << output;
        CueCheckSetup setup;
        setup.refresh = refresh;
        setup.object_track_ms = default_track_ms;
        CueCheckReport report;
        std::string error;
        ASSERT_TRUE(check_module_cues(module.data(), module.size(), setup, &report, &error)) << error;
        ASSERT_EQ(report.scenes.size(), 8u);
        for (size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(report.scenes[i].start / frames_per_ms, logged[i].start_ms) << logged[i].scene;
            EXPECT_EQ(report.scenes[i].end / frames_per_ms, logged[i].end_ms) << logged[i].scene;
        }
    }
}

// --- cue lists that leave one scene waiting -----------------------------------

struct WaitCase {
    const char* name;
    SheetEdit edit;
    uint32_t object_track_ms;
    bool ok;
    const char* says;  // the fault, whole; or, when ok, a note it gives ("" for none)
};

const WaitCase wait_cases[] = {
    {"the sheet as it is", {}, default_track_ms, true, ""},
    {"the tunnel's 12 left out", {{{"tunnel", 12}}, {}, {}}, default_track_ms, false,
     "the tunnel waits for cue 12 after cue 11 (at 1:16.8 in the song), and the module has none"},
    {"the tunnel's 11 and 12 swapped", {{}, {{"tunnel", 11, 84.48}, {"tunnel", 12, 76.80}}, {}}, default_track_ms,
     false,
     "the tunnel waits for cue 12 after cue 11 (at 1:24.48 in the song), and the module has none after it "
     "(its cue 12 at 1:16.8 comes before)"},
    {"a 10 before the tunnel's 9", {{}, {{"tunnel", 10, 58.56}}, {}}, default_track_ms, false,
     "the tunnel waits for cue 10 after cue 9 (at 1:01.44 in the song), and the module has none after it "
     "(its cue 10 at 0:58.56 comes before)"},
    // Two commands on one row: the scene sees only the second. (Here and
    // below the later cues of that value are left out: the scene would end
    // on one of them.)
    {"a 5 on the row of the title's 4", {{{"gallery", 4}, {"rotating-texture", 4}}, {}, {{5, 14.40}}},
     default_track_ms, false,
     "the title waits for cue 4 from its start (at 0:00 in the song), and the module's cue 4 at 0:14.4 is "
     "replaced by cue 5 at 0:14.4 before the scene looks (a cue holds only until the next)"},
    // The gallery's fade-in (1.07 s) ends with its own 5. (A later 4, the
    // rotating texture's, would end it.)
    {"the gallery's 4 in its fade-in", {{{"rotating-texture", 4}}, {{"gallery", 4, 15.0}}, {}}, default_track_ms,
     false,
     "the gallery waits for cue 4 from its start (at 0:14.4 in the song), and the module's cue 4 at 0:15 is "
     "overwritten by the scene's own value 5 before it looks"},
    {"a 4 before the rotating texture's 3", {{}, {{"rotating-texture", 4, 119.04}}, {}}, default_track_ms, false,
     "the rotating texture waits for cue 4 after cue 3 (at 2:00.96 in the song), and the module has none after "
     "it (its cue 4 at 1:59.04 comes before)"},
    // The tunnel clears the value when it starts, after the gallery's
    // fade-out.
    {"the tunnel's 9 in the gallery's fade-out", {{{"glyph-tunnel", 9}}, {{"tunnel", 9, 52.08}}, {}},
     default_track_ms, false,
     "the tunnel waits for cue 9 from its start (at 0:52.917 in the song), and the module has none after that "
     "(its cue 9 at 0:52.08 comes before)"},
    // A 9 on the row of the 4 replaces it before the rotating texture looks.
    {"the glyph tunnel's 9 with the 4", {{}, {{"glyph-tunnel", 9, 122.88}}, {}}, default_track_ms, false,
     "the rotating texture waits for cue 4 after cue 3 (at 2:00.96 in the song), and the module's cue 4 at "
     "2:02.88 is replaced by cue 9 at 2:02.88 before the scene looks (a cue holds only until the next)"},
    // The values 1 and 2 only change the rotating texture's look; without
    // them it still ends.
    {"no 1 or 2 for the rotating texture", {{{"rotating-texture", 1}, {"rotating-texture", 2}}, {}, {}}, 30000,
     true, ""},
    {"three photos", {{{"gallery", 5}}, {}, {{5, 20.16}, {5, 24.0}, {5, 27.84}}}, default_track_ms, true,
     "the gallery brings in 4 of its 11 photos: it brings the first itself, and each cue 5 it sees the next"},
    // Without its 5 the object scene ends on its camera track, and the
    // window scene takes the 5 meant for it.
    {"no 5 for the object", {{{"object", 5}}, {}, {}}, default_track_ms, true,
     "the object scene's camera track ends it before a cue 5 comes; the next 5 ends the window scene instead"},
    // Not knowing the track, the check lets the object take that 5.
    {"no 5 for the object, its track not known", {{{"object", 5}}, {}, {}}, 0, false,
     "the window scene waits for cue 5 from its start (at 2:56.651 in the song), and the module has none after "
     "that (its last, cue 5 at 2:56.64, is the object scene's)"},
    // Without its 4 the title would end on the gallery's.
    {"no 4 at all", {{{"title", 4}, {"gallery", 4}, {"rotating-texture", 4}}, {}, {}}, default_track_ms, false,
     "the title waits for cue 4 from its start (at 0:00 in the song), and the module has none"},
};

TEST(CueCheck, EachSceneWaitsAsItReactsToTheValue)
{
    for (const WaitCase& c : wait_cases) {
        SCOPED_TRACE(c.name);
        CueCheckSetup setup;
        setup.object_track_ms = c.object_track_ms;
        CueCheckReport report = check_cues(edited_sheet(c.edit), default_song_frames, setup);
        std::string text = cue_check_text(report);
        EXPECT_EQ(report.ok, c.ok) << text;
        ASSERT_FALSE(report.scenes.empty());
        const SceneCues& last = report.scenes.back();
        if (c.ok) {
            EXPECT_EQ(last.scene, std::string("closing")) << text;
            std::string notes;
            for (const SceneCues& scene : report.scenes)
                for (const std::string& note : scene.notes)
                    notes += note;
            EXPECT_EQ(notes, c.says) << text;
        } else {
            EXPECT_TRUE(last.waits_for_ever) << text;
            EXPECT_EQ(last.fault, c.says) << text;
            EXPECT_NE(text.find("the show would wait for ever: " + last.fault), std::string::npos) << text;
        }
    }
}

// The show itself, played headless on each case's module for long enough:
// its scenes start and end where the check says, and the one the check
// says waits for ever is still running when the song would start again.
TEST(CueCheck, TheShowWaitsWhereTheCheckSaysInEveryCase)
{
    std::string pack = pack_or_skip();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    for (const WaitCase& c : wait_cases) {
        if (c.object_track_ms != default_track_ms)
            continue;  // the show knows its object's track
        SCOPED_TRACE(c.name);
        std::vector<CueEvent> cues = edited_sheet(c.edit);
        std::vector<uint8_t> module = module_of(cues);
        CueCheckSetup setup;
        setup.object_track_ms = default_track_ms;
        CueCheckReport report;
        std::string error;
        ASSERT_TRUE(check_module_cues(module.data(), module.size(), setup, &report, &error)) << error;
        EXPECT_EQ(report.ok, c.ok);
        std::string folder = folder_with(pack, module);
        int status = -1;
        std::string seconds = c.ok ? "330" : std::to_string(song_ms_of(cues) / 1000);
        std::string output = support_pack::run("timeout 120 " BROVANEL_BINARY
                                               " --headless --verbose --size 320x200 --seconds " +
                                                   seconds + " --data " + folder,
                                               &status);
        EXPECT_EQ(status, 0) << output;
        std::vector<LoggedScene> logged = logged_scenes(output);
        ASSERT_EQ(logged.size(), report.scenes.size()) << output << cue_check_text(report);
        for (size_t i = 0; i < logged.size(); ++i) {
            EXPECT_EQ(logged[i].scene, report.scenes[i].scene);
            EXPECT_EQ(logged[i].start_ms, report.scenes[i].start / frames_per_ms) << logged[i].scene;
            if (report.scenes[i].waits_for_ever) {
                EXPECT_NE(output.find("end " + logged[i].scene + ": time limit"), std::string::npos) << output;
            } else if (i + 1 < logged.size()) {
                EXPECT_EQ(logged[i].end_ms, report.scenes[i].end / frames_per_ms) << logged[i].scene;
            }
        }
        std::filesystem::remove_all(folder);
    }
}

TEST(CueCheck, TheSongsEndLeavesAWaitingSceneWaitingAndABoundLeavesLaterScenesOut)
{
    // The song ends (or would loop) after the gallery's cues.
    std::vector<CueEvent> cues = edited_sheet({});
    cues.resize(16);
    CueCheckReport report = check_cues(cues, frames_of_seconds(58.0), CueCheckSetup{});
    EXPECT_FALSE(report.ok);
    ASSERT_EQ(report.scenes.size(), 3u);
    EXPECT_EQ(report.scenes.back().fault,
              "the tunnel waits for cue 9 from its start (at 0:52.917 in the song), and the module has none");

    // A run of 40 s never reaches the tunnel: nothing to wait for.
    CueCheckSetup bounded;
    bounded.until_ms = 40000;
    report = check_cues(cues, frames_of_seconds(58.0), bounded);
    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(report.bounded);
    EXPECT_EQ(report.scenes.size(), 2u);
    // One of 60 s does, and the tunnel started in it waits for ever.
    bounded.until_ms = 60000;
    report = check_cues(cues, frames_of_seconds(58.0), bounded);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.scenes.size(), 3u);
    // Counted from the gallery's start (a run that starts there).
    bounded.until_ms = 30000;
    bounded.until_scene = 1;
    report = check_cues(cues, frames_of_seconds(58.0), bounded);
    EXPECT_TRUE(report.ok);
    bounded.until_ms = 40000;
    report = check_cues(cues, frames_of_seconds(58.0), bounded);
    EXPECT_FALSE(report.ok);
}

// --- modules made by our writer -----------------------------------------------

struct ModuleCase {
    const char* name;
    SheetEdit edit;
    const char* fault;  // "" when the module is taken
};

const ModuleCase module_cases[] = {
    {"valid.s3m", {}, ""},
    {"no_tunnel_12.s3m", {{{"tunnel", 12}}, {}, {}},
     "the tunnel waits for cue 12 after cue 11 (at 1:16.8 in the song), and the module has none"},
    {"rotex_4_before_3.s3m", {{}, {{"rotating-texture", 4, 119.04}}, {}},
     "the rotating texture waits for cue 4 after cue 3 (at 2:00.96 in the song), and the module has none after "
     "it (its cue 4 at 1:59.04 comes before)"},
};

TEST(CueCheck, ModulesOfOurWriterAreTakenOrRefusedWithTheSceneNamedByEveryCheck)
{
    std::string pack = pack_or_skip();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    for (const ModuleCase& c : module_cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> module = module_of(edited_sheet(c.edit));
        ASSERT_FALSE(module.empty());
        const bool taken = std::string(c.fault).empty();

        // The pack tool's function.
        std::vector<std::string> faults;
        EXPECT_EQ(check_module_cues(module.data(), module.size(), &faults, default_track_ms), taken);
        if (taken)
            EXPECT_TRUE(faults.empty()) << faults.front();
        else
            EXPECT_EQ(faults, std::vector<std::string>{c.fault});

        std::string folder = folder_with(pack, module);
        const std::string path = folder + "/BROVANEL.S3M";
        // The cue tool: the list, then the scenes; status 3 for a wait for ever.
        int status = -1;
        std::string output = support_pack::run(BROVANEL_BUILD_DIR "/tools/cues/brovanel-cues " + path, &status);
        EXPECT_EQ(status, taken ? 0 : 3) << output;
        EXPECT_NE(output.find("\nscene             starts     cues it takes\n"), std::string::npos) << output;
        if (taken) {
            EXPECT_NE(output.find("every scene gets the cues it waits for\n"), std::string::npos) << output;
        } else {
            EXPECT_NE(output.find("brovanel-cues: " + path + ": " + c.fault + "; the show would wait for ever\n"),
                      std::string::npos)
                << output;
        }

        // The show: refused before its first frame (no scene starts),
        // unless --seconds bounds the run, which then only warns.
        output = support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --verbose --size 320x200 --data " +
                                       folder,
                                   &status);
        if (taken) {
            EXPECT_EQ(status, 0) << output;
            EXPECT_NE(output.find("end closing: text passed"), std::string::npos) << output;
        } else {
            EXPECT_EQ(status, 1) << output;
            EXPECT_NE(output.find(path + ": " + c.fault + "; the show would wait for ever (--seconds S bounds a run)"),
                      std::string::npos)
                << output;
            EXPECT_EQ(output.find("start title"), std::string::npos) << output;
            output = support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --seconds 200 --data " + folder,
                                       &status);
            EXPECT_EQ(status, 0) << output;
            EXPECT_NE(output.find("warning: " + path + ": " + c.fault + "; the run ends at its --seconds"),
                      std::string::npos)
                << output;
            // A run that ends before that scene starts is not warned.
            output = support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --seconds 20 --data " + folder,
                                       &status);
            EXPECT_EQ(status, 0) << output;
            EXPECT_EQ(output.find("warning"), std::string::npos) << output;
        }
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
