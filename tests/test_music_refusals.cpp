// Modules that cannot give cues, files that are not modules at all, and
// songs that end in the middle of a read: the music path warns or refuses
// instead of hanging, and lists each cue once however the reads are split.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "music/cue_renderer.h"
#include "platform/file_bytes.h"
#include "music/music.h"
#include "music/s3m_scan.h"
#include "support_music.h"
#include "support_music_play.h"
#include "support_pack.h"

namespace {

// One pattern played once: W 7 on row 0, then `end_letter` 00 on row 1,
// which ends the song (a jump or a break back to a row already played).
// Speed 1, tempo 150: rows of 800 frames, a song of 1600.
std::vector<uint8_t> two_row_song(char end_letter)
{
    S3mSong song = music_test_song(1);
    song.initial_speed = 1;
    song.initial_tempo = 150;
    song.orders = {0};
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    song.patterns[0].rows[0][1] = music_effect('W', 7);
    song.patterns[0].rows[1][1] = music_effect(end_letter, 0);
    return music_encode(song);
}

struct Cue {
    uint64_t frame;
    int row;
    int value;
    bool operator==(const Cue& other) const
    {
        return frame == other.frame && row == other.row && value == other.value;
    }
};

// Renders the whole song once, `split` frames per read, and lists its cues.
std::vector<Cue> cues_in_reads_of(const std::vector<uint8_t>& bytes, size_t split, uint64_t* song_frames)
{
    std::string error;
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::stop, &error);
    EXPECT_NE(renderer, nullptr) << error;
    std::vector<Cue> cues;
    if (!renderer)
        return cues;
    std::vector<int16_t> samples(2 * split);
    for (int reads = 0; !cue_renderer_ended(renderer) && reads < 1000000; ++reads)
        cue_renderer_render(renderer, samples.data(), split);
    CueEvent event;
    while (cue_renderer_take(renderer, UINT64_MAX, &event))
        cues.push_back({event.frame, event.row, event.value});
    *song_frames = cue_renderer_frames(renderer);
    cue_renderer_close(renderer);
    return cues;
}

TEST(MusicSongEnd, ACueIsListedOnceHoweverTheReadsAreSplit)
{
    // The song ends at frame 1600, inside a 5 ms chunk (1440 to 1680); the
    // player then stands on row 0 again, which does not sound again.
    const size_t splits[] = {24000, 1, 7, 160, 240, 1599, 1600, 1601};
    for (char end_letter : {'B', 'C'}) {
        std::vector<uint8_t> bytes = two_row_song(end_letter);
        for (size_t split : splits) {
            uint64_t frames = 0;
            std::vector<Cue> cues = cues_in_reads_of(bytes, split, &frames);
            EXPECT_EQ(frames, 1600u) << end_letter << " split " << split;
            EXPECT_EQ(cues, (std::vector<Cue>{{0, 0, 7}})) << end_letter << " split " << split;
        }
    }

    // The cue tool says the same.
    std::string path = write_temp_file("two_rows.s3m", two_row_song('B'));
    int status = 0;
    std::string output = support_pack::run(BROVANEL_BUILD_DIR "/tools/cues/brovanel-cues " + path, &status);
    EXPECT_EQ(status, 3) << output;  // a 7 ends no scene
    // The list: its heading and one cue, before the scenes' part.
    std::string list = output.substr(0, output.find("\n\n") + 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2) << output;
    EXPECT_NE(list.find("    0       0   0       2     7        0.000\n"), std::string::npos) << output;
    std::remove(path.c_str());
}

struct NoCueCase {
    const char* name;
    bool loads;          // the music still plays
    const char* reason;  // what the one warning says
    void (*change)(S3mSong&);
};

const NoCueCase no_cue_cases[] = {
    {"no_w.s3m", true, "no W command in the patterns it plays", [](S3mSong&) {}},
    {"w_unplayed.s3m", true, "no W command in the patterns it plays",
     [](S3mSong& s) {
         s.orders = {0, 255, 1};  // pattern 1 comes after the end marker
         s.patterns[1].rows[3][0] = music_effect('W', 5);
     }},
    {"only_markers.s3m", false, "it plays no pattern",
     [](S3mSong& s) {
         s.orders = {254, 254, 255};
         s.patterns[0].rows[3][0] = music_effect('W', 5);
     }},
    // The player gives the part after the marker a length, but plays
    // nothing from the start, even endlessly.
    {"end_first.s3m", false, "it plays no pattern",
     [](S3mSong& s) {
         s.orders = {255, 0, 1};
         s.patterns[0].rows[3][0] = music_effect('W', 5);
     }},
};

S3mSong no_cue_song(const NoCueCase& c)
{
    S3mSong song = music_test_song(2);
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    c.change(song);
    return song;
}

TEST(MusicNoCues, AModuleThatCanGiveNoCueIsNamedInOneWarning)
{
    for (const NoCueCase& c : no_cue_cases) {
        std::vector<uint8_t> bytes = music_encode(no_cue_song(c));
        ASSERT_FALSE(bytes.empty()) << c.name;
        std::string path = write_temp_file(c.name, bytes);
        // The warning is returned, one line, for the caller to say.
        testing::internal::CaptureStderr();
        std::string warning;
        MusicModule* module = music_load_module(path.c_str(), &warning);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
        EXPECT_EQ(module != nullptr, c.loads) << c.name;
        EXPECT_FALSE(music_module_gives_cues(module)) << c.name;
        EXPECT_NE(warning.find(path + ": " + c.reason), std::string::npos) << warning;
        EXPECT_NE(warning.find("no cues will arrive"), std::string::npos) << warning;
        EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 0) << warning;
        music_free_module(module);
        std::remove(path.c_str());
    }
    // A module with a W in a played pattern gives cues.
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[2][0] = music_effect('W', 1);
    std::string path = write_temp_file("cued.s3m", music_encode(song));
    std::string warning = "stale";
    MusicModule* module = music_load_module(path.c_str(), &warning);
    EXPECT_TRUE(music_module_gives_cues(module));
    EXPECT_EQ(warning, "");
    music_free_module(module);
    std::remove(path.c_str());
}

// A data folder with the built pack's archive and `module` as the music
// (or nothing, when the pack was not built).
std::string folder_with_module(const std::string& name)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        return "";
    std::string folder = temp_path(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(pack + "/BROVANEL.DAT", folder + "/BROVANEL.DAT");
    return folder;
}

TEST(MusicNoCues, AHeadlessShowWithoutCuesStopsAtOnceUnlessGivenSeconds)
{
    for (const NoCueCase& c : no_cue_cases) {
        std::string folder = folder_with_module("nocue_show");
        if (folder.empty())
            GTEST_SKIP() << "no built pack";
        FILE* file = std::fopen((folder + "/BROVANEL.S3M").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> bytes = music_encode(no_cue_song(c));
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        int status = 0;
        // timeout: before this was mended the show waited on the title for ever.
        std::string output =
            support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --data " + folder, &status);
        EXPECT_EQ(status, 1) << c.name << "\n" << output;
        EXPECT_NE(output.find("BROVANEL.S3M"), std::string::npos) << output;
        EXPECT_NE(output.find("--seconds"), std::string::npos) << output;
        output = support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --seconds 0.5 --data " + folder,
                                   &status);
        EXPECT_EQ(status, 0) << c.name << "\n" << output;
        std::filesystem::remove_all(folder);
    }
}

// --- files that are not what their name says ------------------------------

struct OddFile {
    const char* name;
    const char* reason;
    // Makes the file at `path`; false when this machine cannot.
    bool (*make)(const std::string& path);
};

const OddFile odd_files[] = {
    {"fifo", "it is a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
    {"zero", "it is a device", [](const std::string& p) { return symlink("/dev/zero", p.c_str()) == 0; }},
    {"folder", "it is a folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }},
    {"huge", "it is too large (67108865 bytes; at most 67108864)",
     [](const std::string& p) {
         // A sparse file: no disk space used.
         FILE* f = std::fopen(p.c_str(), "wb");
         bool ok = f && ftruncate(fileno(f), static_cast<off_t>(s3m_max_file_bytes + 1)) == 0;
         if (f)
             std::fclose(f);
         return ok;
     }},
};

TEST(MusicFiles, OnlyRegularFilesUpToTheLimitAreReadAndNothingBlocks)
{
    for (const OddFile& odd : odd_files) {
        std::string path = temp_path(odd.name);
        std::filesystem::remove_all(path);
        ASSERT_TRUE(odd.make(path)) << odd.name;
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(read_file_bytes(path, s3m_max_file_bytes, &bytes, &error)) << odd.name;
        EXPECT_EQ(error, odd.reason) << odd.name;
        EXPECT_TRUE(bytes.empty()) << odd.name;

        testing::internal::CaptureStderr();
        std::string warning;
        MusicModule* module = music_load_module(path.c_str(), &warning);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << odd.name;
        EXPECT_EQ(module, nullptr);
        EXPECT_NE(warning.find(path + ": cannot read it: " + odd.reason), std::string::npos) << warning;

        int status = 0;
        std::string output =
            support_pack::run("timeout 20 " BROVANEL_BUILD_DIR "/tools/cues/brovanel-cues " + path, &status);
        EXPECT_EQ(status, 1) << odd.name << "\n" << output;
        EXPECT_NE(output.find(path + ": cannot read it: " + odd.reason), std::string::npos) << output;
        std::filesystem::remove_all(path);
    }
    // Exactly at the limit is read.
    std::string path = temp_path("at_limit");
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), 4096), 0);
    std::fclose(f);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(read_file_bytes(path, 4096, &bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), 4096u);
    EXPECT_FALSE(read_file_bytes(path, 4095, &bytes, &error));
    std::remove(path.c_str());
}

TEST(MusicFiles, TheShowNamesAFifoInPlaceOfEitherFileAndEndsAtOnce)
{
    std::string folder = temp_path("fifo_show");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(mkfifo((folder + "/BROVANEL.DAT").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder + "/BROVANEL.S3M").c_str(), 0600), 0);
    int status = 0;
    // The data is checked before the show: the archive is named first.
    std::string output = support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --data " + folder, &status);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("BROVANEL.DAT: cannot open: it is a FIFO"), std::string::npos) << output;
    // With a real archive, the module is the one named.
    std::string pack = support_pack::built_pack();
    if (!pack.empty()) {
        std::filesystem::remove(folder + "/BROVANEL.DAT");
        std::filesystem::copy_file(pack + "/BROVANEL.DAT", folder + "/BROVANEL.DAT");
        output = support_pack::run("timeout 60 " BROVANEL_BINARY " --headless --data " + folder, &status);
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find("BROVANEL.S3M: cannot read it: it is a FIFO"), std::string::npos) << output;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
