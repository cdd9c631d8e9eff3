// The row converters with AVX2: byte shuffles (pshufb) for the 24-bit and
// swapped packings, shifts and masks then a 32-to-16-bit pack for 565. Each
// finishes the end of a row with the plain converter, so every width gives
// the same bytes as the plain one.
#include "core/row_convert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define AVX2_TARGET __attribute__((target("avx2")))

bool row_convert_vector_available()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

namespace {

AVX2_TARGET inline __m256i load_8(const uint32_t* source)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
}

AVX2_TARGET inline void store_32_bytes(uint8_t* destination, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), v);
}

// Eight pixels to 24 bytes at the bottom of the register: each 128-bit lane
// closes its four pixels up into 12 bytes, then the two lanes' dwords are
// moved together. The top 8 bytes are left over.
template <bool swapped>
AVX2_TARGET inline __m256i pack_8_to_24(__m256i pixels)
{
    const __m256i close_up =
        swapped ? _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                   2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                : _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                   0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, close_up), together);
}

template <bool swapped>
AVX2_TARGET void convert_24_vector(const uint32_t* source, uint8_t* destination, int count)
{
    int done = 0;
    // Each step writes 32 bytes of which the next step overwrites the last 8:
    // only while those 32 bytes end inside the row.
    for (; 3 * done + 32 <= 3 * count; done += 8)
        store_32_bytes(destination + 3 * done, pack_8_to_24<swapped>(load_8(source + done)));
    if (swapped)
        convert_row_24_swapped_plain(source + done, destination + 3 * done, count - done);
    else
        convert_row_24_plain(source + done, destination + 3 * done, count - done);
}

// 565 of eight pixels in 32-bit lanes: (R >> 3) << 11 | (G >> 2) << 5 | B >> 3,
// or red and blue exchanged.
template <bool swapped>
AVX2_TARGET inline __m256i to_565_32(__m256i p)
{
    __m256i green = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(0x07E0));
    if (swapped) {
        __m256i blue = _mm256_and_si256(_mm256_slli_epi32(p, 8), _mm256_set1_epi32(0xF800));
        __m256i red = _mm256_and_si256(_mm256_srli_epi32(p, 19), _mm256_set1_epi32(0x001F));
        return _mm256_or_si256(_mm256_or_si256(blue, green), red);
    }
    __m256i red = _mm256_and_si256(_mm256_srli_epi32(p, 8), _mm256_set1_epi32(0xF800));
    __m256i blue = _mm256_and_si256(_mm256_srli_epi32(p, 3), _mm256_set1_epi32(0x001F));
    return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

template <bool swapped>
AVX2_TARGET void convert_565_vector(const uint32_t* source, uint8_t* destination, int count)
{
    int done = 0;
    for (; done + 16 <= count; done += 16) {
        __m256i first = to_565_32<swapped>(load_8(source + done));
        __m256i second = to_565_32<swapped>(load_8(source + done + 8));
        // The pack works per 128-bit lane; the 64-bit permute puts the four
        // groups back in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
        store_32_bytes(destination + 2 * done, packed);
    }
    if (swapped)
        convert_row_565_swapped_plain(source + done, destination + 2 * done, count - done);
    else
        convert_row_565_plain(source + done, destination + 2 * done, count - done);
}

}  // namespace

AVX2_TARGET void convert_row_32_swapped_vector(const uint32_t* source, uint8_t* destination, int count)
{
    // Bytes R, G, B, 0: the fourth byte is cleared, as in the plain form.
    const __m256i exchange = _mm256_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1,  //
                                              2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    int done = 0;
    for (; done + 8 <= count; done += 8)
        store_32_bytes(destination + 4 * done, _mm256_shuffle_epi8(load_8(source + done), exchange));
    convert_row_32_swapped_plain(source + done, destination + 4 * done, count - done);
}

void convert_row_24_vector(const uint32_t* source, uint8_t* destination, int count)
{
    convert_24_vector<false>(source, destination, count);
}

void convert_row_24_swapped_vector(const uint32_t* source, uint8_t* destination, int count)
{
    convert_24_vector<true>(source, destination, count);
}

void convert_row_565_vector(const uint32_t* source, uint8_t* destination, int count)
{
    convert_565_vector<false>(source, destination, count);
}

void convert_row_565_swapped_vector(const uint32_t* source, uint8_t* destination, int count)
{
    convert_565_vector<true>(source, destination, count);
}

#else

bool row_convert_vector_available()
{
    return false;
}

void convert_row_32_swapped_vector(const uint32_t* s, uint8_t* d, int n) { convert_row_32_swapped_plain(s, d, n); }
void convert_row_24_vector(const uint32_t* s, uint8_t* d, int n) { convert_row_24_plain(s, d, n); }
void convert_row_24_swapped_vector(const uint32_t* s, uint8_t* d, int n) { convert_row_24_swapped_plain(s, d, n); }
void convert_row_565_vector(const uint32_t* s, uint8_t* d, int n) { convert_row_565_plain(s, d, n); }
void convert_row_565_swapped_vector(const uint32_t* s, uint8_t* d, int n) { convert_row_565_swapped_plain(s, d, n); }

#endif
