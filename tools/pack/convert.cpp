/*
 * Turns a fitted picture in linear light into 8-bit indices and a palette of 6-bit components.
 * keep_indices takes over a paletted input unchanged where its colours allow it; the convert
 * functions each make new indices, some as the nearest colours of a palette, others as plain
 * values derived from lightness or alpha. They all fill a Conversion with the picture, a text on
 * what was done and a text on the error. Nearest colours are sought in Oklab, while errors are
 * measured in CIELAB, with palette components taken as displayed, times four. Nothing is kept
 * between calls.
 */
#include "convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "colour.h"
#include "core/format_text.h"

namespace {

constexpr float bayer4[16] = {0.5f / 16,  8.5f / 16, 2.5f / 16,  10.5f / 16, 12.5f / 16, 4.5f / 16,
                              14.5f / 16, 6.5f / 16, 3.5f / 16,  11.5f / 16, 1.5f / 16,  9.5f / 16,
                              15.5f / 16, 7.5f / 16, 13.5f / 16, 5.5f / 16};

float dither_threshold(int x, int y)
{
    return bayer4[(y & 3) * 4 + (x & 3)];
}

// Cuts alpha to one bit at one half. fitted_colours, convert_through and convert_shape share this
// test, so a pixel falls on the same side of an outline in each.
bool opaque(const LinearPicture& p, size_t i)
{
    return p.pixels[4 * i + 3] >= 0.5f;
}

// The pixel's colour in linear light: over black, or as it is where the
// scene draws it only when opaque (un-premultiplied).
void colour_of(const LinearPicture& p, size_t i, bool unpremultiply, float* rgb)
{
    float a = p.pixels[4 * i + 3];
    // The components are stored multiplied by alpha: left alone they are the picture over black,
    // divided they give the colour back, so 0.25 at alpha 0.5 becomes 0.5. Alpha 0 has no colour
    // to recover and skips the division.
    float k = unpremultiply && a > 0 ? 1.0f / a : 1.0f;
    for (int c = 0; c < 3; ++c)
        rgb[c] = std::min(1.0f, p.pixels[4 * i + c] * k);
}

// Compares a palette entry as it is displayed: the component 63 counts as 252, not 255. The
// palette must hold all three bytes of the entry.
Lab shown_lab(const std::vector<uint8_t>& palette, int index)
{
    return cielab_of_srgb(shown_component(palette[3 * index]), shown_component(palette[3 * index + 1]),
                          shown_component(palette[3 * index + 2]));
}

// Works on the stored components, so a half-transparent pixel counts as over black and comes out
// darker than its own colour.
float lightness_at(const LinearPicture& p, size_t i)
{
    return lightness_of_luminance(luminance_of_linear(p.pixels[4 * i], p.pixels[4 * i + 1], p.pixels[4 * i + 2]));
}

// Mean Delta E 1976 of the picture as `palette` shows it against the fitted
// picture, over the pixels `counted` says.
std::string mean_delta_e(const IndexedPicture& shown, const LinearPicture& fitted, bool unpremultiply,
                         const std::vector<bool>& skip)
{
    // The palette is converted once up front, which leaves one conversion per pixel in the loop.
    // An empty skip counts every pixel; otherwise a true element leaves its pixel out. With no
    // pixel counted the mean is given as 0.0.
    std::array<Lab, 256> labs;
    for (int i = 0; i < 256; ++i)
        labs[i] = shown_lab(shown.palette, i);
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < shown.pixels.size(); ++i) {
        if (!skip.empty() && skip[i])
            continue;
        float rgb[3];
        colour_of(fitted, i, unpremultiply, rgb);
        Lab want = cielab_of_linear(rgb[0], rgb[1], rgb[2]);
        sum += delta_e(want, labs[shown.pixels[i]]);
        ++count;
    }
    return format_text("mean Delta E %.1f", count ? sum / count : 0.0);
}

// The entries a new palette may overwrite, in rising order. convert_own relies on the position in
// this list: colour k of the quantizer goes to entry free[k].
std::vector<int> free_entries(const Reserved& reserved)
{
    std::vector<bool> taken(256, false);
    for (int k : reserved.kept)
        taken[k] = true;
    if (reserved.transparent >= 0)
        taken[reserved.transparent] = true;
    std::vector<int> free;
    for (int i = 0; i < 256; ++i) {
        if (!taken[i])
            free.push_back(i);
    }
    return free;
}

// Writes runs of consecutive entries as ranges, so 1, 2, 3, 7 becomes "1-3, 7". The entries must
// be in rising order, as free_entries gives them.
std::string range_text(const std::vector<int>& entries)
{
    std::string text;
    for (size_t i = 0; i < entries.size();) {
        size_t j = i;
        while (j + 1 < entries.size() && entries[j + 1] == entries[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += j == i ? std::to_string(entries[i]) : std::to_string(entries[i]) + "-" + std::to_string(entries[j]);
        i = j + 1;
    }
    return text;
}

// Nearest entries of a palette in Oklab.
struct Matcher {
    // entries and labs run in parallel: labs[k] is the colour of palette index entries[k]. They
    // differ from plain indices once an entry is left out, after which each later position is one
    // less than its index.
    std::vector<int> entries;
    std::vector<Lab> labs;

    // The entry left out cannot be chosen by nearest, which keeps visible colours off the
    // transparent index. With -1 all 256 entries take part. The palette must have 768 bytes.
    Matcher(const std::vector<uint8_t>& palette, int left_out)
    {
        for (int i = 0; i < 256; ++i) {
            if (i == left_out)
                continue;
            entries.push_back(i);
            labs.push_back(oklab_of_srgb(shown_component(palette[3 * i]), shown_component(palette[3 * i + 1]),
                                         shown_component(palette[3 * i + 2])));
        }
    }

    // Returns a position in labs, not a palette index, so callers go through entries to get the
    // index. Among equal distances the lowest position wins, which settles duplicate colours the
    // same way each time.
    size_t nearest(const Lab& want) const
    {
        size_t best = 0;
        float best_d = squared_distance(want, labs[0]);
        for (size_t k = 1; k < labs.size(); ++k) {
            float d = squared_distance(want, labs[k]);
            if (d < best_d) {
                best_d = d;
                best = k;
            }
        }
        return best;
    }
};

// 768 is 256 entries of three bytes. A palette of another size, an empty one included, is replaced
// as a whole, so that callers can index any entry.
std::vector<uint8_t> palette_or_black(const IndexedPicture& current)
{
    return current.palette.size() == 768 ? current.palette : std::vector<uint8_t>(768, 0);
}

}  // namespace

// Rounds to the nearest of 64 levels: 128 gives (8064 + 127) / 255 = 32 and 255 gives 63. It does
// not undo shown_component, since 252, the display value of 63, gives 62; keep_indices therefore
// shifts instead.
uint8_t six_bits(uint8_t value)
{
    return static_cast<uint8_t>((value * 63 + 127) / 255);
}

bool keep_indices(const InputPicture& input, const EntryKind& kind, const Reserved& reserved,
                  const IndexedPicture& current, const std::vector<uint8_t>& shown, Conversion* out)
{
    // Indices can be kept only if the pixels stay where they are, so an input that would be
    // resized is refused. A false return from here or further down leaves *out untouched.
    if (!input.paletted || !fit_keeps_size(input, kind.fit))
        return false;
    std::vector<bool> used(256, false);
    for (uint8_t index : input.indices)
        used[index] = true;
    // Only the entries that pixels use have to agree; differences in unused ones do not show. A
    // pixel index beyond the input's own palette has no colour to compare and counts as a
    // mismatch.
    auto same_on_used = [&](const std::vector<uint8_t>& palette) {
        if (palette.size() != 768)
            return false;
        for (int i = 0; i < 256; ++i) {
            if (!used[i])
                continue;
            if (i >= input.palette_size)
                return false;
            for (int c = 0; c < 3; ++c) {
                // Shifting by two is the exact inverse of shown_component, so a picture made from
                // the displayed colours matches: 63 is shown as 252, and 252 >> 2 is 63.
                if ((input.palette[3 * i + c] >> 2) != palette[3 * i + c])
                    return false;
            }
        }
        return true;
    };
    std::vector<uint8_t> palette;
    const char* why = nullptr;
    // The order sets the preference: the entry's own palette first, then the one it is shown
    // through, and only then a change of the scene's palette, which needs a rule that allows it,
    // no alpha and no backdrop ramp.
    if (same_on_used(current.palette)) {
        palette = current.palette;
        why = "its colours are the entry's own palette";
    } else if (!shown.empty() && same_on_used(shown)) {
        palette = shown;
        why = "its colours are those of the palette it is shown through";
    } else if ((kind.rule == PaletteRule::own || kind.rule == PaletteRule::palette_only ||
                kind.rule == PaletteRule::unused) &&
               !input.has_alpha && !kind.backdrop_ramp) {
        // Its palette becomes the scene's, the reserved entries as they were.
        palette = palette_or_black(current);
        std::vector<bool> kept(256, false);
        for (int k : reserved.kept)
            kept[k] = true;
        for (int i = 0; i < 256 && i < input.palette_size; ++i) {
            if (kept[i]) {
                // A kept entry cannot take the input's colour. If a pixel uses it and the colours
                // differ, the indices cannot stay and the whole attempt fails; an unused one is
                // passed over.
                if (used[i] && (input.palette[3 * i] >> 2 != palette[3 * i] ||
                                input.palette[3 * i + 1] >> 2 != palette[3 * i + 1] ||
                                input.palette[3 * i + 2] >> 2 != palette[3 * i + 2]))
                    return false;
                continue;
            }
            for (int c = 0; c < 3; ++c)
                palette[3 * i + c] = static_cast<uint8_t>(input.palette[3 * i + c] >> 2);
        }
        why = "its own palette becomes the scene's";
    } else {
        return false;
    }
    out->picture.width = input.width;
    out->picture.height = input.height;
    out->picture.pixels = input.indices;
    out->picture.palette = palette;
    out->what = format_text("kept its indices as they are (%s)", why);
    out->error = "exact";
    return true;
}

// Prepares the picture for the quantizer as 8-bit sRGB with alpha of 0 or 255 and nothing between.
// Without a transparent entry, every pixel is opaque and blended over black; with one, pixels
// under half alpha are cleared and the others get their full colour back.
QuantInput fitted_colours(const LinearPicture& fitted, bool has_transparent)
{
    QuantInput in;
    in.width = fitted.width;
    in.height = fitted.height;
    size_t n = static_cast<size_t>(fitted.width) * fitted.height;
    in.rgba.assign(n * 4, 255);
    for (size_t i = 0; i < n; ++i) {
        bool clear = has_transparent && !opaque(fitted, i);
        float rgb[3];
        colour_of(fitted, i, has_transparent, rgb);
        for (int c = 0; c < 3; ++c)
            in.rgba[4 * i + c] = clear ? 0 : linear_to_srgb(rgb[c]);
        in.rgba[4 * i + 3] = clear ? 0 : 255;
    }
    return in;
}

// The counterpart of fitted_colours for a picture that is already indexed: its colours as
// displayed through the given palette. Pixels of the transparent index stay 0 in all four bytes; a
// transparent of -1 matches no index, so all are opaque.
QuantInput shown_colours(const IndexedPicture& picture, const std::vector<uint8_t>& palette, int transparent)
{
    QuantInput in;
    in.width = picture.width;
    in.height = picture.height;
    in.rgba.assign(picture.pixels.size() * 4, 0);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        int v = picture.pixels[i];
        if (v == transparent)
            continue;
        for (int c = 0; c < 3; ++c)
            in.rgba[4 * i + c] = shown_component(palette[3 * v + c]);
        in.rgba[4 * i + 3] = 255;
    }
    return in;
}

bool convert_own(const LinearPicture& fitted, const Reserved& reserved, const IndexedPicture& current,
                 std::vector<QuantInput> joint, const ConvertOptions& options, Conversion* out, std::string* error)
{
    std::vector<int> free = free_entries(reserved);
    bool has_transparent = reserved.transparent >= 0;
    std::vector<QuantInput> inputs;
    inputs.push_back(fitted_colours(fitted, has_transparent));
    // The fitted picture is input 0 and the only one marked for remapping here; the results below
    // are read at [0]. The joint pictures follow it into the same call, and joint is a copy of the
    // caller's list, so they can be moved out.
    inputs[0].remap = true;
    for (QuantInput& extra : joint)
        inputs.push_back(std::move(extra));
    QuantResult result;
    if (!quantize(inputs, static_cast<int>(free.size()), options.dither, &result, error))
        return false;
    IndexedPicture& p = out->picture;
    p.width = fitted.width;
    p.height = fitted.height;
    // Starts from the current palette, so reserved entries keep their colours, as do free entries
    // past the number of colours the quantizer returned.
    p.palette = palette_or_black(current);
    for (int k = 0; k < result.colours; ++k)
        for (int c = 0; c < 3; ++c)
            p.palette[3 * free[k] + c] = six_bits(result.palette[3 * k + c]);
    size_t n = static_cast<size_t>(p.width) * p.height;
    p.pixels.assign(n, 0);
    std::vector<bool> skip(n, false);
    for (size_t i = 0; i < n; ++i) {
        if (result.transparent[0][i]) {
            // The max only guards the case without a transparent entry, where -1 would turn into
            // 255 in the cast.
            p.pixels[i] = static_cast<uint8_t>(std::max(0, reserved.transparent));
            skip[i] = true;
        } else {
            p.pixels[i] = static_cast<uint8_t>(free[result.pixels[0][i]]);
        }
    }
    // The outline of the shape: its opaque pixels next to transparent ones.
    int rim_pixels = 0;
    if (reserved.rim >= 0 && has_transparent) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                size_t i = static_cast<size_t>(y) * p.width + x;
                if (skip[i])
                    continue;
                // A side on the picture's border counts as transparent, so a shape that touches
                // the border is outlined there too. The test reads skip, which this loop leaves
                // alone: rim pixels already set do not count as transparent, and the outline stays
                // one pixel wide.
                bool edge = false;
                for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                    int nx = x + dx, ny = y + dy;
                    edge = edge || nx < 0 || ny < 0 || nx >= p.width || ny >= p.height ||
                           skip[static_cast<size_t>(ny) * p.width + nx];
                }
                if (edge) {
                    p.pixels[i] = static_cast<uint8_t>(reserved.rim);
                    ++rim_pixels;
                }
            }
    }
    std::vector<int> given(free.begin(), free.begin() + result.colours);
    out->what = format_text("%d colours by libimagequant%s in entries %s", result.colours,
                            options.dither ? ", dithered," : "", range_text(given).c_str());
    if (!reserved.why.empty())
        out->what += " (" + reserved.why + ")";
    if (rim_pixels > 0)
        out->what += format_text("; its outline (%d pixels) in entry %d", rim_pixels, reserved.rim);
    // The rim shows in a colour of the scene's own: not counted.
    for (size_t i = 0; i < n; ++i)
        skip[i] = skip[i] || (reserved.rim >= 0 && p.pixels[i] == reserved.rim);
    out->error = mean_delta_e(p, fitted, has_transparent, skip);
    return true;
}

bool convert_backdrop(const LinearPicture& fitted, const ConvertOptions& options, Conversion* out, std::string*)
{
    // One ramp, as the gallery's photos need: entries 0..118 the picture's
    // own colour at each lightness (the mean of its pixels of that
    // lightness), the backdrop's pixels placed by their lightness, and above
    // them a ramp on to white for the light the photos add.
    constexpr int top = 118;
    IndexedPicture& p = out->picture;
    p.width = fitted.width;
    p.height = fitted.height;
    size_t n = static_cast<size_t>(p.width) * p.height;
    p.pixels.assign(n, 0);
    std::vector<double> sums(static_cast<size_t>(top + 1) * 3, 0.0);
    std::vector<size_t> counts(static_cast<size_t>(top + 1), 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            size_t i = static_cast<size_t>(y) * p.width + x;
            // Scales lightness 0..100 to levels 0..118, so lightness 50 lands on 59. The clamp
            // keeps k inside sums and counts.
            float level = std::clamp(lightness_at(fitted, i), 0.0f, 100.0f) / 100.0f * top;
            int k = static_cast<int>(level);
            // Dithering rounds up where the fraction passes the threshold of the place: at level
            // 59.35 six cells of sixteen take 60 and the rest 59. The test against top keeps the
            // brightest pixels from spilling into the ramp to white.
            if (options.dither && k < top && level - k > dither_threshold(x, y))
                ++k;
            else if (!options.dither)
                k = static_cast<int>(std::lround(level));
            p.pixels[i] = static_cast<uint8_t>(k);
            // Summed in linear light, where a mean of colours is the mean of their light; the
            // conversion to palette values comes last.
            for (int c = 0; c < 3; ++c)
                sums[static_cast<size_t>(k) * 3 + static_cast<size_t>(c)] += fitted.pixels[4 * i + static_cast<size_t>(c)];
            ++counts[static_cast<size_t>(k)];
        }
    // Levels no pixel has: between their neighbours.
    std::vector<float> ramp(static_cast<size_t>(256) * 3, 0.0f);
    // -1 means that no used level has been met yet.
    int previous = -1;
    for (int k = 0; k <= top; ++k) {
        if (counts[static_cast<size_t>(k)] == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            ramp[static_cast<size_t>(k) * 3 + static_cast<size_t>(c)] =
                static_cast<float>(sums[static_cast<size_t>(k) * 3 + static_cast<size_t>(c)] / counts[static_cast<size_t>(k)]);
        for (int j = previous + 1; j < k; ++j) {
            // Between used levels the colour is interpolated: with 10 and 14 used, level 11 lies a
            // quarter of the way. Below the first used level t is 1 and from is 0, which copies
            // that level's colour down to entry 0.
            float t = previous < 0 ? 1.0f : static_cast<float>(j - previous) / static_cast<float>(k - previous);
            for (int c = 0; c < 3; ++c) {
                float from = previous < 0 ? 0.0f : ramp[static_cast<size_t>(previous) * 3 + static_cast<size_t>(c)];
                ramp[static_cast<size_t>(j) * 3 + static_cast<size_t>(c)] =
                    from + (ramp[static_cast<size_t>(k) * 3 + static_cast<size_t>(c)] - from) * t;
            }
        }
        previous = k;
    }
    // Above the last used level its colour is repeated up to 118, so the ramp to white starts from
    // a real colour. A picture without pixels leaves these levels black.
    for (int j = previous + 1; j <= top; ++j)
        for (int c = 0; c < 3; ++c)
            ramp[static_cast<size_t>(j) * 3 + static_cast<size_t>(c)] =
                previous < 0 ? 0.0f : ramp[static_cast<size_t>(previous) * 3 + static_cast<size_t>(c)];
    for (int j = top + 1; j < 256; ++j) {
        // Runs from 1/137 at entry 119 to exactly 1 at entry 255, which is therefore full white,
        // 63 in each component.
        float t = static_cast<float>(j - top) / static_cast<float>(255 - top);
        for (int c = 0; c < 3; ++c) {
            float from = ramp[static_cast<size_t>(top) * 3 + static_cast<size_t>(c)];
            ramp[static_cast<size_t>(j) * 3 + static_cast<size_t>(c)] = from + (1.0f - from) * t;
        }
    }
    // The whole palette is replaced, all 256 entries; nothing of an earlier one is carried over.
    p.palette.assign(768, 0);
    for (int i = 0; i < 768; ++i)
        p.palette[static_cast<size_t>(i)] = six_bits(linear_to_srgb(ramp[static_cast<size_t>(i)]));
    out->what = format_text("one ramp of its colours by lightness in entries 0-%d (each its pixels' mean colour), "
                            "the pixels placed on it by their lightness%s; entries %d-255 go on to white, for the "
                            "light the photos add",
                            top, options.dither ? ", dithered" : "", top + 1);
    out->error = mean_delta_e(p, fitted, false, {});
    return true;
}

void convert_through(const LinearPicture& fitted, const Reserved& reserved, const std::vector<uint8_t>& palette,
                     const ConvertOptions& options, Conversion* out)
{
    Matcher matcher(palette, reserved.transparent);
    IndexedPicture& p = out->picture;
    p.width = fitted.width;
    p.height = fitted.height;
    p.palette = palette;
    size_t n = static_cast<size_t>(p.width) * p.height;
    p.pixels.assign(n, 0);
    std::vector<bool> skip(n, false);
    bool has_transparent = reserved.transparent >= 0;
    // Floyd-Steinberg in Oklab, serpentine.
    std::vector<Lab> error_row(static_cast<size_t>(p.width) + 2), next_row(static_cast<size_t>(p.width) + 2);
    int transparent_pixels = 0;
    for (int y = 0; y < p.height; ++y) {
        // After the swap below, next_row holds the errors of the row just finished; without
        // clearing they would be added again. Both rows have one spare cell at each end, and
        // column x lives at x + 1, so spreading past the border needs no test.
        std::fill(next_row.begin(), next_row.end(), Lab{});
        bool left_to_right = (y % 2) == 0;
        for (int k = 0; k < p.width; ++k) {
            int x = left_to_right ? k : p.width - 1 - k;
            size_t i = static_cast<size_t>(y) * p.width + x;
            if (has_transparent && !opaque(fitted, i)) {
                p.pixels[i] = static_cast<uint8_t>(reserved.transparent);
                skip[i] = true;
                ++transparent_pixels;
                // Error carried to a transparent pixel ends here, so it does not pass across a gap
                // in the shape.
                continue;
            }
            float rgb[3];
            colour_of(fitted, i, has_transparent, rgb);
            Lab want = oklab_of(rgb[0], rgb[1], rgb[2]);
            Lab carried = error_row[static_cast<size_t>(x) + 1];
            Lab target{want.l + carried.l, want.a + carried.a, want.b + carried.b};
            // The target, not the wanted colour, is matched when dithering, and the remaining
            // error is taken from the target too, so that what earlier pixels owed is either
            // settled here or passed on.
            size_t best = matcher.nearest(options.dither ? target : want);
            p.pixels[i] = static_cast<uint8_t>(matcher.entries[best]);
            if (!options.dither)
                continue;
            const Lab& got = matcher.labs[best];
            // Carried error is bounded so that a colour the palette lacks
            // does not smear across the picture.
            Lab e{std::clamp(target.l - got.l, -0.1f, 0.1f), std::clamp(target.a - got.a, -0.05f, 0.05f),
                  std::clamp(target.b - got.b, -0.05f, 0.05f)};
            // Odd rows run from right to left, which breaks up the slanted patterns of a fixed
            // direction. The weights are mirrored with the direction: 7/16 goes to the next pixel
            // of this row and the other 9/16 to the row below, in all the whole error.
            int ahead = left_to_right ? 1 : -1;
            auto add = [](Lab& to, const Lab& spread, float w) {
                to.l += spread.l * w;
                to.a += spread.a * w;
                to.b += spread.b * w;
            };
            add(error_row[static_cast<size_t>(x + ahead) + 1], e, 7.0f / 16);
            add(next_row[static_cast<size_t>(x - ahead) + 1], e, 3.0f / 16);
            add(next_row[static_cast<size_t>(x) + 1], e, 5.0f / 16);
            add(next_row[static_cast<size_t>(x + ahead) + 1], e, 1.0f / 16);
        }
        std::swap(error_row, next_row);
    }
    out->what = std::string("the nearest colours (Oklab") + (options.dither ? ", error diffusion" : "") +
                ") of the palette it is shown through";
    if (has_transparent)
        out->what += format_text("; %d transparent pixels as %d (%s)", transparent_pixels, reserved.transparent,
                                 reserved.why.c_str());
    out->error = mean_delta_e(p, fitted, has_transparent, skip);
}

void convert_ramp(const LinearPicture& fitted, const IndexedPicture& backdrop, Conversion* out)
{
    // The backdrop's ramp, made never to fall.
    std::array<float, 256> ramp;
    // The running maximum makes the ramp flat where the palette gets darker. The search for a
    // value further down walks upwards and relies on this order.
    float highest = 0;
    for (int i = 0; i < 256; ++i) {
        highest = std::max(highest, shown_lab(backdrop.palette, i).l);
        ramp[i] = highest;
    }
    std::vector<uint8_t> sorted = backdrop.pixels;
    std::sort(sorted.begin(), sorted.end());
    // The median serves as the backdrop's typical index and the value at 95 percent as its bright
    // end. An empty backdrop gives 0 for both.
    int median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    int high = sorted.empty() ? 0 : sorted[sorted.size() * 95 / 100];
    // Leaves room above the bright end, but at least 40 and at most 160 steps, and no more than
    // fit above the median. A median of 60 and a high of 110 give 145; a median of 230 and a high
    // of 240 give 25, as 40 would pass index 255.
    int peak = std::min(std::clamp(255 - high, 40, 160), 255 - median);
    int top = std::min(255, median + peak);
    float low_l = ramp[median], high_l = ramp[top];
    IndexedPicture& p = out->picture;
    p.width = fitted.width;
    p.height = fitted.height;
    p.palette = backdrop.palette;
    size_t n = static_cast<size_t>(p.width) * p.height;
    p.pixels.assign(n, 0);
    double error_sum = 0;
    // A rising photo stops 1 to 6 below its values: 3 more makes up for it.
    constexpr int rise_shortfall = 3;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            size_t i = static_cast<size_t>(y) * p.width + x;
            // Spreads the picture's full lightness range over what the ramp offers between median
            // and top, so black maps to the untouched backdrop and white to the top.
            float want = low_l + (high_l - low_l) * std::clamp(lightness_at(fitted, i), 0.0f, 100.0f) / 100.0f;
            // The value v (with a fraction) at which the ramp reaches it.
            int v = 0;
            // Stops at the last step before the ramp reaches the wanted lightness, or at peak. As
            // median + peak is at most 255, the index v + 1 stays inside the ramp.
            while (v < peak && ramp[median + v + 1] < want)
                ++v;
            float f = 0;
            if (v < peak) {
                float a = ramp[median + v], b = ramp[median + v + 1];
                // On a flat stretch both ends are equal, so there is nothing to interpolate and
                // the fraction is 0. Otherwise, with 40 and 44 around a wanted 42, it is 0.5, and
                // half of the cells take the next value.
                f = b > a ? std::clamp((want - a) / (b - a), 0.0f, 1.0f) : 0.0f;
            }
            int value = v + (f > dither_threshold(x, y) ? 1 : 0);
            // Measured on the value before the extra for the rise is added, since that extra is
            // meant to be lost again in the show.
            error_sum += std::fabs(ramp[std::min(255, median + value)] - want);
            // Zero stays zero: the extra would otherwise lighten the backdrop where the picture is
            // black.
            p.pixels[i] = static_cast<uint8_t>(value > 0 ? std::min(255, value + rise_shortfall) : 0);
        }
    out->what = format_text("light from its lightness: values 0-%d (and %d more for the rise), so that the "
                            "backdrop's typical index %d plus the value follows the picture on the backdrop's ramp "
                            "(lightness %.0f to %.0f)",
                            peak, rise_shortfall, median, low_l, high_l);
    out->error = format_text("mean lightness error %.1f on the ramp", n ? error_sum / n : 0.0);
}

void convert_heights(const LinearPicture& fitted, const IndexedPicture& current, Conversion* out)
{
    IndexedPicture& p = out->picture;
    p.width = fitted.width;
    p.height = fitted.height;
    p.palette = palette_or_black(current);
    size_t n = static_cast<size_t>(p.width) * p.height;
    p.pixels.resize(n);
    // Lightness 0..100 is stretched to 0..255 and rounded, so 20 becomes 51. Here the index is a
    // height, not a colour, and the palette is only carried along.
    for (size_t i = 0; i < n; ++i)
        p.pixels[i] = static_cast<uint8_t>(std::lround(std::clamp(lightness_at(fitted, i), 0.0f, 100.0f) * 2.55f));
    out->what = "heights 0-255 from its lightness (the scene lights their slopes)";
    out->error = "heights exact to a level";
}

void convert_thresholds(const LinearPicture& fitted, const IndexedPicture& logo, const IndexedPicture& current,
                        Conversion* out)
{
    IndexedPicture& p = out->picture;
    p.width = fitted.width;
    p.height = fitted.height;
    p.palette = palette_or_black(current);
    size_t n = static_cast<size_t>(p.width) * p.height;
    p.pixels.resize(n);
    for (size_t i = 0; i < n; ++i) {
        float t = std::clamp(lightness_at(fitted, i), 0.0f, 100.0f) / 100.0f;
        int x = static_cast<int>(i % static_cast<size_t>(p.width)), y = static_cast<int>(i / static_cast<size_t>(p.width));
        // The logo may be smaller than the picture; outside it the value under the pixel counts as
        // 0, which leaves thresholds 1 to 255.
        int under = x < logo.width && y < logo.height ? logo.pixels[static_cast<size_t>(y) * logo.width + x] : 0;
        // A pixel shows once the falling level passes threshold - logo.
        int room = 254 - under;
        // Darkest maps to one above the logo and brightest to 255: over a logo value of 100, room
        // is 154, and lightness 0, 50 and 100 give 101, 178 and 255. Logo values of 254 and 255
        // leave no room, so lightness has no effect there.
        p.pixels[i] = static_cast<uint8_t>(room > 0 ? under + 1 + std::lround(t * room) : 255);
    }
    out->what = format_text("thresholds from its lightness, each above the logo's value at its place (%dx%d): "
                            "brighter pixels show first",
                            logo.width, logo.height);
    out->error = "thresholds exact to a level";
}

void convert_shape(const LinearPicture& fitted, bool has_alpha, const IndexedPicture& current, Conversion* out)
{
    // Everything outside the shape takes the value the entry's current
    // picture uses most, 255 when it has none.
    std::array<size_t, 256> counts{};
    for (uint8_t v : current.pixels)
        ++counts[v];
    int other = 255;
    size_t most = 0;
    // Counting starts at 1 because 0 marks the inside and cannot serve for the outside as well.
    // Among equally frequent values the smallest is taken.
    for (int v = 1; v < 256; ++v) {
        if (counts[v] > most) {
            most = counts[v];
            other = v;
        }
    }
    IndexedPicture& p = out->picture;
    p.width = fitted.width;
    p.height = fitted.height;
    p.palette = palette_or_black(current);
    size_t n = static_cast<size_t>(p.width) * p.height;
    p.pixels.resize(n);
    size_t inside = 0;
    for (size_t i = 0; i < n; ++i) {
        // With alpha the opaque part is the shape, whatever its colour; without it, what is darker
        // than lightness 50, as in a dark drawing on a light ground.
        bool shape = has_alpha ? opaque(fitted, i) : lightness_at(fitted, i) < 50.0f;
        p.pixels[i] = static_cast<uint8_t>(shape ? 0 : other);
        inside += shape;
    }
    out->what = format_text("a shape of %.0f%% of the picture from its %s (0 inside, %d outside)",
                            n ? 100.0 * inside / n : 0.0, has_alpha ? "opaque pixels" : "dark pixels", other);
    out->error = "a shape, drawn in the scene's own colours";
}

IndexedPicture remap_to_palette(const IndexedPicture& picture, const std::vector<uint8_t>& old_palette,
                                const std::vector<uint8_t>& new_palette, const Reserved& reserved)
{
    // Moves a picture to another palette by way of a table, one search for each index value
    // instead of one for each pixel. The transparent index maps to itself and is closed to all
    // others, so no visible pixel disappears. Both palettes need 768 bytes.
    Matcher matcher(new_palette, reserved.transparent);
    std::array<uint8_t, 256> to{};
    for (int v = 0; v < 256; ++v) {
        if (v == reserved.transparent) {
            to[v] = static_cast<uint8_t>(v);
            continue;
        }
        Lab want = oklab_of_srgb(shown_component(old_palette[3 * v]), shown_component(old_palette[3 * v + 1]),
                                 shown_component(old_palette[3 * v + 2]));
        to[v] = static_cast<uint8_t>(matcher.entries[matcher.nearest(want)]);
    }
    // Works on a copy, with the new palette set along with the new indices; the two only make
    // sense together.
    IndexedPicture out = picture;
    for (uint8_t& v : out.pixels)
        v = to[v];
    out.palette = new_palette;
    return out;
}
