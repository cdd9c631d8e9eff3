// Decoding picture entries for the tool.
#include "dat_picture.h"

#include "core/failure.h"
#include "data/gif.h"
#include "data/pcx.h"

#include <vector>

namespace {

// Reads the size a GIF or PCX entry declares from its head, charges it to the run's pixel budget,
// and only then decodes the entry into a DatPicture. Both decoders get the same limit from
// tool_picture_limit and hand over their pixel buffer without a copy. max_pixels is shared by all
// decodes, so set_max_pixels has to run before the first one.
int64_t max_pixels = default_max_pixels;

// The decoder reads the size declared_picture_size reads, so a decoded
// picture has been charged in full; should the two ever differ, the rest
// is charged now.
bool charge_the_rest(const DatPicture& picture, int64_t charged, const std::string& what, std::string* reason)
{
    // With 100 pixels charged and 120 decoded, 20 are still to pay; with 100 or fewer decoded
    // nothing is, and nothing is given back.
    int64_t rest = static_cast<int64_t>(picture.pixel_count) - charged;
    if (rest <= 0 || charge_pixels(rest, what))
        return true;
    *reason = "stopped by the run's budget of pixels";
    return false;
}

}  // namespace

void set_max_pixels(int64_t pixels)
{
    max_pixels = pixels;
}

PictureLimit tool_picture_limit()
{
    return {max_pixels, "--max-pixels allows"};
}

bool declared_picture_size(const DatArchive& archive, const DatEntry& entry, int* width, int* height)
{
    *width = 0;
    *height = 0;
    // The most the GIF decoder reads before the size: signature, screen
    // descriptor, a table of 256 colours and the image descriptor.
    std::vector<uint8_t> head = read_dat_head(archive, entry.offset, 13 + 768 + 11);
    // Joins two bytes, the low one first: 0x40 0x01 gives 320. It checks no bounds, so each use
    // needs a size test that covers i + 1.
    auto at = [&head](size_t i) { return static_cast<int>(head[i] | head[i + 1] << 8); };
    if (is_pcx_entry(entry)) {
        if (head.size() < 12 || head[0] != 10 || head[1] != 5 || head[2] != 1)
            return false;
        // 16-bit sizes: a maximum below its minimum wraps, as in the decoder.
        *width = (at(8) - at(4) + 1) & 0xFFFF;
        *height = (at(10) - at(6) + 1) & 0xFFFF;
        return true;
    }
    if (head.size() < 13 || head[0] != 'G' || head[1] != 'I' || head[2] != 'F')
        return false;
    // With the low three bits at 7 the table has 2 << 7 = 256 colours, so the image descriptor
    // starts at 13 + 768 = 781 and the test below needs 792 bytes, exactly the most that was asked
    // for above.
    size_t image = 13 + 3 * static_cast<size_t>(2 << (head[10] & 7));
    if (head.size() < image + 11)
        return false;
    *width = at(image + 5);
    *height = at(image + 7);
    return true;
}

int64_t picture_charge(const DatArchive& archive, const DatEntry& entry, int64_t limit)
{
    int width = 0, height = 0;
    if (!declared_picture_size(archive, entry, &width, &height))
        return 0;
    // Widened before multiplying: two 16-bit sizes can reach 65535 x 65535, which does not fit a
    // 32-bit int.
    int64_t pixels = int64_t{width} * height;
    return pixels <= limit ? pixels : 0;
}

bool decode_dat_picture(const DatArchive& archive, const DatEntry& entry, DatPicture* picture, std::string* reason)
{
    int width = 0, height = 0;
    // The result is not tested: on an unreadable head both sizes stay 0, nothing is charged, and
    // reporting the failure is left to the decoder.
    declared_picture_size(archive, entry, &width, &height);
    int64_t declared = int64_t{width} * height;
    int64_t charge = declared <= max_pixels ? declared : 0;
    std::string what = "decoding " + archive.path + ": \"" + printable_name(entry.name) + "\" (" +
                       std::to_string(width) + "x" + std::to_string(height) + ")";
    if (!charge_pixels(charge, what)) {
        *reason = "stopped by the run's budget of pixels";
        return false;
    }
    clear_load_failure();
    AssetReader reader;
    if (!open_asset_indexed(archive.file, archive.path.c_str(), *archive.index, entry.name.c_str(), &reader)) {
        *reason = load_failure();
        return false;
    }
    if (is_pcx_entry(entry)) {
        PcxPicture* pcx = decode_pcx_asset(&reader, tool_picture_limit());
        // Closed before the result is tested, so the failure path needs no close of its own.
        close_asset(&reader);
        if (!pcx) {
            *reason = load_failure();
            return false;
        }
        picture->width = pcx->width;
        picture->height = pcx->height;
        picture->pixel_count = pcx->pixel_count;
        picture->owned_pixels.reset(pcx->pixels);
        // The buffer now belongs to picture, which releases it with std::free; clearing the
        // pointer leaves delete_pcx_picture no pixels to free a second time.
        pcx->pixels = nullptr;
        picture->palette.assign(pcx->palette, pcx->palette + 768);
        delete_pcx_picture(pcx);
        return charge_the_rest(*picture, charge, what, reason);
    }
    Picture* gif = decode_gif_asset(&reader, tool_picture_limit());
    close_asset(&reader);
    if (!gif) {
        *reason = load_failure();
        return false;
    }
    picture->width = gif->width;
    picture->height = gif->height;
    picture->pixel_count = static_cast<size_t>(gif->pixel_count);
    picture->owned_pixels.reset(gif->pixels);
    gif->pixels = nullptr;
    picture->palette.assign(gif->palette, gif->palette + 768);
    delete_picture(gif);
    return charge_the_rest(*picture, charge, what, reason);
}

// The result has 768 bytes whatever the input: a shorter palette leaves the rest 0 and a longer
// one is cut off.
std::vector<uint8_t> palette_to_8_bits(const std::vector<uint8_t>& palette)
{
    std::vector<uint8_t> out(768);
    for (size_t i = 0; i < out.size() && i < palette.size(); ++i)
        out[i] = static_cast<uint8_t>(palette[i] << 2);
    return out;
}
