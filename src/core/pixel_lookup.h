// Colour-table look-ups over whole frames: each 8-bit index becomes its
// 32-bit colour. The plain routines are the reference; the vector ones give
// the same pixels and are used when the processor has the instructions.
#pragma once

#include <cstdint>

// out[i] = table[in[i]] for i < count.
void lookup_pixels_plain(const uint8_t* in, uint32_t* out, int count, const uint32_t* table);
// Each of `rows` rows of `width` indices becomes two rows of 2 x width
// pixels, each pixel twice: out row 2r and 2r + 1, pixel 2x and 2x + 1.
void lookup_pixels_doubled_plain(const uint8_t* in, int width, int rows, uint32_t* out,
                                 const uint32_t* table);

// The same with AVX-512 byte permutes (VBMI): the table is split into four
// byte planes and 64 indices are looked up per step. Only call these when
// pixel_lookup_vector_available() is true.
bool pixel_lookup_vector_available();
void lookup_pixels_vector(const uint8_t* in, uint32_t* out, int count, const uint32_t* table);
void lookup_pixels_doubled_vector(const uint8_t* in, int width, int rows, uint32_t* out,
                                  const uint32_t* table);

// The fastest of the two this processor runs.
void lookup_pixels(const uint8_t* in, uint32_t* out, int count, const uint32_t* table);
void lookup_pixels_doubled(const uint8_t* in, int width, int rows, uint32_t* out, const uint32_t* table);
