/*
 * Songs built in memory go through encode_s3m, and the bytes are then judged in two ways: by
 * playing them through the module player, and by reading fields at offsets worked out from the
 * header. The first catches files a real loader complains about or plays as silence, the second
 * pins down the exact layout. The last test starts from a valid song, spoils one thing per case
 * and expects a refusal with a reason.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/module_player.h"
#include "support_music.h"
#include "writers/s3m_writer.h"

namespace {

// Low byte first: 0x34 0x12 reads as 0x1234. The at() calls throw on a bad offset, so a wrong
// pointer fails the test instead of reading outside the file.
uint32_t read16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b.at(at) | b.at(at + 1) << 8);
}

uint32_t read32(const std::vector<uint8_t>& b, size_t at)
{
    return read16(b, at) | read16(b, at + 2) << 16;
}

// Peak absolute value of `frames` rendered frames, and the number rendered.
int render_peak(const std::vector<uint8_t>& bytes, size_t frames, size_t* rendered, std::string* log)
{
    std::string error;
    ModulePlayer* player = module_player_open(bytes.data(), bytes.size(), ModuleEnd::stop, log, &error);
    if (!player) {
        // Not fatal, since a fatal assertion cannot be used in a function that returns a value.
        // `*rendered` stays as the caller set it.
        ADD_FAILURE() << error;
        return 0;
    }
    // Two interleaved samples per frame: 9600 frames need 19200 values.
    std::vector<int16_t> samples(frames * 2);
    *rendered = module_player_render(player, samples.data(), frames);
    module_player_close(player);
    int peak = 0;
    // Widened to int before abs, because 32768, the magnitude of -32768, does not fit in int16_t.
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

S3mSong full_song()
{
    S3mSong song = music_test_song(2);
    song.pan = {0, 15, 4, 11};
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    song.patterns[0].rows[0][0].volume = 48;
    song.patterns[0].rows[0][1] = music_effect('W', 0x2A);
    song.patterns[0].rows[4][2] = music_note(0x47, 2);
    song.patterns[0].rows[4][2].effect = s3m_effect('D');
    song.patterns[0].rows[4][2].info = 0x04;
    // A note off carries no instrument, hence the 0.
    song.patterns[1].rows[8][3] = music_note(s3m_note_off, 0);
    // The last of the 64 rows, with the largest info byte.
    song.patterns[1].rows[63][0] = music_effect('W', 0xFF);
    return song;
}

TEST(S3mWriter, LibopenmptLoadsWhatItWritesWithoutWarningsAndPlaysBothBitDepths)
{
    struct Case {
        const char* what;
        uint8_t instrument;  // 0: the full song
    };
    for (Case c : {Case{"full song", 0}, Case{"8-bit sample", 1}, Case{"16-bit sample", 2}}) {
        S3mSong song = c.instrument == 0 ? full_song() : music_test_song(1);
        if (c.instrument != 0)
            song.patterns[0].rows[0][0] = music_note(0x50, c.instrument);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(encode_s3m(song, &bytes, &error)) << c.what << ": " << error;
        std::string log;
        size_t rendered = 0;
        int peak = render_peak(bytes, 9600, &rendered, &log);
        // The log collects what the loader says, so an empty one means no warnings.
        EXPECT_EQ(log, "") << c.what;
        EXPECT_EQ(rendered, 9600u) << c.what;
        EXPECT_GT(peak, 1000) << c.what << ": the note should sound";
    }
}

TEST(S3mWriter, HeaderInstrumentsAndSampleDataFollowTheFormat)
{
    S3mSong song = full_song();
    song.orders = {1, 0, 1};  // odd: padded with an end marker
    std::vector<uint8_t> b;
    std::string error;
    ASSERT_TRUE(encode_s3m(song, &b, &error)) << error;
    EXPECT_EQ(0, std::memcmp(b.data(), "test song", 9));
    EXPECT_EQ(b[0x1C], 0x1A);
    EXPECT_EQ(b[0x1D], 16);
    EXPECT_EQ(0, std::memcmp(b.data() + 0x2C, "SCRM", 4));
    // The count includes the padding: three orders and one marker make 4, so the instrument
    // pointers start at 0x60 + 4 = 0x64.
    ASSERT_EQ(read16(b, 0x20), 4u);
    EXPECT_EQ(read16(b, 0x22), 2u);
    EXPECT_EQ(read16(b, 0x24), 2u);
    EXPECT_EQ(read16(b, 0x2A), 2u);  // unsigned sample data
    EXPECT_EQ(b[0x31], 6);
    EXPECT_EQ(b[0x32], 125);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 0x60, b.begin() + 0x64), (std::vector<uint8_t>{1, 0, 1, 255}));
    // Channels 0..3 in use, left and right alternating; the rest unused.
    EXPECT_EQ(b[0x40], 0);
    EXPECT_EQ(b[0x41], 8);
    EXPECT_EQ(b[0x42], 1);
    EXPECT_EQ(b[0x43], 9);
    EXPECT_EQ(b[0x44], 255);
    // The pan table after the parapointers: bit 5 marks a given pan.
    EXPECT_EQ(b[0x35], 0xFC);
    // Past two instrument pointers and two pattern pointers of 2 bytes each: 0x6C.
    size_t pan_at = 0x64 + 2 * 2 + 2 * 2;
    EXPECT_EQ(b[pan_at + 1], 0x20 | 15);
    EXPECT_EQ(b[pan_at + 4], 0);

    for (int i = 0; i < 2; ++i) {
        // Pointers count paragraphs of 16 bytes, so 0x10 means offset 0x100.
        size_t at = read16(b, 0x64 + 2 * i) * 16;
        const S3mSample& sample = song.samples[i];
        EXPECT_EQ(b.at(at), 1);
        EXPECT_EQ(0, std::memcmp(b.data() + at + 0x4C, "SCRS", 4));
        // Counted in samples, not bytes: the 16-bit sample also says 64, though its data takes 128
        // bytes.
        EXPECT_EQ(read32(b, at + 0x10), 64u);
        EXPECT_EQ(read32(b, at + 0x18), 64u);
        // Bit 0 marks a loop and bit 2 16-bit data, giving 1 and 5.
        EXPECT_EQ(b[at + 0x1F], i == 0 ? 1 : 1 | 4);
        EXPECT_EQ(read32(b, at + 0x20), 8363u);
        // A 24-bit paragraph number with its high byte stored first, apart from the low word.
        size_t data_at = (static_cast<size_t>(b[at + 0x0D]) << 16 | read16(b, at + 0x0E)) * 16;
        // Stored unsigned: the sign bit flipped.
        if (i == 0) {
            ASSERT_LE(data_at + 64, b.size());
            EXPECT_EQ(b[data_at + 16], static_cast<uint8_t>(sample.data[16] + 128));
        } else {
            ASSERT_LE(data_at + 128, b.size());
            // Sample 16 starts at byte 32, and -32768 is stored as 0.
            EXPECT_EQ(read16(b, data_at + 32), static_cast<uint32_t>(sample.data[16] + 32768));
        }
    }

    // Pattern 0 row 0: channel 0 with note, instrument and volume, then
    // channel 1 with the W command, then the end of the row.
    size_t pattern_at = read16(b, 0x68) * 16;
    // Skips the pattern's 2-byte packed length. In the first byte, 0x60 is 0x20 (note and
    // instrument) plus 0x40 (volume) on channel 0; 0x81 is 0x80 (effect) on channel 1. The last
    // two zeros are the empty rows 1 and 2.
    std::vector<uint8_t> row0(b.begin() + pattern_at + 2, b.begin() + pattern_at + 2 + 10);
    EXPECT_EQ(row0, (std::vector<uint8_t>{0x60, 0x40, 1, 48, 0x81, 23, 0x2A, 0, 0, 0}));
}

TEST(S3mWriter, RejectsSongsTheFormatCannotHold)
{
    struct Case {
        const char* what;
        void (*spoil)(S3mSong&);
    };
    // Many cases sit just past a limit: volume 65, loop end 65 on a 64-sample loop, instrument 3
    // of two, channel index 4 of four. Note 0x4C has semitone 12, where an octave ends at 11.
    const Case cases[] = {
        {"long title", [](S3mSong& s) { s.title = std::string(28, 'x'); }},
        {"no channels", [](S3mSong& s) { s.channel_count = 0; }},
        {"33 channels", [](S3mSong& s) { s.channel_count = 33; }},
        {"missing pattern", [](S3mSong& s) { s.orders.push_back(7); }},
        {"no orders", [](S3mSong& s) { s.orders.clear(); }},
        {"loop past end", [](S3mSong& s) { s.samples[0].loop_end = 65; }},
        {"empty loop", [](S3mSong& s) { s.samples[0].loop_start = 64; }},
        {"8-bit range", [](S3mSong& s) { s.samples[0].data[3] = 128; }},
        {"sample volume", [](S3mSong& s) { s.samples[1].volume = 65; }},
        {"instrument", [](S3mSong& s) { s.patterns[0].rows[1][0] = music_note(0x40, 3); }},
        {"bad note", [](S3mSong& s) { s.patterns[0].rows[1][0] = music_note(0x4C, 1); }},
        {"cell volume", [](S3mSong& s) { s.patterns[0].rows[1][0].volume = 65; }},
        {"beyond channels", [](S3mSong& s) { s.patterns[0].rows[1][4] = music_effect('W', 1); }},
        {"pan count", [](S3mSong& s) { s.pan = {1, 2}; }},
        {"speed 0", [](S3mSong& s) { s.initial_speed = 0; }},
    };
    for (const Case& c : cases) {
        // A fresh song per case, so a refusal can only come from that case's own change.
        S3mSong song = music_test_song(1);
        c.spoil(song);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(encode_s3m(song, &bytes, &error)) << c.what;
        EXPECT_NE(error, "") << c.what;
    }
}

}  // namespace
