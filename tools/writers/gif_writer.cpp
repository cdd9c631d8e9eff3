// GIF pictures through giflib: screen descriptor with the global colour
// table, one image descriptor, the LZW data, the trailer. No extension
// blocks, so the show's decoder reads every file written here.
#include "writers/gif_writer.h"

#include <gif_lib.h>

#include <cstring>

namespace {

// giflib's output callback. UserData is the vector given to EGifOpen, and returning the full
// length tells giflib that all bytes were taken.
int append_to_vector(GifFileType* file, const GifByteType* bytes, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A GIF stores its table size as an exponent. count & (count - 1) clears the lowest set bit: 64 &
// 63 is 0, while 96 & 95 leaves 64.
bool is_power_of_two_color_count(int count)
{
    return count >= 2 && count <= 256 && (count & (count - 1)) == 0;
}

// Lets a caller pass a null error when it does not want the reason.
bool fail(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
    return false;
}

}  // namespace

bool encode_gif(int width, int height, const uint8_t* pixels, const uint8_t* palette_rgb, int color_count,
                std::vector<uint8_t>* out, std::string* error)
{
    out->clear();
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        return fail(error, "GIF size " + std::to_string(width) + "x" + std::to_string(height) + " out of range");
    if (!is_power_of_two_color_count(color_count))
        return fail(error, "GIF colour count " + std::to_string(color_count) + " is not a power of two from 2 to 256");
    size_t pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Checked before giflib starts, since its masking would quietly change the colour: with 16
    // colours, index 17 would become 1.
    for (size_t i = 0; i < pixel_count; ++i) {
        if (pixels[i] >= color_count)
            return fail(error, "pixel " + std::to_string(i) + " has index " + std::to_string(pixels[i]) +
                                   ", not below " + std::to_string(color_count));
    }

    // giflib copies this map into the file object, so it remains ours to free on each way out.
    ColorMapObject* map = GifMakeMapObject(color_count, nullptr);
    if (!map)
        return fail(error, "giflib: cannot make a colour map");
    for (int i = 0; i < color_count; ++i) {
        map->Colors[i].Red = palette_rgb[3 * i];
        map->Colors[i].Green = palette_rgb[3 * i + 1];
        map->Colors[i].Blue = palette_rgb[3 * i + 2];
    }

    int status = 0;
    GifFileType* file = EGifOpen(out, append_to_vector, &status);
    if (!file) {
        GifFreeMapObject(map);
        return fail(error, std::string("giflib: ") + GifErrorString(status));
    }
    // The format fixes this order: screen, image, then rows. The null map means that the image
    // uses the global table.
    bool ok = EGifPutScreenDesc(file, width, height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
    // EGifPutLine masks the line in place, so each row goes through a copy.
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        std::memcpy(row.data(), pixels + static_cast<size_t>(y) * width, row.size());
        ok = EGifPutLine(file, row.data(), width) == GIF_OK;
    }
    int close_status = 0;
    // The reason is taken before EGifCloseFile frees the file object. Closing runs after a failure
    // too, to release it, but then does not replace the first reason. After success it writes the
    // trailer, so its own failure counts.
    std::string reason = ok ? "" : std::string("giflib: ") + GifErrorString(file->Error);
    if (EGifCloseFile(file, &close_status) != GIF_OK && ok) {
        ok = false;
        reason = std::string("giflib: ") + GifErrorString(close_status);
    }
    GifFreeMapObject(map);
    if (!ok) {
        // A failed picture leaves no partial bytes with the caller.
        out->clear();
        return fail(error, reason);
    }
    return true;
}
