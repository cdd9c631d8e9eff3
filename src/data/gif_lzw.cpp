// LZW decoding of a GIF's image data into colour indices.
#include "data/gif_lzw.h"

#include <cassert>
#include <cstring>

GifReader gif_reader;

namespace {

// Reads the next sub-block. A zero length (the block terminator) or the end
// of the archive's data ends the image data: a well-formed stream has its
// end code before that. Past the end the reader hands out zero bytes.
void refill_gif_block(GifReader& r)
{
    r.block_cursor = r.block_buffer;
    if (!r.data_ended && r.data_left > 0) {
        int length = std::fgetc(r.archive);
        r.data_left -= 1;
        if (length > 0 && length <= r.data_left) {
            size_t got = std::fread(r.block_buffer, 1, static_cast<size_t>(length), r.archive);
            r.data_left -= static_cast<long long>(got);
            if (got == static_cast<size_t>(length)) {
                r.block_left = length;
                return;
            }
        }
    }
    r.data_ended = true;
    r.block_buffer[0] = 0;
    r.block_left = 1;
}

inline uint8_t take_gif_byte(GifReader& r)
{
    if (r.block_left <= 0)
        refill_gif_block(r);
    --r.block_left;
    return *r.block_cursor++;
}

}  // namespace

void start_gif_data(FILE* archive, long long data_left)
{
    GifReader& r = gif_reader;
    r.archive = archive;
    r.data_left = data_left;
    r.bits_left = 0;
    r.block_left = 0;
    r.block_cursor = r.block_buffer;
    r.data_ended = false;
}

uint32_t read_gif_code()
{
    GifReader& r = gif_reader;
    if (r.bits_left == 0) {
        r.current_byte = take_gif_byte(r);
        r.bits_left = 8;
    }
    // The unread high bits of the current byte come first; further bytes
    // add above them. A 12-bit code can draw on three bytes, so the sum
    // stays below 24 bits.
    uint32_t code = static_cast<uint32_t>(r.current_byte) >> (8 - r.bits_left);
    while (r.code_size > r.bits_left) {
        r.current_byte = take_gif_byte(r);
        code |= static_cast<uint32_t>(r.current_byte) << r.bits_left;
        r.bits_left += 8;
    }
    r.bits_left -= r.code_size;
    return code & ((1u << r.code_size) - 1);
}

GifDecodeResult decode_gif_pixels(FILE* archive, long long data_left, uint32_t min_code_size, uint8_t* pixels,
                                  size_t pixel_count)
{
    assert(min_code_size >= 2 && min_code_size <= 9);
    GifReader& r = gif_reader;
    std::memset(r.suffix, 0, sizeof r.suffix);
    std::memset(r.prefix, 0, sizeof r.prefix);
    std::memset(r.stack, 0, sizeof r.stack);
    r.clear_code = 1u << min_code_size;
    r.end_code = r.clear_code + 1;
    r.first_free = r.next_free = r.clear_code + 2;
    r.code_size = min_code_size + 1;
    r.code_limit = 1u << r.code_size;
    start_gif_data(archive, data_left);

    uint32_t prev = 0;
    uint32_t first = 0;
    size_t written = 0;
    if (pixel_count == 0)
        return GifDecodeResult::complete;

    uint32_t code = read_gif_code();
    if (r.data_ended)
        return GifDecodeResult::data_ended;
    while (code != r.end_code) {
        if (code == r.clear_code) {
            r.code_size = min_code_size + 1;
            r.next_free = r.first_free;
            r.code_limit = 1u << r.code_size;
            do {
                code = read_gif_code();
                if (r.data_ended)
                    return GifDecodeResult::data_ended;
            } while (code == r.clear_code);
            if (code == r.end_code)
                break;
            // Intended: a code after a clear that is not yet in the table
            // decodes as 0.
            if (code >= r.next_free)
                code = 0;
            pixels[written++] = static_cast<uint8_t>(code);
            prev = first = code;
        } else {
            uint32_t depth = 0;
            uint32_t k = code;
            if (code >= r.next_free) {
                // Not yet in the table: the previous string plus its own
                // first byte (pushed first, as it comes out last).
                r.stack[depth++] = static_cast<uint8_t>(first);
                k = prev;
            }
            // A well-formed string is at most 4092 bytes long; a longer one
            // comes from prefixes that loop, in damaged data.
            while (k >= r.first_free) {
                if (depth >= gif_table_size - 1)
                    return GifDecodeResult::damaged;
                r.stack[depth++] = r.suffix[k];
                k = r.prefix[k];
            }
            r.stack[depth++] = static_cast<uint8_t>(k);  // the root: low 8 bits
            if (r.next_free < r.code_limit) {
                r.suffix[r.next_free] = static_cast<uint8_t>(k);
                r.prefix[r.next_free] = static_cast<uint16_t>(prev);
                ++r.next_free;
                first = k;
                prev = code;
                if (r.next_free >= r.code_limit && r.code_size < gif_max_code_size) {
                    r.code_limit <<= 1;
                    ++r.code_size;
                }
            }
            // Intended: with the table full (4096 codes) nothing is added and
            // prev and first keep their values until the next clear code.

            // Pop into the pixels in string order; a string that would run
            // past the picture is cut there.
            size_t room = pixel_count - written;
            size_t count = depth < room ? depth : room;
            uint8_t* out = pixels + written;
            for (size_t i = 0; i < count; ++i)
                out[i] = r.stack[depth - 1 - i];
            written += count;
        }
        if (written >= pixel_count)
            return GifDecodeResult::complete;
        code = read_gif_code();
        if (r.data_ended)
            return GifDecodeResult::data_ended;
    }
    return GifDecodeResult::complete;
}
