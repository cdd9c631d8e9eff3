#include "core/row_convert.h"

#include <cstring>

// The converters work through a small local buffer of whole words so that
// the compiler can vectorise the arithmetic; the back buffer's rows need not
// be aligned, so each chunk goes out with memcpy. Every pixel comes out as
// the table says, so the result equals a pixel-by-pixel conversion.

namespace {

constexpr int chunk = 64;  // pixels per step; a multiple of 4

// 0x00RRGGBB to 0x00BBGGRR: red and blue exchange places.
inline uint32_t swap_red_blue(uint32_t p)
{
    // Masks and shifts rather than a byte swap, which plain SSE2 cannot vectorise.
    return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
}

template <bool swapped>
inline uint16_t to_565(uint32_t p)
{
    uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    // Cut to 5, 6 and 5 bits, not rounded.
    if (swapped)
        return static_cast<uint16_t>((b >> 3) << 11 | (g >> 2) << 5 | (r >> 3));
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Two pixels as one 64-bit word: the low three bytes of each closed up into
// six, stored with one 8-byte write whose last two bytes the next pair
// overwrites. Only called while such a write still ends inside the row.
inline void store_pair_24(const uint32_t* pair_source, uint8_t* destination)
{
    uint64_t pair;
    std::memcpy(&pair, pair_source, 8);
    uint64_t packed = (pair & 0xFFFFFFull) | (pair >> 8 & 0xFFFFFF000000ull);
    std::memcpy(destination, &packed, 8);
}

template <bool swapped>
void convert_24(const uint32_t* source, uint8_t* destination, int count)
{
    uint32_t swapped_chunk[chunk];
    int done = 0;
    // Whole chunks, leaving at least one pixel after each so that the last
    // 8-byte write of a chunk stays inside the row.
    for (; done + chunk < count; done += chunk) {
        const uint32_t* from = source + done;
        if (swapped) {
            for (int i = 0; i < chunk; ++i)
                swapped_chunk[i] = swap_red_blue(source[done + i]);
            from = swapped_chunk;
        }
        for (int i = 0; i < chunk; i += 2)
            store_pair_24(from + i, destination + 3 * (done + i));
    }
    for (; done + 3 <= count; done += 2) {
        uint32_t pair[2] = {source[done], source[done + 1]};
        if (swapped) {
            pair[0] = swap_red_blue(pair[0]);
            pair[1] = swap_red_blue(pair[1]);
        }
        store_pair_24(pair, destination + 3 * done);
    }
    for (; done < count; ++done) {
        uint32_t p = swapped ? swap_red_blue(source[done]) : source[done];
        destination[3 * done] = static_cast<uint8_t>(p);
        destination[3 * done + 1] = static_cast<uint8_t>(p >> 8);
        destination[3 * done + 2] = static_cast<uint8_t>(p >> 16);
    }
}

template <bool swapped>
void convert_565(const uint32_t* source, uint8_t* destination, int count)
{
    uint16_t out[chunk];
    int done = 0;
    for (; done + chunk <= count; done += chunk) {
        for (int i = 0; i < chunk; ++i)
            out[i] = to_565<swapped>(source[done + i]);
        std::memcpy(destination + 2 * done, out, sizeof out);  // little-endian: low byte first
    }
    for (; done < count; ++done) {
        uint16_t v = to_565<swapped>(source[done]);
        destination[2 * done] = static_cast<uint8_t>(v);
        destination[2 * done + 1] = static_cast<uint8_t>(v >> 8);
    }
}

}  // namespace

void copy_row_32(const uint32_t* source, uint8_t* destination, int count)
{
    if (count > 0)
        std::memcpy(destination, source, static_cast<size_t>(count) * 4);
}

void convert_row_32_swapped_plain(const uint32_t* source, uint8_t* destination, int count)
{
    // Bytes R, G, B, 0 in memory: the value B << 16 | G << 8 | R.
    uint32_t out[chunk];
    int done = 0;
    for (; done + chunk <= count; done += chunk) {
        for (int i = 0; i < chunk; ++i)
            out[i] = swap_red_blue(source[done + i]);
        std::memcpy(destination + 4 * done, out, sizeof out);
    }
    for (; done < count; ++done) {
        uint32_t v = swap_red_blue(source[done]);
        std::memcpy(destination + 4 * done, &v, 4);
    }
}

void convert_row_24_plain(const uint32_t* source, uint8_t* destination, int count)
{
    convert_24<false>(source, destination, count);
}

void convert_row_24_swapped_plain(const uint32_t* source, uint8_t* destination, int count)
{
    convert_24<true>(source, destination, count);
}

void convert_row_565_plain(const uint32_t* source, uint8_t* destination, int count)
{
    convert_565<false>(source, destination, count);
}

void convert_row_565_swapped_plain(const uint32_t* source, uint8_t* destination, int count)
{
    convert_565<true>(source, destination, count);
}

void convert_row_32_swapped(const uint32_t* source, uint8_t* destination, int count)
{
    if (row_convert_vector_available())
        convert_row_32_swapped_vector(source, destination, count);
    else
        convert_row_32_swapped_plain(source, destination, count);
}

void convert_row_24(const uint32_t* source, uint8_t* destination, int count)
{
    if (row_convert_vector_available())
        convert_row_24_vector(source, destination, count);
    else
        convert_row_24_plain(source, destination, count);
}

void convert_row_24_swapped(const uint32_t* source, uint8_t* destination, int count)
{
    if (row_convert_vector_available())
        convert_row_24_swapped_vector(source, destination, count);
    else
        convert_row_24_swapped_plain(source, destination, count);
}

void convert_row_565(const uint32_t* source, uint8_t* destination, int count)
{
    if (row_convert_vector_available())
        convert_row_565_vector(source, destination, count);
    else
        convert_row_565_plain(source, destination, count);
}

void convert_row_565_swapped(const uint32_t* source, uint8_t* destination, int count)
{
    if (row_convert_vector_available())
        convert_row_565_swapped_vector(source, destination, count);
    else
        convert_row_565_swapped_plain(source, destination, count);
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
    for (const Row& row : rows) {
        if (row.bits == bit_count && row.red == red_mask && row.green == green_mask &&
            row.blue == blue_mask)
            return row.converter;
    }
    return nullptr;
}
