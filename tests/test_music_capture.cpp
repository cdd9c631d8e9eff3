/*
 * Plays a small encoded song while a capture runs, then compares the captured sound, sample by
 * sample, with the same song rendered directly. The capture has to start before the clock moves
 * and the frames are shown, and finish before its files are read. Both sides use the same module
 * bytes, so a difference comes from the playing or capturing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/virtual_clock.h"
#include "capture/capture.h"
#include "music/cue_renderer.h"
#include "music/music.h"
#include "support_headless.h"
#include "support_music.h"
#include "support_music_play.h"

namespace {

// A file that cannot be opened gives an empty vector, which the size check on the header catches.
std::vector<uint8_t> read_all(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c = 0;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

TEST(MusicCapture, AudioWavHoldsTheSongFromItsStartAndIsAsLongAsTheFrames)
{
    S3mSong song = music_test_song(1);
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    // This effect is the one cue the callback should record, with value 3.
    song.patterns[0].rows[0][1] = music_effect('W', 3);
    song.patterns[0].rows[6][2] = music_note(0x43, 2);
    std::vector<uint8_t> bytes = music_encode(song);
    std::string module_path = write_temp_file("capture.s3m", bytes);
    std::string folder = temp_path("capture");
    mkdir(folder.c_str(), 0777);

    std::string error;
    ASSERT_TRUE(capture_start(folder, &error)) << error;
    start_headless(320, 200);
    heard_cues().clear();
    std::vector<uint32_t> frame(640 * 480, 0x00336699);
    // The song starts 100 ms into the show: the sound before it is silence.
    virtual_clock_advance(4800);
    std::string load_warning;
    MusicModule* module = music_load_module(module_path.c_str(), &load_warning);
    ASSERT_NE(module, nullptr);
    uint32_t handle = music_play_module(module);
    music_set_sync_callback(handle, record_cue);
    for (int i = 0; i < 40; ++i)
        show_true_color_frame(frame.data());
    music_stop_module(handle);
    music_free_module(module);
    ASSERT_TRUE(capture_finish(&error)) << error;
    ASSERT_EQ(heard_cues().size(), 1u);
    EXPECT_EQ(heard_cues()[0].value, 3);

    std::vector<uint8_t> wav = read_all(folder + "/audio.wav");
    ASSERT_GT(wav.size(), 44u);
    uint64_t frames = capture_frames_written();
    ASSERT_GT(frames, 30u);
    // 44 bytes of header, then 4 bytes for each frame: two channels of 16 bits.
    size_t audio_frames = (wav.size() - 44) / 4;
    EXPECT_EQ(audio_frames, refresh_boundary(frames)) << "as long as the frames";

    // The reference: the song rendered on its own from its first frame.
    CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::loop, &error);
    ASSERT_NE(renderer, nullptr) << error;
    std::vector<int16_t> reference(2 * audio_frames);
    // Needs more than 4800 audio frames, or the unsigned subtraction wraps. The unfilled end of
    // the reference is never compared.
    cue_renderer_render(renderer, reference.data(), audio_frames - 4800);
    cue_renderer_close(renderer);
    size_t mismatches = 0;
    for (size_t i = 0; i < 2 * audio_frames; ++i) {
        // Low byte first: 0x34, 0x12 is 0x1234.
        int16_t got = static_cast<int16_t>(wav[44 + 2 * i] | wav[44 + 2 * i + 1] << 8);
        // i counts samples, two to a frame, so the silence ends at 9600 and sample 9600 meets
        // reference[0].
        int16_t want = i < 2 * 4800 ? 0 : reference[i - 2 * 4800];
        mismatches += got != want;
    }
    EXPECT_EQ(mismatches, 0u);
    std::remove((folder + "/audio.wav").c_str());
    // rmdir removes only an empty folder, so each frame file has to go first.
    for (uint64_t k = 0; k < frames; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(k));
        std::remove((folder + name).c_str());
    }
    rmdir(folder.c_str());
}

}  // namespace
