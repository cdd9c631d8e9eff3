// 8-bit PCX pictures: the 128-byte header, each row run-length encoded on
// its own, then 12 and the 256-colour palette.
#include "writers/pcx_writer.h"

#include <cassert>
#include <cstddef>

namespace {

void put_16(std::vector<uint8_t>& out, size_t at, int value)
{
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<uint8_t> pcx_header(int width, int height)
{
    std::vector<uint8_t> header(128, 0);
    header[0] = 10;  // manufacturer
    header[1] = 5;   // version: 256-colour palette at the end
    header[2] = 1;   // run-length encoding
    header[3] = 8;   // bits per pixel per plane
    put_16(header, 4, 0);           // xmin
    put_16(header, 6, 0);           // ymin
    put_16(header, 8, width - 1);   // xmax
    put_16(header, 10, height - 1); // ymax
    put_16(header, 12, 72);         // horizontal resolution
    put_16(header, 14, 72);         // vertical resolution
    header[65] = 1;                 // planes
    put_16(header, 66, width);      // bytes per line: rows unpadded
    put_16(header, 68, 1);          // palette info: colour
    return header;
}

// Runs of up to 63 equal bytes as a count byte (192 + n) and the value;
// a single byte below 192 as itself. Values of 192 and above are always
// written as runs, even of one, so that no reader takes them for counts.
void encode_row(const uint8_t* row, int width, std::vector<uint8_t>& out)
{
    int x = 0;
    while (x < width) {
        uint8_t value = row[x];
        int run = 1;
        while (x + run < width && run < 63 && row[x + run] == value)
            ++run;
        if (run > 1 || value >= 192) {
            out.push_back(static_cast<uint8_t>(192 + run));
            out.push_back(value);
        } else {
            out.push_back(value);
        }
        x += run;
    }
}

}  // namespace

std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels, const uint8_t* palette_rgb)
{
    assert(width >= 1 && width <= 65535 && height >= 1 && height <= 65535);
    std::vector<uint8_t> out = pcx_header(width, height);
    for (int y = 0; y < height; ++y)
        encode_row(pixels + static_cast<size_t>(y) * width, width, out);
    out.push_back(12);
    out.insert(out.end(), palette_rgb, palette_rgb + 768);
    return out;
}
