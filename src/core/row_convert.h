// Row converters: 0x00RRGGBB pixels into the back buffer's pixel format.
// Components are cut, not rounded; destination pixels are packed.
#pragma once

#include <cstdint>

using RowConverter = void (*)(const uint32_t* source, uint8_t* destination, int count);

void copy_row_32(const uint32_t* source, uint8_t* destination, int count);
void convert_row_32_swapped(const uint32_t* source, uint8_t* destination, int count);
void convert_row_24(const uint32_t* source, uint8_t* destination, int count);
void convert_row_24_swapped(const uint32_t* source, uint8_t* destination, int count);
void convert_row_565(const uint32_t* source, uint8_t* destination, int count);
void convert_row_565_swapped(const uint32_t* source, uint8_t* destination, int count);

// Each converter above takes the vector form below when the processor has
// AVX2, the plain form otherwise; both give the same bytes, and the plain
// form is the reference the tests hold the vector one to.
bool row_convert_vector_available();
void convert_row_32_swapped_plain(const uint32_t* source, uint8_t* destination, int count);
void convert_row_24_plain(const uint32_t* source, uint8_t* destination, int count);
void convert_row_24_swapped_plain(const uint32_t* source, uint8_t* destination, int count);
void convert_row_565_plain(const uint32_t* source, uint8_t* destination, int count);
void convert_row_565_swapped_plain(const uint32_t* source, uint8_t* destination, int count);
void convert_row_32_swapped_vector(const uint32_t* source, uint8_t* destination, int count);
void convert_row_24_vector(const uint32_t* source, uint8_t* destination, int count);
void convert_row_24_swapped_vector(const uint32_t* source, uint8_t* destination, int count);
void convert_row_565_vector(const uint32_t* source, uint8_t* destination, int count);
void convert_row_565_swapped_vector(const uint32_t* source, uint8_t* destination, int count);

// The converter for a bit count and masks, or none when the format is not
// one of the six above.
RowConverter choose_row_converter(int bit_count, uint32_t red_mask, uint32_t green_mask,
                                  uint32_t blue_mask);
