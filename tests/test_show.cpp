// The whole show, headless, with the default asset pack: every scene must
// end the way the show intends (on its cue, at the cue sheet's time), and
// the run must end by itself when the closing text has passed. The run is
// the one the whole show's tests share (support_whole_show.h); the
// WholeShowPlay tests play it, so that ctest plays each size once.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support_data.h"
#include "support_pack.h"
#include "support_whole_show.h"

namespace {

struct SceneEnd {
    std::string scene;
    double seconds;
    std::string why;
};

// "brovanel: [   41.230 s] end gallery: cue 4"
std::vector<SceneEnd> scene_ends(const std::string& log)
{
    std::vector<SceneEnd> ends;
    std::regex line(R"(brovanel: \[\s*(\d+)\.(\d{3}) s\] end ([a-z-]+): (.*))");
    std::istringstream in(log);
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
        if (std::regex_match(text, m, line))
            ends.push_back({m[3], std::stod(m[1].str()) + std::stod(m[2].str()) / 1000.0, m[4]});
    }
    return ends;
}

TEST(WholeShow, EverySceneEndsOnItsCueAndTheShowEndsByItself)
{
    struct Expected {
        const char* scene;
        std::vector<std::string> endings;  // any of these
    };
    const Expected expected[] = {
        {"title", {"cue 4"}},
        {"gallery", {"cue 4"}},
        {"tunnel", {"cue 14"}},
        {"rotating-texture", {"cue 4"}},
        {"glyph-tunnel", {"cue 9"}},
        {"object", {"cue 5", "camera track ended"}},
        {"window", {"cue 5"}},
        {"closing", {"text passed"}},
    };
    // The show lasts about four minutes; the run stops at seven, so a lost
    // cue shows as a scene ended by the time limit.
    support_whole_show::ShowRun run = support_whole_show::whole_show("640x480");
    const std::string& log = run.output;
    const int status = run.status;
    std::vector<SceneEnd> ends = scene_ends(log);
    ASSERT_EQ(ends.size(), std::size(expected)) << log;
    // When each scene should end: after the last cue the sheet gives it
    // (the gallery fades out for about a second after its cue 4).
    std::map<std::string, double> last_cue;
    for (const auto& cue : support_pack::read_cue_sheet(support_pack::cue_sheet_path()))
        last_cue[cue.scene] = cue.seconds;
    for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(expected[i].scene);
        EXPECT_EQ(ends[i].scene, expected[i].scene);
        bool intended = false;
        for (const std::string& e : expected[i].endings)
            intended = intended || ends[i].why == e;
        EXPECT_TRUE(intended) << "ended: " << ends[i].why;
        if (ends[i].why.rfind("cue ", 0) == 0 && last_cue.count(ends[i].scene)) {
            EXPECT_GE(ends[i].seconds, last_cue[ends[i].scene] - 0.01);
            EXPECT_LE(ends[i].seconds, last_cue[ends[i].scene] + 1.5) << "a cue was lost or came late";
        }
    }
    EXPECT_EQ(status, 0) << log;
}

// The runs the whole show's tests share, played anew: ctest runs these
// first (the whole_show fixture), one size each, so that the two can play
// side by side.
TEST(WholeShowPlay, Hires)
{
    support_whole_show::ShowRun run = support_whole_show::whole_show("640x480", true);
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST(WholeShowPlay, Lowres)
{
    support_whole_show::ShowRun run = support_whole_show::whole_show("320x200", true);
    EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
