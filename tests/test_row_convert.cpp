#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/row_convert.h"

namespace {

struct ConverterCase {
    const char* name;
    int bits;
    uint32_t red, green, blue;
    RowConverter converter;
    // The bytes expected for the pixel 0x00123456 (R 0x12, G 0x34, B 0x56).
    std::vector<uint8_t> bytes;
};

// 565 of R 0x12, G 0x34, B 0x56: R>>3 = 2, G>>2 = 13, B>>3 = 10.
// Plain: 2<<11 | 13<<5 | 10 = 0x11AA; swapped: 10<<11 | 13<<5 | 2 = 0x51A2.
const ConverterCase converter_cases[] = {
    {"32", 32, 0xFF0000, 0xFF00, 0xFF, copy_row_32, {0x56, 0x34, 0x12, 0x00}},
    {"32-swapped", 32, 0xFF, 0xFF00, 0xFF0000, convert_row_32_swapped, {0x12, 0x34, 0x56, 0x00}},
    {"24", 24, 0xFF0000, 0xFF00, 0xFF, convert_row_24, {0x56, 0x34, 0x12}},
    {"24-swapped", 24, 0xFF, 0xFF00, 0xFF0000, convert_row_24_swapped, {0x12, 0x34, 0x56}},
    {"565", 16, 0xF800, 0x7E0, 0x1F, convert_row_565, {0xAA, 0x11}},
    {"565-swapped", 16, 0x1F, 0x7E0, 0xF800, convert_row_565_swapped, {0xA2, 0x51}},
};

TEST(RowConverters, ChooserPicksEachRowOfTheTable)
{
    for (const ConverterCase& c : converter_cases)
        EXPECT_EQ(choose_row_converter(c.bits, c.red, c.green, c.blue), c.converter) << c.name;
}

TEST(RowConverters, FormatsOutsideTheTableGetNone)
{
    EXPECT_EQ(choose_row_converter(16, 0x7C00, 0x3E0, 0x1F), nullptr);  // 15-bit 555
    EXPECT_EQ(choose_row_converter(8, 0, 0, 0), nullptr);               // palettised
    EXPECT_EQ(choose_row_converter(32, 0xFF00, 0xFF0000, 0xFF), nullptr);
    EXPECT_EQ(choose_row_converter(24, 0xFF0000, 0xFF00, 0xFF000000), nullptr);
    EXPECT_EQ(choose_row_converter(32, 0xF800, 0x7E0, 0x1F), nullptr);  // masks of another bit count
}

TEST(RowConverters, EachWritesPackedPixelsAndStopsAtCount)
{
    // Five pixels: more than a SIMD step would take at once is not needed for
    // plain code, but an odd count catches a converter that overruns.
    const uint32_t source[5] = {0x00123456, 0x00FFFFFF, 0x00000000, 0x00070307, 0x00123456};
    for (const ConverterCase& c : converter_cases) {
        size_t size = static_cast<size_t>(c.bits / 8);
        std::vector<uint8_t> row(5 * size + 8, 0xEE);
        c.converter(source, row.data(), 4);
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + static_cast<long>(size)), c.bytes) << c.name;
        // White stays white in every format; components are cut, not rounded.
        std::vector<uint8_t> white(row.begin() + static_cast<long>(size), row.begin() + static_cast<long>(2 * size));
        for (size_t i = 0; i < size; ++i) {
            uint8_t expected = (c.bits == 32 && i == 3) ? 0x00 : 0xFF;
            EXPECT_EQ(white[i], expected) << c.name << " byte " << i;
        }
        if (c.bits == 16) {
            // 0x070307: every component under one step of 5 or 6 bits becomes 0.
            EXPECT_EQ(row[3 * size], 0);
            EXPECT_EQ(row[3 * size + 1], 0);
        }
        // The fifth pixel was not asked for: nothing written past four.
        for (size_t i = 4 * size; i < row.size(); ++i)
            EXPECT_EQ(row[i], 0xEE) << c.name << " wrote byte " << i;
    }
}

// The vector converters against the plain ones on every width up to a few
// vector steps and the display widths, from unaligned sources, with the
// unused top byte set in some pixels; nothing may be written past the row.
TEST(RowConverters, VectorEqualsPlainOnEveryWidth)
{
    if (!row_convert_vector_available())
        GTEST_SKIP() << "this processor has no AVX2";
    struct Pair {
        const char* name;
        int bytes;
        RowConverter plain, vector;
    };
    const Pair pairs[] = {
        {"32-swapped", 4, convert_row_32_swapped_plain, convert_row_32_swapped_vector},
        {"24", 3, convert_row_24_plain, convert_row_24_vector},
        {"24-swapped", 3, convert_row_24_swapped_plain, convert_row_24_swapped_vector},
        {"565", 2, convert_row_565_plain, convert_row_565_vector},
        {"565-swapped", 2, convert_row_565_swapped_plain, convert_row_565_swapped_vector},
    };
    std::vector<uint32_t> source(700);
    uint32_t seed = 5;
    for (uint32_t& p : source) {
        seed = seed * 1103515245u + 12345u;
        p = seed;  // all 32 bits: the top byte must be ignored
    }
    std::vector<int> widths;
    for (int w = 0; w <= 70; ++w)
        widths.push_back(w);
    widths.insert(widths.end(), {320, 639, 640});
    for (const Pair& pair : pairs) {
        for (int width : widths) {
            size_t row = static_cast<size_t>(width * pair.bytes);
            std::vector<uint8_t> expected(row + 40, 0xEE), actual(row + 40, 0xEE);
            pair.plain(source.data() + 1, expected.data() + 1, width);
            pair.vector(source.data() + 1, actual.data() + 1, width);
            ASSERT_EQ(actual, expected) << pair.name << " width " << width;
            for (size_t i = row + 1; i < actual.size(); ++i)
                ASSERT_EQ(actual[i], 0xEE) << pair.name << " width " << width << " wrote byte " << i;
        }
    }
}

}  // namespace
