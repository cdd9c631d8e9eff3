// The closing scroller's per-cell loops with AVX-512 (byte permutes from
// VBMI, gathers, masked loads for the ends of rows). Same bytes as the
// plain loops in closing_scroller.cpp, which tests compare them with.
#include <cstring>

#include "scenes/closing_scroller.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// GCC 12's AVX-512 intrinsics start from an undefined register that its
// flow analysis reports as uninitialised; every lane is overwritten.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#endif
#define VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

bool closing_vector_available()
{
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}

namespace {

// Byte selectors over 128 bytes of 3-byte entries (distance, dir x, dir y):
// for 32 entries, the distance twice per 16-bit lane, and the word
// dir x | dir y << 8.
struct EntrySelectors {
    __m512i distance_twice;
    __m512i directions;
};

VBMI_TARGET EntrySelectors entry_selectors()
{
    alignas(64) uint8_t distance_twice[64], directions[64];
    for (int k = 0; k < 32; ++k) {
        distance_twice[2 * k] = distance_twice[2 * k + 1] = static_cast<uint8_t>(3 * k);
        directions[2 * k] = static_cast<uint8_t>(3 * k + 1);
        directions[2 * k + 1] = static_cast<uint8_t>(3 * k + 2);
    }
    return {_mm512_load_si512(distance_twice), _mm512_load_si512(directions)};
}

inline __mmask64 first_bits_64(int n)
{
    return n >= 64 ? ~0ull : n <= 0 ? 0ull : (1ull << n) - 1;
}

}  // namespace

VBMI_TARGET void add_ripple_piece_vector(int32_t source_start, int32_t target_start, int32_t size,
                                         const int8_t* height)
{
    int32_t w = size & 255;
    int32_t h = size >> 8;
    const EntrySelectors selectors = entry_selectors();
    const __m512i height_low = _mm512_loadu_si512(height);
    const __m512i height_high = _mm512_loadu_si512(height + 64);
    const __m512i low_bytes = _mm512_set1_epi16(0x00FF);
    const __m512i high_bytes = _mm512_set1_epi16(static_cast<short>(0xFF00));
    const DistanceEntry* entries = closing_state.distance_table;
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* source = reinterpret_cast<const uint8_t*>(entries + source_start + i * field_width);
        uint16_t* target = closing_state.displacement_field + target_start + i * field_width;
        for (int32_t j = 0; j < w; j += 32) {
            int n = w - j < 32 ? w - j : 32;
            // 3n bytes of entries, never a byte past the piece's row.
            __m512i first = _mm512_maskz_loadu_epi8(first_bits_64(3 * n), source + 3 * j);
            __m512i second = _mm512_maskz_loadu_epi8(first_bits_64(3 * n - 64), source + 3 * j + 64);
            __m512i distances = _mm512_permutex2var_epi8(first, selectors.distance_twice, second);
            __m512i directions = _mm512_permutex2var_epi8(first, selectors.directions, second);
            // p - 6 in both bytes of each lane (distances are 0..120).
            __m512i p = _mm512_permutex2var_epi8(height_low, distances, height_high);
            // Byte products, kept to their low 8 bits: dir x x p in the low
            // byte, dir y x p in the high byte; the word as a whole is then
            // added with a 16-bit addition, carries included.
            __m512i x_part = _mm512_and_si512(_mm512_mullo_epi16(directions, p), low_bytes);
            __m512i y_part = _mm512_mullo_epi16(_mm512_srli_epi16(directions, 8), _mm512_and_si512(p, high_bytes));
            __m512i word = _mm512_or_si512(x_part, y_part);
            __mmask32 lanes = static_cast<__mmask32>(first_bits_64(n));
            __m512i field = _mm512_maskz_loadu_epi16(lanes, target + j);
            _mm512_mask_storeu_epi16(target + j, lanes, _mm512_add_epi16(field, word));
        }
    }
}

VBMI_TARGET void render_closing_frame_vector(uint8_t* frame, int16_t x_offset, int16_t y_offset)
{
    // Gathers read four bytes at a time: padded copies of the picture and the
    // shade table, and the light level per cell of distance_table (32 minus
    // distance / 4), so that no read leaves its buffer.
    constexpr int pad = 64;
    alignas(64) static uint8_t picture[closing_picture_bytes + pad];
    alignas(64) static uint8_t shades[33 * 256 + pad];
    alignas(64) static uint8_t levels[field_height * field_width + pad];
    std::memcpy(picture, closing_state.closing_work, closing_picture_bytes);
    std::memcpy(shades, closing_state.shade_table, sizeof closing_state.shade_table);
    const EntrySelectors selectors = entry_selectors();
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(closing_state.distance_table);
    for (int32_t cell = 0; cell < field_height * field_width; cell += 64) {
        // 64 entries are 192 bytes: the distances of each 32 in two permutes.
        for (int half = 0; half < 2; ++half) {
            const uint8_t* at = entries + 3 * (cell + 32 * half);
            __m512i first = _mm512_loadu_si512(at);
            __m512i second = _mm512_maskz_loadu_epi8(first_bits_64(32), at + 64);
            __m512i distances = _mm512_permutex2var_epi8(first, selectors.distance_twice, second);
            // One distance per 16-bit lane: 32 - (distance >> 2).
            __m512i level = _mm512_sub_epi16(_mm512_set1_epi16(32),
                                             _mm512_srli_epi16(_mm512_and_si512(distances, _mm512_set1_epi16(0xFF)), 2));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(levels + cell + 32 * half), _mm512_cvtepi16_epi8(level));
        }
    }
    const uint8_t outside_level = static_cast<uint8_t>(32 - (closing_state.distance_table[0].distance >> 2));

    const __m512i lane = _mm512_set_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i byte_mask = _mm512_set1_epi32(0xFF);
    for (int32_t y = 0; y < field_height; ++y) {
        const uint16_t* field_row = closing_state.displacement_field + y * field_width;
        uint8_t* out = frame + y * 320 + 32;
        for (int32_t x0 = 0; x0 < field_width; x0 += 16) {
            __m512i d = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(field_row + x0)));
            __m512i dx = _mm512_srai_epi32(_mm512_slli_epi32(d, 24), 24);
            __m512i dy = _mm512_srai_epi32(_mm512_slli_epi32(d, 16), 24);
            __m512i x = _mm512_add_epi32(_mm512_set1_epi32(x0), lane);
            // Sample: (y x 256 + x - ((dy >> 4) x 256 + ((dx >> 4) & 255))) & 0xFFFF.
            __m512i shift = _mm512_add_epi32(_mm512_slli_epi32(_mm512_srai_epi32(dy, 4), 8),
                                             _mm512_and_si512(_mm512_srai_epi32(dx, 4), byte_mask));
            __m512i s = _mm512_and_si512(_mm512_sub_epi32(_mm512_add_epi32(_mm512_set1_epi32(y * 256), x), shift),
                                         _mm512_set1_epi32(0xFFFF));
            __m512i colour = _mm512_and_si512(_mm512_i32gather_epi32(s, picture, 1), byte_mask);
            // Light position as 16-bit values, sign-extended.
            __m512i xi = _mm512_add_epi32(_mm512_add_epi32(dx, x), _mm512_set1_epi32(x_offset));
            __m512i yi = _mm512_add_epi32(_mm512_add_epi32(dy, _mm512_set1_epi32(y)), _mm512_set1_epi32(y_offset));
            xi = _mm512_srai_epi32(_mm512_slli_epi32(xi, 16), 16);
            yi = _mm512_srai_epi32(_mm512_slli_epi32(yi, 16), 16);
            __mmask16 inside = _mm512_cmple_epu32_mask(xi, _mm512_set1_epi32(255)) &
                               _mm512_cmple_epu32_mask(yi, _mm512_set1_epi32(199));
            __m512i light_cell = _mm512_add_epi32(_mm512_slli_epi32(yi, 8), xi);
            __m512i level = _mm512_mask_i32gather_epi32(_mm512_set1_epi32(outside_level), inside, light_cell, levels, 1);
            level = _mm512_and_si512(level, byte_mask);
            __m512i shade = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_slli_epi32(level, 8), colour), shades, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x0), _mm512_cvtepi32_epi8(shade));
        }
    }
}

#else

bool closing_vector_available()
{
    return false;
}

void add_ripple_piece_vector(int32_t source_start, int32_t target_start, int32_t size, const int8_t* height)
{
    add_ripple_piece_plain(source_start, target_start, size, height);
}

void render_closing_frame_vector(uint8_t* frame, int16_t x_offset, int16_t y_offset)
{
    render_closing_frame_plain(frame, x_offset, y_offset);
}

#endif
