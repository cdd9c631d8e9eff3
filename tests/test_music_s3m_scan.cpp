#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cue_renderer.h"
#include "platform/s3m_scan.h"
#include "support_music.h"

namespace {

S3mSong song_with_cues()
{
    S3mSong song = music_test_song(3);
    song.orders = {2, 0, 254, 1, 255};
    song.patterns[0].rows[0][0] = music_note(0x40, 1);
    song.patterns[0].rows[0][2] = music_effect('W', 0x10);
    song.patterns[1].rows[5][1] = music_effect('W', 0x20);
    song.patterns[1].rows[5][3] = music_effect('W', 0x21);
    song.patterns[1].rows[5][0] = music_effect('B', 0);
    song.patterns[2].rows[9][2] = music_effect('S', 0xE3);
    song.patterns[2].rows[10][2] = music_effect('S', 0xB1);
    song.patterns[2].rows[11][2] = music_effect('S', 0xB0);  // a loop start repeats nothing
    return song;
}

TEST(S3mScan, FindsEachCommandAndTheRowsThatCanRepeat)
{
    std::vector<uint8_t> bytes = music_encode(song_with_cues());
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string error;
    ASSERT_TRUE(scan_s3m(bytes.data(), bytes.size(), &scan, &blanked, &error)) << error;
    EXPECT_EQ(scan.orders, (std::vector<uint8_t>{2, 0, 254, 1, 255, 255}));
    ASSERT_EQ(scan.patterns.size(), 3u);
    EXPECT_EQ(scan.sync_count, 3);
    ASSERT_EQ(scan.patterns[0][0].sync.size(), 1u);
    EXPECT_EQ(scan.patterns[0][0].sync[0].channel, 2);
    EXPECT_EQ(scan.patterns[0][0].sync[0].value, 0x10);
    ASSERT_EQ(scan.patterns[1][5].sync.size(), 2u);
    EXPECT_EQ(scan.patterns[1][5].sync[0].value, 0x20);
    EXPECT_EQ(scan.patterns[1][5].sync[1].value, 0x21);
    EXPECT_TRUE(scan.patterns[1][5].may_repeat);
    EXPECT_FALSE(scan.patterns[0][0].may_repeat);
    EXPECT_EQ(scan.patterns[2][9].pattern_delay, 3);
    EXPECT_TRUE(scan.patterns[2][10].may_repeat);
    EXPECT_FALSE(scan.patterns[2][11].may_repeat);

    // The blanked copy differs from the file in exactly the six bytes of
    // the three commands (effect and info each), now 0.
    ASSERT_EQ(blanked.size(), bytes.size());
    int differing = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (blanked[i] != bytes[i]) {
            ++differing;
            EXPECT_EQ(blanked[i], 0);
        }
    }
    EXPECT_EQ(differing, 6);
    S3mScan rescan;
    ASSERT_TRUE(scan_s3m(blanked.data(), blanked.size(), &rescan, nullptr, &error));
    EXPECT_EQ(rescan.sync_count, 0);
}

// A module of no instruments declaring `pattern_count` patterns, all empty
// (pointer 0) but those given a W on one row: orders 0, 253, end.
std::vector<uint8_t> module_with_patterns(size_t pattern_count, const std::vector<std::pair<size_t, int>>& w_rows)
{
    const std::vector<uint8_t> orders = {0, 253, 255, 255};
    std::vector<uint8_t> out(0x60, 0);
    out[0x1C] = 0x1A;
    out[0x1D] = 16;
    out[0x20] = static_cast<uint8_t>(orders.size());
    out[0x24] = static_cast<uint8_t>(pattern_count & 0xFF);
    out[0x25] = static_cast<uint8_t>(pattern_count >> 8);
    std::memcpy(&out[0x2C], "SCRM", 4);
    out[0x31] = 6;    // speed
    out[0x32] = 125;  // tempo
    out.insert(out.end(), orders.begin(), orders.end());
    size_t pointers = out.size();
    out.resize(out.size() + 2 * pattern_count, 0);
    for (const auto& [pattern, row] : w_rows) {
        out.resize((out.size() + 15) / 16 * 16, 0);
        size_t at = out.size();
        out[pointers + 2 * pattern] = static_cast<uint8_t>((at / 16) & 0xFF);
        out[pointers + 2 * pattern + 1] = static_cast<uint8_t>((at / 16) >> 8);
        std::vector<uint8_t> packed = {0, 0};
        for (int r = 0; r < 64; ++r) {
            if (r == row)
                packed.insert(packed.end(), {0x80, 23, static_cast<uint8_t>(pattern & 0xFF)});  // W on channel 1
            packed.push_back(0);
        }
        packed[0] = static_cast<uint8_t>(packed.size() & 0xFF);
        packed[1] = static_cast<uint8_t>(packed.size() >> 8);
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

TEST(S3mScan, KeepsRowsOnlyForThePatternsAnOrderCanName)
{
    // Orders are bytes and 254 and 255 are markers: only patterns 0 to 253
    // can play. The header's count must not size what is kept (65535
    // patterns of 2 KB each, from a file of 131 KB); later patterns are
    // still read, and their W blanked.
    for (size_t count : {size_t{300}, size_t{65535}}) {
        std::vector<uint8_t> bytes = module_with_patterns(count, {{253, 3}, {299, 4}});
        S3mScan scan;
        std::vector<uint8_t> blanked;
        std::string error;
        ASSERT_TRUE(scan_s3m(bytes.data(), bytes.size(), &scan, &blanked, &error)) << count << ": " << error;
        EXPECT_EQ(scan.patterns.size(), s3m_playable_patterns) << count;
        ASSERT_EQ(scan.patterns[253][3].sync.size(), 1u) << count;
        EXPECT_EQ(scan.patterns[253][3].sync[0].value, 253) << count;
        EXPECT_EQ(scan.sync_count, 2) << count;
        EXPECT_EQ(scan.played_sync_count, 1) << count;
        S3mScan rescan;
        ASSERT_TRUE(scan_s3m(blanked.data(), blanked.size(), &rescan, nullptr, &error)) << error;
        EXPECT_EQ(rescan.sync_count, 0) << count;
    }
}

TEST(S3mScan, ReportsCommandsInChannelOrderWhateverTheStoredOrder)
{
    // One pattern whose row 0 stores channel 5's W before channel 2's.
    S3mSong song = music_test_song(1, 8);
    std::vector<uint8_t> bytes = music_encode(song);
    size_t pattern_at = (bytes[0x60 + 2 + 4] | bytes[0x60 + 2 + 5] << 8) * size_t{16};
    ASSERT_EQ(bytes[pattern_at + 2], 0);  // row 0 empty: 64 end-of-row bytes
    const uint8_t row0[] = {0x85, 23, 0x55, 0x82, 23, 0x22};
    bytes.insert(bytes.begin() + static_cast<long>(pattern_at + 2), row0, row0 + sizeof row0);
    uint32_t length = (bytes[pattern_at] | bytes[pattern_at + 1] << 8) + sizeof row0;
    bytes[pattern_at] = static_cast<uint8_t>(length);
    bytes[pattern_at + 1] = static_cast<uint8_t>(length >> 8);
    S3mScan scan;
    std::string error;
    ASSERT_TRUE(scan_s3m(bytes.data(), bytes.size(), &scan, nullptr, &error)) << error;
    ASSERT_EQ(scan.patterns[0][0].sync.size(), 2u);
    EXPECT_EQ(scan.patterns[0][0].sync[0].channel, 2);
    EXPECT_EQ(scan.patterns[0][0].sync[1].channel, 5);
}

TEST(S3mScan, RejectsDamageWithAReasonAndNeverReadsOutside)
{
    std::vector<uint8_t> good = music_encode(song_with_cues());
    struct Case {
        const char* what;
        size_t keep;  // bytes kept
        const char* reason;
    };
    const Case cases[] = {
        {"nothing", 0, "not an S3M module"},
        {"half a header", 0x30, "not an S3M module"},
        {"header", 0x60, "truncated: the order list"},
        {"tables", 0x60 + 8, "truncated: the order list"},
        {"sample data", good.size() - 1, "truncated: the sample data of instrument 2"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> cut = first_bytes(good, c.keep);
        S3mScan scan;
        std::string error;
        EXPECT_FALSE(scan_s3m(cut.data(), cut.size(), &scan, nullptr, &error)) << c.what;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
    }

    // Every single-byte change and many cuts of a small module: the scanner
    // and the player either take the file or refuse it, and (under the
    // sanitizers) never read outside it.
    uint32_t seed = 1;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = good;
        int changes = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < changes; ++k)
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        if (round % 3 == 0)
            bytes = first_bytes(bytes, next() % bytes.size());
        S3mScan scan;
        std::vector<uint8_t> blanked;
        std::string error;
        if (scan_s3m(bytes.data(), bytes.size(), &scan, &blanked, &error)) {
            EXPECT_EQ(blanked.size(), bytes.size());
            if (round % 20 == 0) {
                // Play a little of it: the row tracker meets whatever
                // positions the damaged file leads to.
                CueRenderer* renderer = cue_renderer_open(bytes.data(), bytes.size(), ModuleEnd::stop, &error);
                std::vector<int16_t> samples(2 * 2400);
                if (renderer)
                    cue_renderer_render(renderer, samples.data(), 2400);
                cue_renderer_close(renderer);
            }
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

}  // namespace

namespace {

// Two patterns; pattern 0's row 0 holds volumes on channels 0 to 5 and, on
// channel 6, a volume and W 0x01, so that the W's effect byte lies 16
// bytes into the pattern, on a paragraph boundary.
std::vector<uint8_t> module_with_aligned_w(size_t* pattern0_at)
{
    S3mSong song = music_test_song(2, 8);
    for (int channel = 0; channel < 7; ++channel)
        song.patterns[0].rows[0][static_cast<size_t>(channel)].volume = 0x20;
    song.patterns[0].rows[0][6].effect = s3m_effect('W');
    song.patterns[0].rows[0][6].info = 0x01;
    std::vector<uint8_t> bytes = music_encode(song);
    size_t pointers = 0x60 + (bytes[0x20] | bytes[0x21] << 8) + 2 * (bytes[0x22] | bytes[0x23] << 8);
    *pattern0_at = (bytes[pointers] | bytes[pointers + 1] << 8) * size_t{16};
    return bytes;
}

void set_pointer(std::vector<uint8_t>& bytes, size_t at, size_t paragraph)
{
    bytes[at] = static_cast<uint8_t>(paragraph);
    bytes[at + 1] = static_cast<uint8_t>(paragraph >> 8);
}

// The blanked copy of an accepted file must be read the same way as the
// file, with no W left.
void expect_blanking_keeps_the_layout(const std::vector<uint8_t>& bytes, const char* what)
{
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string error;
    if (!scan_s3m(bytes.data(), bytes.size(), &scan, &blanked, &error))
        return;
    S3mScan rescan;
    ASSERT_TRUE(scan_s3m(blanked.data(), blanked.size(), &rescan, nullptr, &error)) << what << ": " << error;
    EXPECT_TRUE(s3m_same_layout(scan, rescan)) << what;
    EXPECT_EQ(rescan.sync_count, 0) << what;
}

TEST(S3mScan, RefusesPatternsThatShareBytesWithOtherStructures)
{
    size_t p0 = 0;
    std::vector<uint8_t> good = module_with_aligned_w(&p0);
    ASSERT_EQ(good[p0 + 16], 23) << "the W's effect byte";
    ASSERT_EQ(good[p0 + 17], 0x01);
    size_t orders = good[0x20] | good[0x21] << 8;
    size_t pointers = 0x60 + orders + 2 * (good[0x22] | good[0x23] << 8);

    struct Case {
        const char* what;
        void (*change)(std::vector<uint8_t>&, size_t p0, size_t pointers, size_t orders);
        const char* reason;
    };
    const Case cases[] = {
        // Pattern 1 starts on the W: its length field is the W (23 + 256)
        // and its 64 rows are pattern 0's empty ones. Blanking the W would
        // make that length 0.
        {"pattern on another's W",
         [](std::vector<uint8_t>& b, size_t at, size_t ptrs, size_t) { set_pointer(b, ptrs + 2, at / 16 + 1); },
         "damaged: patterns 0 and 1 overlap"},
        // Instrument 2's header (not a sample, so nothing more is read of
        // it) is pattern 0's bytes, W included.
        {"instrument on a pattern",
         [](std::vector<uint8_t>& b, size_t at, size_t, size_t ord) { set_pointer(b, 0x60 + ord + 2, at / 16); },
         "damaged: pattern 0 overlaps the header's tables or an instrument's header"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes, p0, pointers, orders);
        S3mScan scan;
        std::string error;
        EXPECT_FALSE(scan_s3m(bytes.data(), bytes.size(), &scan, nullptr, &error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }

    // Two pattern numbers for one stored pattern read the same, blanked or
    // not, and are taken.
    std::vector<uint8_t> shared = good;
    set_pointer(shared, pointers + 2, p0 / 16);
    S3mScan scan;
    std::string error;
    EXPECT_TRUE(scan_s3m(shared.data(), shared.size(), &scan, nullptr, &error)) << error;
    EXPECT_EQ(scan.sync_count, 2);
    expect_blanking_keeps_the_layout(shared, "shared pattern");

    // Damage anywhere, and pointers moved anywhere: whatever is taken
    // blanks to the same layout.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = good;
        if (round % 2 == 0)
            set_pointer(bytes, pointers + 2 * (next() % 2), p0 / 16 + next() % 8);
        else
            bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
        expect_blanking_keeps_the_layout(bytes, "mutated");
    }
}

}  // namespace
