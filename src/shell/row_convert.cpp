/*
 * Turns rows of 32-bit pixels, read as 0x00RRGGBB values, into the byte layout of a destination
 * surface. choose_row_converter matches the surface's bit count and channel masks to one of the
 * converters, which is then called row by row with a pixel count. The converters keep no state and
 * write only the pixels they are given, so row padding and the step to the next row stay with the
 * caller.
 */
#include "shell/row_convert.h"

#include <cstring>

void copy_row_32(const uint32_t* source, uint8_t* destination, int count)
{
    // A negative count cast to size_t would become a huge length; the other converters need no
    // such test because their loops do not run.
    if (count > 0)
        std::memcpy(destination, source, static_cast<size_t>(count) * 4);
}

void convert_row_32_swapped(const uint32_t* source, uint8_t* destination, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        // Bytes R, G, B, 0 in memory: the value B << 16 | G << 8 | R.
        uint32_t v = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
        // memcpy puts no alignment demand on destination.
        std::memcpy(destination + 4 * i, &v, 4);
    }
}

void convert_row_24(const uint32_t* source, uint8_t* destination, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        // Lowest byte first: 0x112233 is stored as 33 22 11.
        destination[3 * i] = static_cast<uint8_t>(p);
        destination[3 * i + 1] = static_cast<uint8_t>(p >> 8);
        destination[3 * i + 2] = static_cast<uint8_t>(p >> 16);
    }
}

void convert_row_24_swapped(const uint32_t* source, uint8_t* destination, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        destination[3 * i] = static_cast<uint8_t>(p >> 16);
        destination[3 * i + 1] = static_cast<uint8_t>(p >> 8);
        destination[3 * i + 2] = static_cast<uint8_t>(p);
    }
}

void convert_row_565(const uint32_t* source, uint8_t* destination, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        // The low bits are cut, not rounded: 0xFF8040 gives 31, 32 and 8, packed as 0xFC08 and
        // stored as 08 FC.
        uint32_t v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        destination[2 * i] = static_cast<uint8_t>(v);
        destination[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

void convert_row_565_swapped(const uint32_t* source, uint8_t* destination, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t p = source[i];
        uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        uint32_t v = (b >> 3) << 11 | (g >> 2) << 5 | (r >> 3);
        destination[2 * i] = static_cast<uint8_t>(v);
        destination[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
}

RowConverter choose_row_converter(int bit_count, uint32_t red_mask, uint32_t green_mask,
                                  uint32_t blue_mask)
{
    struct Row {
        int bits;
        uint32_t red, green, blue;
        RowConverter converter;
    };
    static const Row rows[] = {
        {32, 0xFF0000, 0xFF00, 0xFF, copy_row_32},
        {32, 0xFF, 0xFF00, 0xFF0000, convert_row_32_swapped},
        {24, 0xFF0000, 0xFF00, 0xFF, convert_row_24},
        {24, 0xFF, 0xFF00, 0xFF0000, convert_row_24_swapped},
        {16, 0xF800, 0x7E0, 0x1F, convert_row_565},
        {16, 0x1F, 0x7E0, 0xF800, convert_row_565_swapped},
    };
    // All four values must match exactly, so 16 bits with a red mask of 0x7C00 yields nullptr;
    // test the result before calling it.
    for (const Row& row : rows) {
        if (row.bits == bit_count && row.red == red_mask && row.green == green_mask &&
            row.blue == blue_mask)
            return row.converter;
    }
    return nullptr;
}
