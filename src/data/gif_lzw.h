// The GIF decoder's LZW stage: the code reader over the image data's
// sub-blocks and the string table. One GifReader serves every decode; decodes
// never overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int gif_table_size = 4097;  // codes 0..4095, and one spare as stored
constexpr uint32_t gif_max_code_size = 12;

struct GifReader {
    FILE* archive = nullptr;        // positioned in the image data
    uint32_t bits_left = 0;         // bits of current_byte not yet consumed (0..8)
    uint8_t current_byte = 0;       // the data byte being consumed
    int32_t block_left = 0;         // bytes of the current sub-block not yet taken
    uint8_t block_buffer[255] = {};
    uint8_t* block_cursor = block_buffer;
    uint32_t code_size = 0;         // current code width, minimum code size + 1 .. 12
    uint32_t code_limit = 0;        // 1 << code_size: the table size at which the width grows
    uint32_t clear_code = 0;
    uint32_t end_code = 0;
    uint32_t first_free = 0;        // clear_code + 2: the first string-table code
    uint32_t next_free = 0;         // the next string-table code to assign
    uint8_t suffix[gif_table_size] = {};    // last byte of each table string
    uint16_t prefix[gif_table_size] = {};   // code of each string without its last byte
    uint8_t stack[gif_table_size] = {};     // one string, last byte first
    long long data_left = 0;        // bytes of the archive's data area after the position
    bool data_ended = false;        // a byte was wanted past the image data
};

extern GifReader gif_reader;

// Next code of code_size bits, least significant bit first. Past the end of
// the image data it reads zero bits and sets gif_reader.data_ended.
uint32_t read_gif_code();

// Empties the bit reader and starts reading sub-blocks from `archive`, of
// which `data_left` bytes may be read.
void start_gif_data(FILE* archive, long long data_left);

enum class GifDecodeResult {
    complete,     // end code met, or every pixel written
    data_ended,   // the image data ended before the end code
    damaged,      // a string longer than any the table can hold (a loop)
};

// Decodes the LZW image data (at most data_left bytes) with minimum code size `min_code_size`
// (2..9) into `pixels`; stops at the end code, or once pixel_count pixels
// are written (nothing more could be stored). Pixels not reached keep
// their values.
GifDecodeResult decode_gif_pixels(FILE* archive, long long data_left, uint32_t min_code_size, uint8_t* pixels,
                                  size_t pixel_count);
