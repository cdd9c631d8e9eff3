// The GIF decoder on arbitrary entry bytes.
#include <cstdint>

#include "data/gif.h"
#include "fuzz_entry.h"

namespace {

// Pixels the header asks for, read where the decoder reads them; 0 when the
// input is too short to say.
uint64_t asked_pixels(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    size_t descriptor = 13 + 3 * static_cast<size_t>(2 << (data[10] & 7));
    if (size < descriptor + 9)
        return 0;
    uint64_t width = data[descriptor + 5] | data[descriptor + 6] << 8;
    uint64_t height = data[descriptor + 7] | data[descriptor + 8] << 8;
    return width * height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Pictures of up to 2 GiB are valid, but allocating and releasing them
    // (and their sanitizer shadow) for every input makes fuzzing crawl.
    // Skip those between 16 Mi pixels and the 32-bit limit; larger ones
    // still run, as the decoder refuses them before allocating.
    uint64_t pixels = asked_pixels(data, size);
    if (pixels > (uint64_t{1} << 24) && pixels <= INT32_MAX)
        return 0;
    std::vector<uint8_t> archive = archive_around(data, size, "f.gif");
    AssetReader reader;
    FILE* file = open_fuzz_entry(archive, "f.gif", &reader);
    if (!file)
        return 0;
    Picture* picture = decode_gif_asset(&reader);
    if (picture && picture->pixel_count > 0) {
        // Touch the last pixel and palette byte: both must be inside.
        volatile uint8_t last = picture->pixels[picture->pixel_count - 1];
        volatile uint8_t color = picture->palette[767];
        (void)last;
        (void)color;
    }
    delete_picture(picture);
    close_asset(&reader);
    std::fclose(file);
    return 0;
}
