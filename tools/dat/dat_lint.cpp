// Checks of GIF and PCX files against the subset the show's decoders read:
// GIF with the colour table right after the screen descriptor and the image
// right after that; PCX with one plane of 8-bit indices in unpadded rows.
#include "dat_lint.h"

#include <cstring>

namespace {

// Sorts a file by its first bytes and, for GIF and PCX, reads a few header fields to tell where it
// departs from what the decoder expects. subset_warnings asks kind_of_bytes for the kind and hands
// the bytes to the matching helper, which appends its sentences to one list. The helpers read at
// fixed offsets, so they check the size first and stay silent about fields a short file does not
// reach. little_endian_16 checks no bounds itself and relies on that.
int little_endian_16(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

void gif_warnings(const std::vector<uint8_t>& bytes, std::vector<std::string>* out)
{
    if (bytes.size() < 13)
        return;
    uint8_t packed = bytes[10];
    // The low three bits give the table size: 0 means 2 << 0 = 2 entries, 7 means 2 << 7 = 256.
    size_t table = static_cast<size_t>(2 << (packed & 7));
    if (!(packed & 0x80))
        out->push_back("the screen descriptor has no global colour table, yet the decoder reads a table of " +
                       std::to_string(table) + " entries");
    // The image is looked for after the 13 header bytes and three bytes per colour, so 256 entries
    // put it at 781. The table is counted even when its flag is clear, because the decoder reads
    // one regardless.
    size_t image = 13 + 3 * table;
    if (image >= bytes.size())
        return;
    if (bytes[image] == 0x21) {
        out->push_back("an extension block comes before the image; the decoder expects the image right after the "
                       "colour table (write GIFs without extensions)");
        return;
    }
    if (bytes[image] != 0x2C) {
        out->push_back("no image descriptor right after the colour table");
        return;
    }
    // The flags are the last byte of the ten-byte image descriptor, hence the separate size check.
    if (image + 9 < bytes.size()) {
        uint8_t image_packed = bytes[image + 9];
        if (image_packed & 0x80)
            out->push_back("the image has a local colour table, which the decoder does not read");
        if (image_packed & 0x40)
            out->push_back("the image is interlaced; its rows come out in stored order");
    }
}

void pcx_warnings(const std::vector<uint8_t>& bytes, std::vector<std::string>* out)
{
    if (bytes.size() < 128)
        return;
    if (bytes[1] != 5)
        out->push_back("PCX version " + std::to_string(bytes[1]) + ", the decoder reads version 5 only");
    // Both edges are inclusive: 0 to 319 gives 320. The mask keeps the width to 16 bits, so 0 to
    // 65535 wraps to 0.
    int width = (little_endian_16(bytes, 8) - little_endian_16(bytes, 4) + 1) & 0xFFFF;
    int bits = bytes[3];
    int planes = bytes[65];
    int bytes_per_line = little_endian_16(bytes, 66);
    if (bits != 8 || planes != 1)
        out->push_back(std::to_string(planes) + " plane(s) of " + std::to_string(bits) +
                       " bits; the decoder reads one plane of 8 bits");
    else if (bytes_per_line != width)
        out->push_back("rows are stored as " + std::to_string(bytes_per_line) + " bytes for a width of " +
                       std::to_string(width) + "; the decoder reads unpadded rows, so they come out shifted");
}

}  // namespace

EntryKind kind_of_bytes(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() < 3)
        return EntryKind::other;
    if (std::memcmp(bytes.data(), "GIF", 3) == 0)
        return EntryKind::gif;
    if (std::memcmp(bytes.data(), "Y3D", 3) == 0)
        return EntryKind::y3d;
    // Manufacturer 10 and run-length encoding; the version is for the
    // decoder to judge.
    if (bytes[0] == 10 && bytes[2] == 1)
        return EntryKind::pcx;
    return EntryKind::other;
}

std::vector<std::string> subset_warnings(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> out;
    switch (kind_of_bytes(bytes)) {
    case EntryKind::gif:
        gif_warnings(bytes, &out);
        break;
    case EntryKind::pcx:
        pcx_warnings(bytes, &out);
        break;
    case EntryKind::y3d:
    case EntryKind::other:
        break;
    }
    return out;
}
