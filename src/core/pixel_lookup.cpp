/*
 * Turns 8-bit indices into 32-bit colours through a 256-entry table, either one to one or with
 * each pixel doubled in both directions. The general entry points pass the work to the vector
 * routines when the processor supports them and to the plain ones otherwise. The vector path
 * splits the table into byte planes once per call, looks up 64 indices per step in each plane, and
 * weaves the four resulting bytes back into pixels. Pixels left over after the last full step are
 * looked up one by one.
 */
#include "core/pixel_lookup.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BROVANEL_X86 1
// GCC 12's AVX-512 permute intrinsics start from an undefined register that
// its flow analysis reports as uninitialised; the permutes overwrite it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#endif

void lookup_pixels_plain(const uint8_t* in, uint32_t* out, int count, const uint32_t* table)
{
    for (int i = 0; i < count; ++i)
        out[i] = table[in[i]];
}

void lookup_pixels_doubled_plain(const uint8_t* in, int width, int rows, uint32_t* out,
                                 const uint32_t* table)
{
    for (int r = 0; r < rows; ++r) {
        const uint8_t* source = in + static_cast<std::ptrdiff_t>(r) * width;
        // Each source row fills two output rows of 2 x width pixels, so row r starts 4 x r x width
        // pixels in: at width 320, row 1 starts at 1280.
        uint32_t* top = out + static_cast<std::ptrdiff_t>(r) * 4 * width;
        uint32_t* bottom = top + 2 * width;
        for (int x = 0; x < width; ++x) {
            // 0x00112233 becomes 0x0011223300112233; both halves are equal, so the machine's byte
            // order does not matter to the 8-byte copies.
            uint64_t pair = table[source[x]] * 0x100000001ull;  // the pixel twice
            std::memcpy(top + 2 * x, &pair, 8);
            std::memcpy(bottom + 2 * x, &pair, 8);
        }
    }
}

#ifdef BROVANEL_X86

namespace {

// Lets just the marked functions use these instructions, so that the rest of the file can run on a
// processor without them.
#define VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// The table as four byte planes (blue, green, red, top byte), each plane
// four 64-byte registers of 64 entries.
struct Planes {
    __m512i plane[4][4];
    __m512i order;  // see look_up_64
};

VBMI_TARGET void load_planes(const uint32_t* table, Planes* planes)
{
    // Aligned because _mm512_load_si512 needs an address that is a multiple of 64.
    alignas(64) uint8_t bytes[4][256];
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 4; ++c)
            bytes[c][i] = static_cast<uint8_t>(table[i] >> (8 * c));
    }
    for (int c = 0; c < 4; ++c) {
        for (int q = 0; q < 4; ++q)
            planes->plane[c][q] = _mm512_load_si512(bytes[c] + 64 * q);
    }
    // The byte unpacks below interleave within 128-bit lanes: output
    // register j, lane i, pixel m comes from index 16 i + 4 j + m. Reordering
    // the indices first (a 4x4 transpose of groups of four) puts pixel
    // 16 j + 4 i + m there, so the four registers come out in order.
    alignas(64) uint8_t order[64];
    // With i 0, j 1 and m 0, order[4] is 16: source index 16 moves to position 4, which the
    // unpacks deliver as the first pixel of out[1].
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int m = 0; m < 4; ++m)
                order[16 * i + 4 * j + m] = static_cast<uint8_t>(16 * j + 4 * i + m);
        }
    }
    planes->order = _mm512_load_si512(order);
}

// 64 indices to 64 pixels, in order, in out[0..3] (16 pixels each).
VBMI_TARGET inline void look_up_64(const Planes& planes, const uint8_t* in, __m512i out[4])
{
    __m512i index = _mm512_permutexvar_epi8(planes.order, _mm512_loadu_si512(in));
    // Bits 0..6 pick one of 128 entries from two registers; bit 7 picks the half.
    __mmask64 high = _mm512_movepi8_mask(index);
    __m512i v[4];
    for (int c = 0; c < 4; ++c) {
        // Both halves are looked up for every index, as the permute ignores bit 7. Index 200 finds
        // entry 72 of each half, and the mask then keeps the upper one, 128 + 72.
        __m512i low_half = _mm512_permutex2var_epi8(planes.plane[c][0], index, planes.plane[c][1]);
        __m512i high_half = _mm512_permutex2var_epi8(planes.plane[c][2], index, planes.plane[c][3]);
        v[c] = _mm512_mask_blend_epi8(high, low_half, high_half);
    }
    // Blue is interleaved with green and red with the top byte; interleaving those 16-bit pairs
    // then gives whole pixels, blue in the lowest byte as in the table.
    __m512i blue_green_low = _mm512_unpacklo_epi8(v[0], v[1]);
    __m512i blue_green_high = _mm512_unpackhi_epi8(v[0], v[1]);
    __m512i red_top_low = _mm512_unpacklo_epi8(v[2], v[3]);
    __m512i red_top_high = _mm512_unpackhi_epi8(v[2], v[3]);
    out[0] = _mm512_unpacklo_epi16(blue_green_low, red_top_low);
    out[1] = _mm512_unpackhi_epi16(blue_green_low, red_top_low);
    out[2] = _mm512_unpacklo_epi16(blue_green_high, red_top_high);
    out[3] = _mm512_unpackhi_epi16(blue_green_high, red_top_high);
}

}  // namespace

bool pixel_lookup_vector_available()
{
    // Tested on the first call and kept, since each dispatching look-up asks again.
    static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return available;
}

VBMI_TARGET void lookup_pixels_vector(const uint8_t* in, uint32_t* out, int count, const uint32_t* table)
{
    Planes planes;
    load_planes(table, &planes);
    int done = 0;
    // Goes on only while a full 64 indices remain, so no load or store passes the end: of 100
    // pixels, 64 are done here and 36 by the plain routine.
    for (; done + 64 <= count; done += 64) {
        __m512i pixels[4];
        look_up_64(planes, in + done, pixels);
        for (int k = 0; k < 4; ++k)
            _mm512_storeu_si512(out + done + 16 * k, pixels[k]);
    }
    lookup_pixels_plain(in + done, out + done, count - done, table);
}

VBMI_TARGET void lookup_pixels_doubled_vector(const uint8_t* in, int width, int rows, uint32_t* out,
                                              const uint32_t* table)
{
    Planes planes;
    load_planes(table, &planes);
    // _mm512_set_epi32 takes the highest lane first, so lanes 0 and 1 both receive pixel 0: this
    // one doubles pixels 0..7 of a register, the next one 8..15.
    const __m512i first_half = _mm512_set_epi32(7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0);
    const __m512i second_half = _mm512_set_epi32(15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8);
    for (int r = 0; r < rows; ++r) {
        const uint8_t* source = in + static_cast<std::ptrdiff_t>(r) * width;
        uint32_t* top = out + static_cast<std::ptrdiff_t>(r) * 4 * width;
        uint32_t* bottom = top + 2 * width;
        int done = 0;
        for (; done + 64 <= width; done += 64) {
            __m512i pixels[4];
            look_up_64(planes, source + done, pixels);
            for (int k = 0; k < 4; ++k) {
                __m512i first = _mm512_permutexvar_epi32(first_half, pixels[k]);
                __m512i second = _mm512_permutexvar_epi32(second_half, pixels[k]);
                // A pixel lands at twice its source column; adding 2 x width reaches the same
                // column in the row below.
                uint32_t* at = top + 2 * (done + 16 * k);
                _mm512_storeu_si512(at, first);
                _mm512_storeu_si512(at + 16, second);
                _mm512_storeu_si512(at + 2 * width, first);
                _mm512_storeu_si512(at + 2 * width + 16, second);
            }
        }
        // The end of each row: width 320 is five full steps and leaves nothing, width 100 leaves
        // 36 pixels.
        for (; done < width; ++done) {
            uint32_t c = table[source[done]];
            top[2 * done] = top[2 * done + 1] = c;
            bottom[2 * done] = bottom[2 * done + 1] = c;
        }
    }
}

#else

// False here, so the dispatchers below take the plain routines; the vector names still exist and
// give the same pixels if called directly.
bool pixel_lookup_vector_available()
{
    return false;
}

void lookup_pixels_vector(const uint8_t* in, uint32_t* out, int count, const uint32_t* table)
{
    lookup_pixels_plain(in, out, count, table);
}

void lookup_pixels_doubled_vector(const uint8_t* in, int width, int rows, uint32_t* out, const uint32_t* table)
{
    lookup_pixels_doubled_plain(in, width, rows, out, table);
}

#endif

void lookup_pixels(const uint8_t* in, uint32_t* out, int count, const uint32_t* table)
{
    // Chosen once per call, so the pixel loops carry no test for it.
    if (pixel_lookup_vector_available())
        lookup_pixels_vector(in, out, count, table);
    else
        lookup_pixels_plain(in, out, count, table);
}

void lookup_pixels_doubled(const uint8_t* in, int width, int rows, uint32_t* out, const uint32_t* table)
{
    if (pixel_lookup_vector_available())
        lookup_pixels_doubled_vector(in, width, rows, out, table);
    else
        lookup_pixels_doubled_plain(in, width, rows, out, table);
}
