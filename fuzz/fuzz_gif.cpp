// The GIF decoder on arbitrary entry bytes, held to the largest picture the
// show reads (the gallery's 2855x480 background): a larger declared size
// must be refused before anything is decoded.
#include <cstdint>
#include <cstdlib>

#include "data/gif.h"
#include "fuzz_entry.h"

namespace {

constexpr int64_t largest_show_picture = 2855 * 480;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> archive = archive_around(data, size, "f.gif");
    AssetReader reader;
    FILE* file = open_fuzz_entry(archive, "f.gif", &reader);
    if (!file)
        return 0;
    Picture* picture = decode_gif_asset(&reader, {largest_show_picture, "the fuzzer allows"});
    if (picture && picture->pixel_count > largest_show_picture)
        std::abort();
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
