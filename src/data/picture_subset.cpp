// Checks of GIF and PCX files against the subset the show's decoders read.
#include "data/picture_subset.h"

#include <cstring>

// picture_subset_clause appends this text after "); ", so it is the tail of a sentence and carries
// no full stop.
const char picture_subset_remedy[] =
    "brovanel-pack makes pictures the show reads from PNG or JPEG files, and brovanel-dat create takes "
    "GIFs written in that subset, such as those brovanel-dat extract gives";

namespace {

// The low byte comes first: 0x40 0x01 gives 0x0140, that is 320. The caller must have checked that
// at + 1 lies within the buffer.
int little_endian_16(const uint8_t* bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8;
}

bool is_gif(const uint8_t* bytes, size_t size)
{
    return size >= 3 && std::memcmp(bytes, "GIF", 3) == 0;
}

// Manufacturer 10 and run-length encoding; the version is for the decoder
// to judge.
bool is_pcx(const uint8_t* bytes, size_t size)
{
    return size >= 3 && bytes[0] == 10 && bytes[2] == 1;
}

// Walks the header as a decoder of the subset would, and stops where the place of the image
// descriptor can no longer be known.
void gif_departures(const uint8_t* bytes, size_t size, std::vector<std::string>* out)
{
    // Signature, version and screen descriptor take 13 bytes; a shorter buffer yields no
    // departures.
    if (size < 13)
        return;
    uint8_t packed = bytes[10];
    // The low three bits give the table's size: 0 means 2 entries, 7 means 256.
    size_t table = static_cast<size_t>(2 << (packed & 7));
    if (!(packed & 0x80))
        out->push_back("the screen descriptor has no global colour table, yet the decoder reads a table of " +
                       std::to_string(table) + " entries");
    // Three bytes an entry: 256 entries put the image at 781, and its packed byte at 790 is the
    // last that picture_subset_head_bytes covers.
    size_t image = 13 + 3 * table;
    if (image >= size)
        return;
    if (bytes[image] == 0x21) {
        out->push_back("an extension block comes before the image; the decoder expects the image right after the "
                       "colour table");
        return;
    }
    if (bytes[image] != 0x2C) {
        out->push_back("no image descriptor right after the colour table");
        return;
    }
    if (image + 9 < size) {
        uint8_t image_packed = bytes[image + 9];
        if (image_packed & 0x80)
            out->push_back("the image has a local colour table, which the decoder does not read");
        if (image_packed & 0x40)
            out->push_back("the image is interlaced; its rows come out in stored order");
    }
}

void pcx_departures(const uint8_t* bytes, size_t size, std::vector<std::string>* out)
{
    if (size < 128)
        return;
    if (bytes[1] != 5)
        out->push_back("PCX version " + std::to_string(bytes[1]) + ", the decoder reads version 5 only");
    // The header holds the first and last column, both inclusive: 0 and 319 give 320. The mask
    // keeps the result in 16 bits, so 0 and 65535 give 0.
    int width = (little_endian_16(bytes, 8) - little_endian_16(bytes, 4) + 1) & 0xFFFF;
    int bits = bytes[3];
    int planes = bytes[65];
    int bytes_per_line = little_endian_16(bytes, 66);
    // Row length is compared only for one plane of 8 bits, where a byte is a pixel; otherwise the
    // two numbers would differ for an unrelated reason.
    if (bits != 8 || planes != 1)
        out->push_back(std::to_string(planes) + " plane(s) of " + std::to_string(bits) +
                       " bits; the decoder reads one plane of 8 bits");
    else if (bytes_per_line != width)
        out->push_back("rows are stored as " + std::to_string(bytes_per_line) + " bytes for a width of " +
                       std::to_string(width) + "; the decoder reads unpadded rows, so they come out shifted");
}

}  // namespace

std::vector<std::string> picture_subset_departures(const uint8_t* bytes, size_t size)
{
    std::vector<std::string> out;
    if (is_gif(bytes, size))
        gif_departures(bytes, size, &out);
    else if (is_pcx(bytes, size))
        pcx_departures(bytes, size, &out);
    return out;
}

std::string picture_subset_clause(const uint8_t* bytes, size_t size)
{
    std::vector<std::string> departures = picture_subset_departures(bytes, size);
    if (departures.empty())
        return "";
    // Departures come only from a GIF or a PCX, so whatever is not a GIF here is a PCX.
    std::string text = std::string("the file leaves the ") + (is_gif(bytes, size) ? "GIF" : "PCX") +
                       " subset the show reads (";
    for (size_t i = 0; i < departures.size(); ++i)
        text += (i > 0 ? "; " : "") + departures[i];
    return text + "); " + picture_subset_remedy;
}
