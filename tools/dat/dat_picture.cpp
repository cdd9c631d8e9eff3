// Decoding picture entries for the tool.
#include "dat_picture.h"

#include "core/failure.h"
#include "data/gif.h"
#include "data/pcx.h"

namespace {
// Decodes an entry by way of an asset reader and copies the result into a DatPicture, so callers
// see GIF and PCX alike and never handle the decoders' own objects. The pixel limit is shared
// state, read afresh at each decode, so set_max_pixels has to run before the decodes it should
// govern.
int64_t max_pixels = default_max_pixels;
}

void set_max_pixels(int64_t pixels)
{
    max_pixels = pixels;
}

PictureLimit tool_picture_limit()
{
    return {max_pixels, "--max-pixels allows"};
}

bool decode_dat_picture(const DatArchive& archive, const DatEntry& entry, DatPicture* picture, std::string* reason)
{
    // Clears any earlier failure, so the reason reported below belongs to this entry.
    clear_load_failure();
    AssetReader reader;
    if (!open_asset_indexed(archive.file, archive.path.c_str(), *archive.index, entry.name.c_str(), &reader)) {
        *reason = load_failure();
        return false;
    }
    if (is_pcx_entry(entry)) {
        PcxPicture* pcx = decode_pcx_asset(&reader, tool_picture_limit());
        // Closed before the result is tested, so success and failure both release the reader.
        close_asset(&reader);
        if (!pcx) {
            *reason = load_failure();
            return false;
        }
        picture->width = pcx->width;
        picture->height = pcx->height;
        // The pixels and palette are copied out because the decoder's picture is deleted just
        // below.
        picture->pixels.assign(pcx->pixels, pcx->pixels + pcx->pixel_count);
        picture->palette.assign(pcx->palette, pcx->palette + 768);
        delete_pcx_picture(pcx);
        return true;
    }
    Picture* gif = decode_gif_asset(&reader, tool_picture_limit());
    close_asset(&reader);
    if (!gif) {
        *reason = load_failure();
        return false;
    }
    picture->width = gif->width;
    picture->height = gif->height;
    picture->pixels.assign(gif->pixels, gif->pixels + gif->pixel_count);
    picture->palette.assign(gif->palette, gif->palette + 768);
    delete_picture(gif);
    return true;
}

std::vector<uint8_t> palette_to_8_bits(const std::vector<uint8_t>& palette)
{
    std::vector<uint8_t> out(768);
    // Stops at the shorter of the two sizes; a short palette leaves the remaining colours black.
    for (size_t i = 0; i < out.size() && i < palette.size(); ++i)
        out[i] = static_cast<uint8_t>(palette[i] << 2);
    return out;
}
