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

}  // namespace
