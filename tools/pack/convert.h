// Turning a fitted picture into what its scene shows, by the entry's
// palette rule: its own palette (libimagequant), another entry's palette
// (the nearest colour in Oklab, with error diffusion), light on the
// gallery's ramp, heights or thresholds from lightness, a shape, or only a
// palette. Each conversion says what it did and how far the picture as the
// scene shows it lies from the fitted picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "entry_kinds.h"
#include "picture_fit.h"
#include "picture_input.h"
#include "quantize.h"

// A picture as the show decodes it.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;   // width x height indices
    std::vector<uint8_t> palette;  // 768 bytes, 6-bit components

    bool empty() const { return pixels.empty(); }
};

struct Conversion {
    IndexedPicture picture;
    std::string what;   // what was done
    std::string error;  // the error measured: "mean Delta E 2.1"
};

struct ConvertOptions {
    bool dither = true;
};

// The picture already is in the show's palette: a paletted picture of the
// size the scene reads whose used colours are those of the entry's current
// palette or of the palette the scene shows it through (`shown`, empty for
// none), or, for an entry shown through its own palette, any palette that
// leaves the reserved entries as they are. Then its indices are kept, one
// for one, and true.
bool keep_indices(const InputPicture& input, const EntryKind& kind, const Reserved& reserved,
                  const IndexedPicture& current, const std::vector<uint8_t>& shown, Conversion* out);

// own, palette_only and unused: libimagequant's palette in the entries the
// scene leaves free, with `joint` pictures (the ones shown through this
// palette) taken into account too.
bool convert_own(const LinearPicture& fitted, const Reserved& reserved, const IndexedPicture& current,
                 std::vector<QuantInput> joint, const ConvertOptions& options, Conversion* out, std::string* error);

// The gallery's backdrop: one ramp of its colours by lightness in the
// entries 0..118, and above them on to white for the light the photos add
// (the photos' values climb it).
bool convert_backdrop(const LinearPicture& fitted, const ConvertOptions& options, Conversion* out,
                      std::string* error);

// through: the nearest colour of `palette` (6-bit) in Oklab, leaving out
// the reserved transparent value, which transparent pixels get.
void convert_through(const LinearPicture& fitted, const Reserved& reserved, const std::vector<uint8_t>& palette,
                     const ConvertOptions& options, Conversion* out);

// ramp: values that, added to the backdrop's indices, follow the picture's
// lightness on the backdrop's ramp.
void convert_ramp(const LinearPicture& fitted, const IndexedPicture& backdrop, Conversion* out);

// values: heights 0..255 from lightness (the rotating texture's relief).
void convert_heights(const LinearPicture& fitted, const IndexedPicture& current, Conversion* out);

// values: the title's thresholds, relative to the logo's values: a
// brighter pixel of the picture shows sooner.
void convert_thresholds(const LinearPicture& fitted, const IndexedPicture& logo, const IndexedPicture& current,
                        Conversion* out);

// shape: 0 where the picture is opaque (with alpha) or dark (without).
void convert_shape(const LinearPicture& fitted, bool has_alpha, const IndexedPicture& current, Conversion* out);

// A picture shown through a palette that changed, and not replaced itself:
// each colour it showed becomes the nearest of the new palette (its
// transparent value kept).
IndexedPicture remap_to_palette(const IndexedPicture& picture, const std::vector<uint8_t>& old_palette,
                                const std::vector<uint8_t>& new_palette, const Reserved& reserved);

// The colours a picture shows through `palette` as libimagequant input,
// its transparent value left out.
QuantInput shown_colours(const IndexedPicture& picture, const std::vector<uint8_t>& palette, int transparent);
// A fitted picture as libimagequant input: transparent where alpha is
// below one half when the scene has a transparent value.
QuantInput fitted_colours(const LinearPicture& fitted, bool has_transparent);

// 8-bit to 6-bit, rounded.
uint8_t six_bits(uint8_t value);
