// The LZW stage of the GIF decoder against hand-made code streams and a
// dictionary model of GIF's LZW.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "data/gif_lzw.h"
#include "support_data.h"

namespace {

using support_data::as_sub_blocks;
using support_data::CodePacker;

struct Decoded {
    GifDecodeResult result;
    std::vector<uint8_t> pixels;
};

// Decodes sub-block data in memory into `pixel_count` pixels preset to 0xEE.
Decoded decode(std::vector<uint8_t> sub_blocks, uint32_t min_code_size, size_t pixel_count)
{
    FILE* file = fmemopen(sub_blocks.data(), sub_blocks.size(), "rb");
    EXPECT_NE(file, nullptr);
    Decoded out;
    out.pixels.assign(pixel_count, 0xEE);
    out.result = decode_gif_pixels(file, static_cast<long long>(sub_blocks.size()), min_code_size, out.pixels.data(), pixel_count);
    std::fclose(file);
    return out;
}

// Width of the next code: the table's next free code must fit, from
// minimum code size + 1 up to 12 bits (GIF's "early change").
int code_width(uint32_t min_code_size, size_t next_free)
{
    int width = static_cast<int>(min_code_size) + 1;
    while (width < 12 && (size_t{1} << width) <= next_free)
        ++width;
    return width;
}

// A random but valid code stream and the pixels GIF's LZW defines for it,
// from a table of whole strings: roots, codes already in the table, codes
// equal to the next free one, and clear codes at the given positions.
struct Script {
    std::vector<uint8_t> packed;
    std::vector<uint8_t> pixels;
    bool reached_full_table = false;
};

Script random_script(uint32_t min_code_size, int code_count, uint32_t seed, std::set<int> clear_at)
{
    const uint32_t clear = 1u << min_code_size;
    const uint32_t first_free = clear + 2;
    std::vector<std::vector<uint8_t>> table;
    auto reset = [&] {
        table.assign(first_free, {});
        for (uint32_t r = 0; r < clear; ++r)
            table[r] = {static_cast<uint8_t>(r)};
    };
    auto random = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    Script script;
    CodePacker packer;
    reset();
    packer.put(clear, code_width(min_code_size, table.size()));
    bool have_prev = false;
    std::vector<uint8_t> prev;
    for (int t = 0; t < code_count; ++t) {
        if (clear_at.count(t)) {
            packer.put(clear, code_width(min_code_size, table.size()));
            reset();
            have_prev = false;
        }
        uint32_t next_free = static_cast<uint32_t>(table.size());
        uint32_t code = random(clear);
        uint32_t pick = random(100);
        if (have_prev && pick >= 60 && pick < 92 && next_free > first_free)
            code = first_free + random(next_free - first_free);
        else if (have_prev && pick >= 92 && next_free < 4096)
            code = next_free;
        packer.put(code, code_width(min_code_size, next_free));
        std::vector<uint8_t> out;
        if (code < next_free) {
            out = table[code];
        } else {
            out = prev;
            out.push_back(prev[0]);
        }
        if (have_prev && next_free < 4096) {
            std::vector<uint8_t> entry = prev;
            entry.push_back(out[0]);
            table.push_back(entry);
        }
        script.reached_full_table |= table.size() == 4096;
        script.pixels.insert(script.pixels.end(), out.begin(), out.end());
        prev = out;
        have_prev = true;
    }
    packer.put(clear + 1, code_width(min_code_size, table.size()));
    script.packed = packer.finish();
    return script;
}

TEST(GifLzw, RandomStreamsDecodeAsTheDictionaryModelSays)
{
    for (uint32_t min_code_size : {2u, 3u, 5u, 8u, 9u}) {
        // The 4500 codes between the clears fill the table (at most 4090
        // entries) whatever the minimum size; the clear at 4800 starts
        // again from the bottom.
        Script script = random_script(min_code_size, 5000, 77 + min_code_size, {300, 4800});
        ASSERT_TRUE(script.reached_full_table);
        for (size_t block_size : {255u, 1u, 2u, 3u, 7u}) {
            Decoded got = decode(as_sub_blocks(script.packed, block_size), min_code_size, script.pixels.size() + 1);
            ASSERT_EQ(got.result, GifDecodeResult::complete) << min_code_size << " / " << block_size;
            // The end code stops the decode before the spare last pixel.
            EXPECT_EQ(got.pixels.back(), 0xEE);
            got.pixels.pop_back();
            ASSERT_EQ(got.pixels, script.pixels) << "minimum code size " << min_code_size << ", sub-blocks of "
                                                 << block_size;
        }
    }
}

TEST(GifLzw, CodeEqualToNextFreeRepeatsThePreviousStringAndItsFirstByte)
{
    // Minimum size 2: clear 4, end 5, table from 6. Codes 6 and 7 are each
    // the next free code when read.
    CodePacker p;
    p.put(4, 3);
    p.put(1, 3);
    p.put(6, 3);  // "1" + "1"
    p.put(2, 3);
    p.put(8, 4);  // table: 6 = 11, 7 = 112; 8 is next free: "2" + "2"
    p.put(5, 4);
    Decoded got = decode(as_sub_blocks(p.finish(), 255), 2, 7);
    EXPECT_EQ(got.result, GifDecodeResult::complete);
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 0xEE}));
}

TEST(GifLzw, StreamWithoutInitialClearStartsFromPreviousCodeZero)
{
    // The first code adds entry 6 = "0" + its own first byte, as if a code 0
    // had come before it.
    CodePacker p;
    p.put(2, 3);
    p.put(6, 3);
    p.put(5, 4);
    Decoded got = decode(as_sub_blocks(p.finish(), 255), 2, 4);
    EXPECT_EQ(got.result, GifDecodeResult::complete);
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{2, 0, 2, 0xEE}));
}

TEST(GifLzw, WidthGrowsToTenBitsRightAfterCode511IsAssigned)
{
    // Minimum size 8: after the clear, 255 roots of 9 bits assign codes 258
    // to 511; the next code is 10 bits wide. Code 511 is "253" + "254"'s
    // first byte, i.e. the pixels 253 and 254.
    CodePacker p;
    p.put(256, 9);
    std::vector<uint8_t> expected;
    for (int t = 0; t < 255; ++t) {
        p.put(static_cast<uint32_t>(t), 9);
        expected.push_back(static_cast<uint8_t>(t));
    }
    p.put(511, 10);
    expected.push_back(253);
    expected.push_back(254);
    p.put(257, 10);
    Decoded got = decode(as_sub_blocks(p.finish(), 255), 8, expected.size());
    EXPECT_EQ(got.result, GifDecodeResult::complete);
    EXPECT_EQ(got.pixels, expected);
}

TEST(GifLzw, FullTableAddsNothingUntilClear)
{
    // Minimum size 2: 4090 roots after the clear fill codes 6..4095; widths
    // grow at 8, 16, ... 2048 free codes and stop at 12 bits.
    CodePacker p;
    p.put(4, 3);
    std::vector<uint8_t> expected;
    size_t next_free = 6;
    for (int t = 0; t < 4091; ++t) {
        uint8_t root = static_cast<uint8_t>((t * 7 + t / 5) & 3);
        p.put(root, code_width(2, next_free));
        expected.push_back(root);
        if (t > 0)
            ++next_free;
    }
    ASSERT_EQ(next_free, 4096u);
    // Code 4095 holds the last two roots; 12-bit codes go on without
    // adding (a 13-bit reader would misread everything after this).
    for (int i = 0; i < 3; ++i) {
        p.put(4095, 12);
        expected.push_back(expected[4089]);
        expected.push_back(expected[4090]);
        p.put(3, 12);
        expected.push_back(3);
    }
    // After a clear the width is back to 3 bits and code 6 is new again.
    p.put(4, 12);
    p.put(1, 3);
    p.put(2, 3);
    p.put(6, 3);  // "1" + "2"
    expected.insert(expected.end(), {1, 2, 1, 2});
    p.put(5, 4);  // entry 7 made 8 the next free code: 4 bits
    Decoded got = decode(as_sub_blocks(p.finish(), 255), 2, expected.size());
    EXPECT_EQ(got.result, GifDecodeResult::complete);
    EXPECT_EQ(got.pixels, expected);
}

TEST(GifLzw, CodeAfterClearThatIsNotARootDecodesAsZero)
{
    CodePacker p;
    p.put(4, 3);
    p.put(7, 3);
    p.put(3, 3);
    p.put(5, 3);
    Decoded got = decode(as_sub_blocks(p.finish(), 255), 2, 2);
    EXPECT_EQ(got.result, GifDecodeResult::complete);
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{0, 3}));
}

TEST(GifLzw, NineBitRootsGiveTheirLowEightBits)
{
    CodePacker p;
    p.put(512, 10);
    p.put(300, 10);
    p.put(255, 10);
    p.put(513, 10);
    Decoded got = decode(as_sub_blocks(p.finish(), 255), 9, 2);
    EXPECT_EQ(got.result, GifDecodeResult::complete);
    EXPECT_EQ(got.pixels, (std::vector<uint8_t>{300 & 0xFF, 255}));
}

TEST(GifLzw, StopsAtTheLastPixelAndAtTheEndOfTheData)
{
    Script script = random_script(8, 3000, 5, {});
    std::vector<uint8_t> blocks = as_sub_blocks(script.packed, 255);

    // More pixels in the stream than in the picture: the string that would
    // pass the end is cut there (ASan catches any write beyond it).
    Decoded cut = decode(blocks, 8, 1000);
    EXPECT_EQ(cut.result, GifDecodeResult::complete);
    EXPECT_EQ(cut.pixels, std::vector<uint8_t>(script.pixels.begin(), script.pixels.begin() + 1000));

    // The data cut short, with and without its terminator: never an endless
    // decode, never a success.
    std::vector<uint8_t> no_end(blocks.begin(), blocks.begin() + 300);  // inside the second block
    EXPECT_EQ(decode(no_end, 8, script.pixels.size()).result, GifDecodeResult::data_ended);
    no_end.resize(256);  // one whole block, then the terminator
    no_end.push_back(0);
    EXPECT_EQ(decode(no_end, 8, script.pixels.size()).result, GifDecodeResult::data_ended);
    EXPECT_EQ(decode({}, 8, 10).result, GifDecodeResult::data_ended);
}

TEST(GifLzw, LoopingPrefixesAreReportedAsDamage)
{
    // Code 7 read while 6 is the next free code makes prev 7; the entry
    // added next is 7 = prefix 7, a loop that a following code 7 would walk
    // for ever.
    CodePacker p;
    p.put(4, 3);
    p.put(1, 3);
    p.put(7, 3);
    p.put(1, 3);
    p.put(7, 4);
    p.put(5, 4);
    Decoded got = decode(as_sub_blocks(p.finish(), 255), 2, 100);
    EXPECT_EQ(got.result, GifDecodeResult::damaged);
}

TEST(ReadGifCode, CodesCrossSubBlocksAndDrawOnThreeBytes)
{
    // 12-bit codes in one-byte sub-blocks: a code starting at bit 4 of a
    // byte takes 4 + 8 bits, and a 12-bit code after a 3-bit one spans three
    // bytes.
    CodePacker p;
    const std::vector<std::pair<uint32_t, int>> codes = {{5, 3}, {0xABC, 12}, {0x123, 12}, {0xFFF, 12},
                                                         {1, 3}, {0x800, 12}, {0x7F, 9}};
    for (auto [code, width] : codes)
        p.put(code, width);
    std::vector<uint8_t> blocks = as_sub_blocks(p.finish(), 1);
    FILE* file = fmemopen(blocks.data(), blocks.size(), "rb");
    start_gif_data(file, static_cast<long long>(blocks.size()));
    for (auto [code, width] : codes) {
        gif_reader.code_size = static_cast<uint32_t>(width);
        EXPECT_EQ(read_gif_code(), code);
        EXPECT_FALSE(gif_reader.data_ended);
    }
    std::fclose(file);
}

}  // namespace
