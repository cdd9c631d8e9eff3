// A picture entry decoded by the show's own decoders, in one form for both
// GIF and PCX.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dat_archive.h"
#include "dat_budget.h"
#include "data/picture_limit.h"

// The largest picture the tool decodes unless --max-pixels says otherwise:
// 64 megapixels. A picture that declares more is refused before it is
// decoded (check holds the show's own entries to the sizes the show uses).
constexpr int64_t default_max_pixels = int64_t{64} << 20;

// --max-pixels N, for every picture that is not one of the show's entries.
void set_max_pixels(int64_t max_pixels);
PictureLimit tool_picture_limit();

// The pixels are the decoder's own buffer, held once: a picture of 64
// megapixels costs 64 MB, not twice that.
struct DatPicture {
    int width = 0;
    int height = 0;
    size_t pixel_count = 0;
    std::unique_ptr<uint8_t, void (*)(void*)> owned_pixels{nullptr, std::free};
    std::vector<uint8_t> palette;  // 768 bytes of 6-bit components

    const uint8_t* pixels() const { return owned_pixels.get(); }  // colour indices, row-major
};

// The size the entry's picture declares, read from its head as its decoder
// reads it (a GIF's image descriptor right after its colour table, a PCX's
// window). False when the decoder would fail before it reads a size: the
// head is too short or not of the entry's format.
bool declared_picture_size(const DatArchive& archive, const DatEntry& entry, int* width, int* height);

// The pixels decoding the entry costs the run's budget: what it declares,
// or 0 when it declares none or more than `limit` (it is refused before it
// is decoded).
int64_t picture_charge(const DatArchive& archive, const DatEntry& entry, int64_t limit);

// Decodes the entry with the show's decoders, within tool_picture_limit(),
// from the archive the tool holds open, having charged the run's budget
// what it declares; false with the decoder's reason, or with the budget's
// when it stops the run (budget_stopped() says which).
bool decode_dat_picture(const DatArchive& archive, const DatEntry& entry, DatPicture* picture, std::string* reason);

// The 6-bit palette as 8-bit components for a PNG: x4, so 63 gives 252, as
// the show's colour table does.
std::vector<uint8_t> palette_to_8_bits(const std::vector<uint8_t>& palette);
