/*
 * Builds one palette shared by several RGBA pictures and rewrites the chosen ones as indices into
 * it. Each attempt feeds all inputs into a single libimagequant histogram, quantizes it, remaps,
 * then drops the transparent entries and renumbers the rest. The outer function repeats the
 * attempt with a smaller request while too many opaque colours come back.
 */
#include "quantize.h"

#include <libimagequant.h>

#include <algorithm>
#include <memory>

#include "core/format_text.h"

namespace {

bool quantize_once(std::vector<QuantInput>& inputs, int colours, int asked_less, bool dither, QuantResult* result,
                   std::string* error)
{
    *result = QuantResult();
    // One pixel of alpha 0 in any input is enough, since all inputs share the palette.
    bool any_transparent = false;
    for (const QuantInput& in : inputs)
        for (size_t i = 3; i < in.rgba.size(); i += 4)
            any_transparent = any_transparent || in.rgba[i] == 0;
    liq_attr* attr = liq_attr_create();
    if (!attr) {
        *error = "libimagequant could not start";
        return false;
    }
    // A transparent entry is made for the transparent pixels: one more.
    int asked = std::min(256, colours + (any_transparent ? 1 : 0)) - asked_less;
    liq_set_max_colors(attr, std::max(2, asked));
    liq_histogram* histogram = liq_histogram_create(attr);
    std::vector<liq_image*> images;
    bool ok = histogram != nullptr;
    for (QuantInput& in : inputs) {
        // The image refers to the caller's pixels without copying them, so in.rgba must stay
        // unchanged until the image is destroyed.
        liq_image* image = ok ? liq_image_create_rgba(attr, in.rgba.data(), in.width, in.height, 0) : nullptr;
        ok = image && liq_histogram_add_image(histogram, attr, image) == LIQ_OK;
        // Pushed even when null, so that images[k] keeps belonging to inputs[k].
        images.push_back(image);
    }
    liq_result* quantized = nullptr;
    liq_error fault = ok ? liq_histogram_quantize(histogram, attr, &quantized) : LIQ_VALUE_OUT_OF_RANGE;
    ok = ok && fault == LIQ_OK;
    if (ok) {
        liq_set_dithering_level(quantized, dither ? 1.0f : 0.0f);
        std::vector<std::vector<uint8_t>> remapped;
        for (size_t k = 0; ok && k < inputs.size(); ++k) {
            if (!inputs[k].remap)
                continue;
            std::vector<uint8_t> pixels(static_cast<size_t>(inputs[k].width) * inputs[k].height);
            ok = liq_write_remapped_image(quantized, images[k], pixels.data(), pixels.size()) == LIQ_OK;
            remapped.push_back(std::move(pixels));
        }
        // The palette, after remapping (libimagequant settles it there),
        // without its transparent entry.
        const liq_palette* palette = liq_get_palette(quantized);
        // Maps libimagequant's indices to those of the result, -1 for a dropped entry. If entry 0
        // is transparent and 1 and 2 are opaque, slot starts -1, 0, 1 and a pixel of 2 becomes 1.
        std::vector<int> slot(256, -1);
        for (unsigned i = 0; ok && i < palette->count; ++i) {
            if (palette->entries[i].a < 128)
                continue;
            slot[i] = result->colours++;
            result->palette.push_back(palette->entries[i].r);
            result->palette.push_back(palette->entries[i].g);
            result->palette.push_back(palette->entries[i].b);
        }
        // remapped holds only the inputs with remap set, so it needs its own index beside k.
        size_t r = 0;
        for (size_t k = 0; ok && k < inputs.size(); ++k) {
            if (!inputs[k].remap)
                continue;
            std::vector<uint8_t>& pixels = remapped[r++];
            std::vector<bool> transparent(pixels.size(), false);
            for (size_t i = 0; i < pixels.size(); ++i) {
                if (inputs[k].rgba[4 * i + 3] == 0 || slot[pixels[i]] < 0) {
                    transparent[i] = true;
                    // Index 0 is also a real colour; only the transparent mask tells the two
                    // apart.
                    pixels[i] = 0;
                } else {
                    pixels[i] = static_cast<uint8_t>(slot[pixels[i]]);
                }
            }
            result->pixels.push_back(std::move(pixels));
            result->transparent.push_back(std::move(transparent));
        }
    }
    if (!ok)
        *error = format_text("libimagequant could not make a palette of %d colours (error %d)", colours,
                             static_cast<int>(fault));
    if (quantized)
        liq_result_destroy(quantized);
    for (liq_image* image : images) {
        if (image)
            liq_image_destroy(image);
    }
    if (histogram)
        liq_histogram_destroy(histogram);
    liq_attr_destroy(attr);
    return ok && result->colours > 0;
}

}  // namespace

bool quantize(std::vector<QuantInput>& inputs, int colours, bool dither, QuantResult* result, std::string* error)
{
    // libimagequant may give no entry to the transparent pixels and so one
    // colour more than there is room for: then it is asked for one less.
    for (int less = 0; less < 4; ++less) {
        // Each attempt resets *result first, so nothing of a rejected palette remains.
        if (!quantize_once(inputs, colours, less, dither, result, error))
            return false;
        if (result->colours <= colours)
            return true;
    }
    *error = "libimagequant made more colours than asked for";
    return false;
}
