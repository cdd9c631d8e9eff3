// A headless show never runs unbounded. A module whose cues stop early is
// refused before the first frame; and where that check is bypassed (the
// show played in this process), the guard ends the run with status 1 once
// the running scene has waited for its cue longer than the song lasts,
// naming the scene and the cue, and a capture keeps what it recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "core/cue_wait.h"
#include "core/data_folder.h"
#include "core/display.h"
#include "core/state.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/headless_display.h"
#include "platform/virtual_clock.h"
#include "show/sequence.h"
#include "support_cue_modules.h"
#include "support_data.h"
#include "support_pack.h"

namespace {

using namespace support_cue_modules;

// The sheet's cues up to the end of the title: the gallery then waits for
// a 4 that never comes.
std::vector<CueEvent> title_cues_only()
{
    std::vector<CueEvent> cues = edited_sheet({});
    cues.resize(4);
    return cues;
}

std::vector<CueEvent> no_tunnel_12()
{
    return edited_sheet({{{"tunnel", 12}}, {}, {}});
}

TEST(CueWaitGuard, AModuleWhoseCuesStopEarlyIsRefusedBeforeTheFirstFrame)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    std::string folder = folder_with(pack, module_of(title_cues_only()));
    int status = -1;
    std::string output =
        support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --verbose --data " + folder, &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find(folder + "/BROVANEL.S3M: the gallery waits for cue 4 from its start (at 0:14.4 in the "
                                   "song), and the module has none after that (its last, cue 4 at 0:14.4, is the "
                                   "title's); "
                                   "the show would wait for ever (--seconds S bounds a run)"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("start title"), std::string::npos) << "a frame was shown:\n" << output;
    std::filesystem::remove_all(folder);
}

struct GuardRun {
    int status = -1;
    std::string said;
    uint32_t ended_ms = 0;  // the show's time when it returned
};

// The show played in this process, headless and without --seconds: the
// data check of the program is not made.
GuardRun play_unchecked(const std::string& folder)
{
    prepare_show_again();
    reset_display_state();
    platform_use_display_backend(headless_display_backend());
    headless_skip_unseen_frames(true);
    clock_use_virtual(60);
    set_data_folder(folder);
    ShowSettings settings;
    settings.size = 320;
    settings.headless = true;
    GuardRun run;
    testing::internal::CaptureStderr();
    run.status = run_show(settings);
    run.said = testing::internal::GetCapturedStderr();
    run.ended_ms = platform_clock_peek();
    headless_skip_unseen_frames(false);
    return run;
}

struct GuardCase {
    const char* name;
    std::vector<CueEvent> (*cues)();
    const char* scene;
    const char* waits;      // "for cue 9 (since 0:38.517 in the show, from its start)"
    uint32_t since_ms;      // when the scene began to wait
};

const GuardCase guard_cases[] = {
    // The song (23.04 s) plays again, and the gallery takes the title's 4
    // of its second pass (37.44 s); then the tunnel waits for a 9 from the
    // end of the gallery's fade-out.
    {"title cues only", title_cues_only, "the tunnel", "for cue 9 (since 0:38.517 in the show, from its start)",
     38517},
    // The tunnel's phase that waits for 12 begins on the frame that sees 11.
    {"no tunnel 12", no_tunnel_12, "the tunnel", "for cue 12 (since 1:16.8 in the show, after its cue 11)", 76800},
};

TEST(CueWaitGuard, AHeadlessRunEndsOnceItsSceneHasWaitedLongerThanTheSong)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    for (const GuardCase& c : guard_cases) {
        SCOPED_TRACE(c.name);
        std::vector<CueEvent> cues = c.cues();
        std::string folder = folder_with(pack, module_of(cues));
        GuardRun run = play_unchecked(folder);
        const uint32_t song_ms = song_ms_of(cues);
        EXPECT_EQ(run.status, 1) << run.said;
        const uint32_t limit_ms = c.since_ms + song_ms + 5000;
        char song[32];
        std::snprintf(song, sizeof song, "%u.%u s", song_ms / 1000, song_ms / 100 % 10);
        EXPECT_NE(run.said.find(std::string(c.scene) + " has waited "), std::string::npos) << run.said;
        EXPECT_NE(run.said.find(std::string(" s ") + c.waits + ", longer than the song lasts (" + song +
                                "): the module gives no cue"),
                  std::string::npos)
            << run.said;
        // It ends at the pump after the limit, and the scene returns at
        // its next look at the stop flag (a tunnel stopped in its first
        // phase still shows the six white frames of its later phases).
        EXPECT_GT(run.ended_ms, limit_ms) << run.said;
        EXPECT_LT(run.ended_ms, limit_ms + 200) << run.said;
        EXPECT_FALSE(cue_wait_limit_reached()) << "the guard is the run's, not the next one's";
        EXPECT_EQ(cue_wait_limit(), 0u);
        std::filesystem::remove_all(folder);
    }
}

TEST(CueWaitGuard, ACaptureEndedByTheGuardKeepsWhatItRecorded)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no built pack";
    std::vector<CueEvent> cues = title_cues_only();
    std::string folder = folder_with(pack, module_of(cues));
    std::string frames = support_data::make_scratch_folder() + "/frames";
    std::string error;
    capture_set_frame_rate(2);
    ASSERT_TRUE(capture_start(frames, &error)) << error;
    GuardRun run = play_unchecked(folder);
    EXPECT_EQ(run.status, 1) << run.said;
    uint64_t end = capture_end_time();
    testing::internal::CaptureStderr();
    bool finished = capture_finish(&error);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(finished) << error;
    // Every frame instant up to the end, the guard's moment, is on disk,
    // and the sound is as long.
    size_t pngs = 0;
    bool audio = false;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        std::string name = entry.path().filename().string();
        audio = audio || name == "audio.wav";
        pngs += name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
    }
    uint64_t instants = 0;
    while (capture_frame_time(instants) < end)
        ++instants;
    capture_set_frame_rate(60);
    EXPECT_EQ(pngs, instants) << said;
    EXPECT_GT(end, uint64_t{38517 + song_ms_of(cues) + 5000} * 48) << said;
    EXPECT_TRUE(audio) << said;
    EXPECT_EQ(std::filesystem::file_size(frames + "/audio.wav"), 44 + end * 4) << said;
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(std::filesystem::path(frames).parent_path());
}

}  // namespace
