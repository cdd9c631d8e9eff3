// The PCX decoder on arbitrary entry bytes, held to the largest PCX picture
// the show reads (the 256-pixel-wide scroll text).
#include <cstdlib>

#include "data/pcx.h"
#include "fuzz_entry.h"

namespace {

constexpr int64_t largest_show_picture = 256 * 65535;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> archive = archive_around(data, size, "f.pcx");
    AssetReader reader;
    FILE* file = open_fuzz_entry(archive, "f.pcx", &reader);
    if (!file)
        return 0;
    PcxPicture* picture = decode_pcx_asset(&reader, {largest_show_picture, "the fuzzer allows"});
    if (picture && picture->pixel_count > largest_show_picture)
        std::abort();
    if (picture && picture->pixel_count > 0) {
        volatile uint8_t last = picture->pixels[picture->pixel_count - 1];
        (void)last;
        set_palette_from_pcx(picture);
    }
    delete_pcx_picture(picture);
    close_asset(&reader);
    std::fclose(file);
    return 0;
}
