/*
 * Builds small S3M songs in memory, each paired with a table of W values and the frames worked out
 * by hand at which they are due, and follows them through the music code. The same table is
 * checked against headless play, a cue renderer with and without sound, and the printed list of
 * the cue tool, so these views have to agree on values and times. Other tests compare sample by
 * sample a song with W commands against its twin without them, and feed in files that are missing,
 * cut short or of another kind. Times are frames at 48000 per second, and sample buffers hold two
 * values per frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "music/cue_renderer.h"
#include "platform/module_player.h"
#include "support_music.h"
#include "support_music_play.h"

namespace {

// Speed 6, tempo 125: a tick lasts 2.5 / 125 s = 20 ms = 960 frames, a row
// 6 ticks = 5760 frames.
constexpr uint64_t tick = 960;
constexpr uint64_t row = 6 * tick;

// The frame counts from the start of the song and is the exact start of the row. Tests that listen
// in larger steps allow for lateness themselves.
struct Expected {
    uint8_t value;
    uint64_t frame;  // when the row starts to sound
};

// The list may stop before the song does: a looping song goes on giving cues, so tests ask for at
// least this many and compare the first ones. Cases that loop list enough rounds to show the
// period.
struct CueCase {
    const char* name;
    S3mSong (*song)();
    std::vector<Expected> expected;  // the first cues, in order
};

// The last cue checks that a change of speed and tempo counts from its own row on: 64 rows of 5760
// frames make 368640, then rows 0 to 4 of the next pattern last 3 * 800 = 2400 frames each, which
// gives 368640 + 12000 = 380640.
S3mSong known_rows()
{
    S3mSong song = music_test_song(2);
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    song.patterns[0].rows[0][1] = music_effect('W', 1);
    song.patterns[0].rows[3][2] = music_effect('W', 2);
    song.patterns[0].rows[17][1] = music_effect('W', 3);
    // From pattern 1 on: speed 3 and tempo 150, a tick of 800 frames.
    song.patterns[1].rows[0][0] = music_effect('A', 3);
    song.patterns[1].rows[0][1] = music_effect('T', 150);
    song.patterns[1].rows[5][3] = music_effect('W', 4);
    return song;
}

// Cues on one row share a frame and come in channel order, whatever order the cells were filled
// in: 8 in the second channel arrives before 7 in the fourth.
S3mSong two_on_a_row()
{
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[2][3] = music_effect('W', 7);
    song.patterns[0].rows[2][1] = music_effect('W', 8);
    song.patterns[0].rows[4][0] = music_effect('W', 9);
    return song;
}

// B 00 on the third row of the second pattern goes back to order 0, so a round is 64 + 3 = 67
// rows. The 5 on row 1 is therefore due at rows 1, 68 and 135: a row played again must give its
// cue again.
S3mSong jump_back()
{
    S3mSong song = music_test_song(2);
    song.patterns[0].rows[1][0] = music_effect('W', 5);
    song.patterns[1].rows[2][2] = music_effect('B', 0);
    return song;
}

// The repeat count comes on top of the first pass, so row 0 sounds three times and gives three 9s,
// at rows 0, 1 and 2 of playing time. Row 1 and its 10 start only after that, at 3 * row.
S3mSong loop_on_one_row()
{
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[0][0] = music_effect('W', 9);
    song.patterns[0].rows[0][1] = music_effect('S', 0xB2);  // the row twice more
    song.patterns[0].rows[1][0] = music_effect('W', 10);
    return song;
}

// B picks the order and C the row within it; together they lead from row 3 straight back to row 3.
// The position never changes, so a repeat can't be told by a new row number, yet a 6 is due every
// 5760 frames.
S3mSong jump_to_itself()
{
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[3][0] = music_effect('W', 6);
    song.patterns[0].rows[3][1] = music_effect('B', 0);
    song.patterns[0].rows[3][2] = music_effect('C', 0x03);
    return song;
}

// Row 0 lasts one row and row 1 lasts three, so the 11 on row 2 is due at 4 * row, not 2 * row.
S3mSong pattern_delay()
{
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[1][0] = music_effect('S', 0xE2);  // the row lasts 3 times
    song.patterns[0].rows[2][0] = music_effect('W', 11);
    return song;
}

// The order matters in one place: other tests use entry 0, known_rows, by index and count on its
// four cues.
const CueCase cue_cases[] = {
    {"known_rows", known_rows, {{1, 0}, {2, 3 * row}, {3, 17 * row}, {4, 64 * row + 5 * 3 * 800}}},
    {"two_on_a_row", two_on_a_row, {{8, 2 * row}, {7, 2 * row}, {9, 4 * row}}},
    {"jump_back", jump_back, {{5, row}, {5, 67 * row + row}, {5, 2 * 67 * row + row}}},
    {"loop_on_one_row", loop_on_one_row, {{9, 0}, {9, row}, {9, 2 * row}, {10, 3 * row}}},
    {"jump_to_itself", jump_to_itself, {{6, 3 * row}, {6, 4 * row}, {6, 5 * row}, {6, 6 * row}}},
    {"pattern_delay", pattern_delay, {{11, 4 * row}}},
};

// An encoding failure marks the test as failed but does not stop it, because gtest's ASSERT macros
// work only in functions returning void. The file is named after the case, so a second call for
// the same case uses the same name.
std::string module_file(const CueCase& c)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encode_s3m(c.song(), &bytes, &error)) << error;
    return write_temp_file(std::string(c.name) + ".s3m", bytes);
}

TEST(MusicPlayback, CuesArriveInOrderWithinOneTickOfTheirRowsHeadless)
{
    for (const CueCase& c : cue_cases) {
        // 18 seconds are needed for the third cue of jump_back, due at row 135: 135 * 5760 =
        // 777600 frames, or 16.2 seconds.
        std::vector<HeardCue> heard = play_headless(module_file(c), 18.0);
        // Must stop the test when it fails, since the loop below indexes heard up to the length of
        // the expected list.
        ASSERT_GE(heard.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(heard[i].value, c.expected[i].value) << c.name << " cue " << i;
            // Never before the row sounds, and less than a tick after.
            EXPECT_GE(heard[i].at, c.expected[i].frame) << c.name << " cue " << i;
            EXPECT_LT(heard[i].at, c.expected[i].frame + tick) << c.name << " cue " << i;
        }
    }
}

TEST(MusicPlayback, CueTimesDoNotDependOnHowVirtualTimeAdvances)
{
    std::string path = module_file(cue_cases[0]);
    std::vector<HeardCue> fine = play_headless(path, 9.0, 1);
    std::vector<HeardCue> coarse = play_headless(path, 9.0, 800);
    // Exactly four, because 9 seconds hold one pass only: the last cue is at 380640 frames (7.93
    // s), and the song starts over at 368640 + 64 * 2400 = 522240 frames (10.88 s).
    ASSERT_EQ(fine.size(), 4u);
    ASSERT_EQ(coarse.size(), fine.size());
    for (size_t i = 0; i < fine.size(); ++i) {
        EXPECT_EQ(fine[i].value, coarse[i].value);
        // At 1-sample steps each cue comes exactly at its row's frame (the
        // first at the first advance after play): the frame must then be
        // the same whatever the steps.
        EXPECT_EQ(fine[i].at, std::max<uint64_t>(cue_cases[0].expected[i].frame, 1));
        // A coarse step reports a cue at the first multiple of 800 that is not before it, so the
        // frame is rounded up: 17280 becomes 17600, and the first cue, at 1, becomes 800.
        EXPECT_EQ(coarse[i].at, (fine[i].at + 799) / 800 * 800);
    }
}

struct RenderedSong {
    std::vector<int16_t> samples;
    std::vector<CueEvent> cues;
};

// Renders `frames` frames through a cue renderer, muted or not, taking every
// cue as it is found.
RenderedSong render_with_cues(const std::vector<uint8_t>& bytes, size_t frames, bool silent)
{
    RenderedSong song;
    std::string error;
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::loop, &error);
    EXPECT_NE(renderer, nullptr) << error;
    if (!renderer)
        return song;
    // Set before the first render, so that no frame of a muted run is made with sound on.
    cue_renderer_set_silent(renderer, silent);
    song.samples.resize(2 * frames);
    for (size_t done = 0; done < frames;) {
        // Read sizes vary, 1000 frames first, then 1223, then 1669, so that reads do not keep in
        // step with ticks or rows. The minimum keeps the last read inside the buffer.
        size_t n = std::min<size_t>(frames - done, 1000 + done % 777);
        cue_renderer_render(renderer, song.samples.data() + 2 * done, n);
        done += n;
        CueEvent event;
        // UINT64_MAX as the limit lets through whatever has been found so far, and draining after
        // each read keeps the cues in the order they were found.
        while (cue_renderer_take(renderer, UINT64_MAX, &event))
            song.cues.push_back(event);
    }
    cue_renderer_close(renderer);
    return song;
}

TEST(MusicPlayback, ASilentSongGivesSilenceAndTheSameCuesAtTheSameFrames)
{
    for (const CueCase& c : cue_cases) {
        // A note replaces the whole cell, so the loop below passes over cells that hold an effect;
        // otherwise it could wipe out a W and change the cues being compared.
        S3mSong notes = c.song();
        // Something to hear in every case, on a channel no command uses.
        for (size_t p = 0; p < notes.patterns.size(); ++p)
            for (size_t r = 0; r < 64; r += 4)
                if (notes.patterns[p].rows[r][3].effect == 0)
                    notes.patterns[p].rows[r][3] = music_note(static_cast<uint8_t>(0x40 + r % 12), 1);
        std::vector<uint8_t> bytes = music_encode(notes);
        ASSERT_FALSE(bytes.empty()) << c.name;
        constexpr size_t frames = 18 * 48000;
        RenderedSong loud = render_with_cues(bytes, frames, false);
        RenderedSong silent = render_with_cues(bytes, frames, true);
        ASSERT_GE(loud.cues.size(), c.expected.size()) << c.name;
        ASSERT_EQ(silent.cues.size(), loud.cues.size()) << c.name;
        for (size_t i = 0; i < loud.cues.size(); ++i) {
            EXPECT_EQ(silent.cues[i].frame, loud.cues[i].frame) << c.name << " cue " << i;
            EXPECT_EQ(silent.cues[i].value, loud.cues[i].value) << c.name << " cue " << i;
            EXPECT_EQ(silent.cues[i].order, loud.cues[i].order) << c.name << " cue " << i;
            EXPECT_EQ(silent.cues[i].row, loud.cues[i].row) << c.name << " cue " << i;
        }
        auto sounds = [](const std::vector<int16_t>& s) {
            return std::any_of(s.begin(), s.end(), [](int16_t v) { return v != 0; });
        };
        // The loud run has to be heard for the next check to mean anything: a song without sound
        // would pass as muted whatever the switch did.
        EXPECT_TRUE(sounds(loud.samples)) << c.name;
        EXPECT_FALSE(sounds(silent.samples)) << c.name;
    }
}

// Renders `frames` frames of a module without taking its W commands out.
std::vector<int16_t> render_raw(const std::vector<uint8_t>& bytes, size_t frames)
{
    std::string error;
    ModulePlayer* player = module_player_open(bytes.data(), bytes.size(), ModuleEnd::loop, nullptr, &error);
    EXPECT_NE(player, nullptr) << error;
    std::vector<int16_t> samples(2 * frames);
    if (player)
        module_player_render(player, samples.data(), frames);
    module_player_close(player);
    return samples;
}

// The commands go into cells that are empty in the other song, so the two differ in nothing but W.
// Replacing a note would make the sounds differ for another reason.
TEST(MusicPlayback, BlankingTheCommandsLeavesTheSoundAsWithoutThem)
{
    S3mSong without = music_test_song(2);
    without.patterns[0].rows[0][0] = music_note(0x40, 1);
    without.patterns[0].rows[8][2] = music_note(0x47, 2);
    without.patterns[1].rows[0][3] = music_note(0x44, 1);
    S3mSong with = without;
    // Low values, which a player reading W as a global volume slide would
    // turn into audible fades.
    with.patterns[0].rows[1][1] = music_effect('W', 0x01);
    with.patterns[0].rows[4][2] = music_effect('W', 0x02);
    with.patterns[0].rows[9][3] = music_effect('W', 0x04);
    with.patterns[1].rows[2][0] = music_effect('W', 0x03);
    std::vector<uint8_t> with_bytes = music_encode(with);
    std::vector<uint8_t> without_bytes = music_encode(without);
    ASSERT_FALSE(with_bytes.empty());

    // 4 seconds are 192000 frames, a little over 33 rows of 5760, so the commands on rows 1, 4 and
    // 9 of the first pattern fall within the compared sound.
    constexpr size_t frames = 4 * 48000;
    std::string error;
    CueRenderer* renderer = cue_renderer_open(with_bytes.data(), with_bytes.size(), ModuleEnd::loop, &error);
    ASSERT_NE(renderer, nullptr) << error;
    // Odd read sizes on purpose: the chunking inside must not change the sound.
    std::vector<int16_t> blanked(2 * frames);
    for (size_t done = 0; done < frames;) {
        size_t n = std::min<size_t>(frames - done, 1000 + done % 777);
        cue_renderer_render(renderer, blanked.data() + 2 * done, n);
        done += n;
    }
    cue_renderer_close(renderer);

    std::vector<int16_t> reference = render_raw(without_bytes, frames);
    EXPECT_TRUE(blanked == reference) << "the blanked module must sound exactly as the one without W";
    // The check can fail: left in, the commands change the sound.
    EXPECT_FALSE(render_raw(with_bytes, frames) == reference);
}

struct BadFile {
    const char* name;
    std::vector<uint8_t> (*bytes)();  // nullptr: no file at all
};

// Has both a note and a W in a played pattern, so the cut or altered copies below are refused for
// their damage and not for lacking cues. The test also loads it whole to prove this.
std::vector<uint8_t> good_module()
{
    S3mSong song = music_test_song(2);
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    song.patterns[1].rows[0][1] = music_effect('W', 1);
    return music_encode(song);
}

// Each entry damages another part: 0x60 bytes are just the fixed S3M header, 0x2C is where its
// SCRM signature begins, and the sample case loses only the last 40 bytes. The text is longer than
// a header, so length alone does not give it away.
const BadFile bad_files[] = {
    {"missing.s3m", nullptr},
    {"empty.s3m", [] { return std::vector<uint8_t>(); }},
    {"text.s3m", [] { return std::vector<uint8_t>(200, 'x'); }},
    {"header_only.s3m", [] { return first_bytes(good_module(), 0x60); }},
    {"cut_in_patterns.s3m", [] { return first_bytes(good_module(), 0x200); }},
    {"cut_in_samples.s3m", [] { auto b = good_module(); return first_bytes(b, b.size() - 40); }},
    {"not_scrm.s3m", [] { auto b = good_module(); b[0x2C] = 'X'; return b; }},
};

TEST(MusicPlayback, MissingTruncatedOrForeignFilesWarnOnceAndPlayNothing)
{
    for (const BadFile& bad : bad_files) {
        std::string path = temp_path(bad.name);
        // A file left by an earlier run would turn the missing case into a different one.
        std::remove(path.c_str());
        if (bad.bytes)
            path = write_temp_file(bad.name, bad.bytes());
        // The loader has to hand its warning back through the string and print nothing itself; the
        // capture proves the second half.
        testing::internal::CaptureStderr();
        std::string warning;
        MusicModule* module = music_load_module(path.c_str(), &warning);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << bad.name;
        EXPECT_EQ(module, nullptr) << bad.name;
        EXPECT_NE(warning.find(path), std::string::npos) << warning;
        EXPECT_NE(warning.find("no cues will arrive"), std::string::npos) << warning;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 0) << warning;
        // The shell goes on with none.
        uint32_t handle = music_play_module(module);
        // Handle 0 stands for nothing playing. The calls after it have no result to check: they
        // must simply get through with 0 and a null module.
        EXPECT_EQ(handle, 0u);
        music_set_sync_callback(handle, record_cue);
        music_stop_module(handle);
        music_free_module(module);
        music_close();
    }
    // The good module itself loads.
    std::string path = write_temp_file("good.s3m", good_module());
    std::string load_warning;
    MusicModule* module = music_load_module(path.c_str(), &load_warning);
    EXPECT_NE(module, nullptr);
    music_free_module(module);
}

// Runs brovanel-cues and returns what it printed, and its exit status.
std::string run_cues_tool(const std::string& arguments, int* status)
{
    // The shell joins stderr to stdout, since popen reads only the latter and the tests look for
    // error messages too. Arguments are pasted in as they stand, so an empty string runs the tool
    // with none.
    std::string command = std::string(BROVANEL_BUILD_DIR) + "/tools/cues/brovanel-cues " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    // pclose waits for the tool and gives a wait status, not an exit code. A tool ended by a
    // signal is reported as -1, the same as one that could not be started.
    int raw = pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// The fields follow the order of the printed columns. Channels are counted from 1 here, while the
// song builders index them from 0.
struct ToolLine {
    int order, pattern, row, channel, value;
    double ms;
};

// Keeps lines that begin with six numbers and drops the rest, such as the closing remark about the
// show. Output without a line break gives an empty list.
std::vector<ToolLine> parse_tool(const std::string& output)
{
    std::vector<ToolLine> lines;
    size_t start = output.find('\n');  // past the header line
    while (start != std::string::npos && start + 1 < output.size()) {
        ToolLine line;
        if (std::sscanf(output.c_str() + start + 1, "%d %d %d %d %d %lf", &line.order, &line.pattern, &line.row,
                        &line.channel, &line.value, &line.ms) == 6)
            lines.push_back(line);
        start = output.find('\n', start + 1);
    }
    return lines;
}

TEST(MusicCuesTool, PrintsEachCueWithTheTimesTheShowHearsIt)
{
    for (const CueCase& c : cue_cases) {
        std::string path = module_file(c);
        int status = 0;
        std::string output = run_cues_tool(path, &status);
        // None of these modules gets the show far: after the whole list
        // the tool says which scene would wait.
        ASSERT_EQ(status, 3) << output;
        EXPECT_EQ(output.rfind("order pattern row channel value", 0), 0u) << output;
        EXPECT_NE(output.find("\nthe show would wait for ever: the "), std::string::npos) << output;
        std::vector<ToolLine> lines = parse_tool(output);
        ASSERT_FALSE(lines.empty()) << c.name << "\n" << output;
        // One-sample steps give exact frames to compare with the tool's times; coarser steps would
        // round them up. 10 seconds reach past the last cue of known_rows at 7.93 s.
        std::vector<HeardCue> heard = play_headless(path, 10.0, 1);
        ASSERT_GE(heard.size(), lines.size()) << c.name;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].value, heard[i].value) << c.name << " line " << i;
            // The show, stepped one sample at a time, hears each cue at its
            // frame (the first at the first step after play).
            uint64_t tool_frame = static_cast<uint64_t>(std::llround(lines[i].ms * 48));
            EXPECT_EQ(std::max<uint64_t>(tool_frame, 1), heard[i].at) << c.name << " line " << i;
            if (i < c.expected.size()) {
                EXPECT_NEAR(lines[i].ms, c.expected[i].frame / 48.0, 0.001) << c.name << " line " << i;
            }
        }
    }
    // Where the cues sit, for the first case.
    int status = 0;
    // Row 3 has its W in cell 2 and row 5 of the second pattern in cell 3, so the tool must print
    // channels 3 and 4.
    std::vector<ToolLine> lines = parse_tool(run_cues_tool(module_file(cue_cases[0]), &status));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ((std::vector<int>{lines[1].order, lines[1].pattern, lines[1].row, lines[1].channel}),
              (std::vector<int>{0, 0, 3, 3}));
    EXPECT_EQ((std::vector<int>{lines[3].order, lines[3].pattern, lines[3].row, lines[3].channel}),
              (std::vector<int>{1, 1, 5, 4}));
}

TEST(MusicCuesTool, NamesTheFileOnErrorsAndExplainsItself)
{
    int status = 0;
    std::string missing = temp_path("nothing_here.s3m");
    std::string output = run_cues_tool(missing, &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find(missing), std::string::npos) << output;

    std::string text = write_temp_file("tool_text.s3m", std::vector<uint8_t>(300, 'x'));
    output = run_cues_tool(text, &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find(text + ": not an S3M module"), std::string::npos) << output;

    output = run_cues_tool("--help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("Usage: brovanel-cues FILE.s3m"), std::string::npos) << output;
    // No argument at all is a usage error with its own status, 2, unlike --help, which succeeds
    // with 0.
    run_cues_tool("", &status);
    EXPECT_EQ(status, 2);
}

}  // namespace
