// The vector colour-table look-ups against the plain ones.
#include <gtest/gtest.h>

#include <vector>

#include "core/pixel_lookup.h"

namespace {

// Every entry distinct in all four bytes, so a byte taken from the wrong
// plane or the wrong half of the table shows.
std::vector<uint32_t> test_table()
{
    std::vector<uint32_t> table(256);
    uint32_t state = 12345;
    for (uint32_t& entry : table) {
        state = state * 1103515245u + 12345u;
        entry = state;
    }
    table[0] = 0x00000000;
    table[255] = 0xFFFFFFFF;
    return table;
}

std::vector<uint8_t> test_indices(size_t count)
{
    std::vector<uint8_t> indices(count);
    for (size_t i = 0; i < count; ++i)
        indices[i] = static_cast<uint8_t>(i * 7 + i / 256 * 13);  // every value, 0 and 255 included
    return indices;
}

// Counts around the 64-pixel step: below, at, just past, and the frame sizes.
const int counts[] = {0, 1, 63, 64, 65, 127, 128, 129, 200, 320, 640, 64000, 307200};

TEST(PixelLookup, PlainLooksUpEveryIndex)
{
    std::vector<uint32_t> table = test_table();
    std::vector<uint8_t> in = {0, 255, 1, 128, 127};
    std::vector<uint32_t> out(6, 0xABCDEF01);
    lookup_pixels_plain(in.data(), out.data(), 5, table.data());
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], table[in[i]]) << i;
    EXPECT_EQ(out[5], 0xABCDEF01u);  // nothing past the count
}

TEST(PixelLookup, VectorEqualsPlainOnEveryCount)
{
    if (!pixel_lookup_vector_available())
        GTEST_SKIP() << "this processor has no AVX-512 VBMI";
    std::vector<uint32_t> table = test_table();
    for (int count : counts) {
        std::vector<uint8_t> in = test_indices(static_cast<size_t>(count) + 64);
        std::vector<uint32_t> expected(static_cast<size_t>(count) + 8, 0x5A5A5A5A);
        std::vector<uint32_t> actual = expected;
        // Unaligned starts too: one byte in, one pixel in.
        lookup_pixels_plain(in.data() + 1, expected.data() + 1, count, table.data());
        lookup_pixels_vector(in.data() + 1, actual.data() + 1, count, table.data());
        EXPECT_EQ(actual, expected) << "count " << count;
    }
}

TEST(PixelLookup, DoubledVectorEqualsPlainOnEveryWidth)
{
    if (!pixel_lookup_vector_available())
        GTEST_SKIP() << "this processor has no AVX-512 VBMI";
    std::vector<uint32_t> table = test_table();
    const int widths[] = {1, 3, 63, 64, 65, 130, 320};
    for (int width : widths) {
        const int rows = 3;
        std::vector<uint8_t> in = test_indices(static_cast<size_t>(width * rows));
        std::vector<uint32_t> expected(static_cast<size_t>(4 * width * rows) + 4, 0x5A5A5A5A);
        std::vector<uint32_t> actual = expected;
        lookup_pixels_doubled_plain(in.data(), width, rows, expected.data(), table.data());
        lookup_pixels_doubled_vector(in.data(), width, rows, actual.data(), table.data());
        EXPECT_EQ(actual, expected) << "width " << width;
        // The plain one doubles: both rows, both columns.
        for (int x = 0; x < width; ++x) {
            uint32_t c = table[in[static_cast<size_t>(width + x)]];  // source row 1
            const uint32_t* top = expected.data() + 4 * width;
            ASSERT_EQ(top[2 * x], c);
            ASSERT_EQ(top[2 * x + 1], c);
            ASSERT_EQ(top[2 * width + 2 * x], c);
            ASSERT_EQ(top[2 * width + 2 * x + 1], c);
        }
        EXPECT_EQ(expected.back(), 0x5A5A5A5Au);
    }
}

}  // namespace
