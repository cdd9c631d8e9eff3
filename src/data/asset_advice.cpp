// Judging a picture's pixels and palette by its entry's rule.
#include "data/asset_advice.h"

#include <algorithm>
#include <array>

#include "core/format_text.h"

namespace {

using Histogram = std::array<size_t, 256>;

// The share of a photo's pixels passing 255 over its backdrop from which
// it is worth a warning: a few white specks in the brightest light do no
// harm (the default pack's photos stay near 5% at most).
constexpr double saturation_share = 0.10;

Histogram histogram_of(const PictureView& picture)
{
    Histogram counts{};
    for (size_t i = 0; i < picture.pixel_count; ++i)
        ++counts[picture.pixels[i]];
    return counts;
}

int highest_value(const Histogram& counts)
{
    for (int v = 255; v > 0; --v) {
        if (counts[static_cast<size_t>(v)] > 0)
            return v;
    }
    return 0;
}

std::string range_text(const ValueRange& range)
{
    if (range.first <= range.last)
        return format_text("%d..%d", range.first, range.last);
    return format_text("0..%d and %d..255", range.last, range.first);
}

// The key value missing, or all there is.
void key_warnings(const ShowAsset& asset, const Histogram& counts, size_t total, std::vector<std::string>* out)
{
    if (asset.key < 0 || asset.key_use == KeyUse::none)
        return;
    size_t keyed = counts[static_cast<size_t>(asset.key)];
    bool none = keyed == 0;
    bool all = keyed == total;
    int k = asset.key;
    switch (asset.key_use) {
    case KeyUse::none:
        break;
    case KeyUse::background:
        if (all)
            out->push_back(format_text("every pixel is %d, the background: nothing of it shows", k));
        break;
    case KeyUse::transparent:
        if (none)
            out->push_back(format_text("no pixel is %d, which is transparent: it hides what lies beneath "
                                       "wherever it passes",
                                       k));
        else if (all)
            out->push_back(format_text("every pixel is %d, which is transparent: nothing of it shows", k));
        break;
    case KeyUse::shape:
        if (none)
            out->push_back(format_text("no pixel is %d, the shape: nothing of it is drawn", k));
        else if (all)
            out->push_back(format_text("every pixel is %d, the shape: it is drawn as a filled square", k));
        break;
    case KeyUse::glass:
        if (none)
            out->push_back(format_text("no pixel is %d, the glass: no scenery shows through the window", k));
        else if (all)
            out->push_back(format_text("every pixel is %d, the glass: no window is drawn over the scenery", k));
        break;
    }
}

// The background's colour fills the screen around the picture.
void background_colour_warning(const ShowAsset& asset, const PictureView& picture, std::vector<std::string>* out)
{
    if (asset.key_use != KeyUse::background || asset.key < 0 || !picture.palette)
        return;
    const uint8_t* rgb = picture.palette + 3 * asset.key;
    if (rgb[0] + rgb[1] + rgb[2] != 0)
        out->push_back(format_text("entry %d, the background, is not black (%d, %d, %d of 63): the whole screen "
                                   "around it takes that colour",
                                   asset.key, rgb[0], rgb[1], rgb[2]));
}

// Light added onto a backdrop: sums over 255 show 255; values the rise
// never reaches show nothing.
void ramp_warnings(const ShowAsset& asset, const PictureView& picture, const Histogram& counts,
                   const PictureLookup& other, std::vector<std::string>* out)
{
    int top = highest_value(counts);
    if (top <= gallery_photo_shortfall) {
        out->push_back(format_text("no value is above %d: the scene shows light up to %d below its values, so "
                                   "nothing of it shows",
                                   gallery_photo_shortfall, gallery_photo_shortfall));
        return;
    }
    const PictureView* backdrop = other(asset.palette_from);
    if (!backdrop || !backdrop->pixels)
        return;
    // The backdrop scrolls sideways beneath the photo: each value of the
    // backdrop's rows it lies on meets each of the photo's about as often
    // as those rows hold it.
    Histogram under = histogram_of(*backdrop);
    size_t under_count = backdrop->pixel_count;
    if (asset.top >= 0 && backdrop->width > 0) {
        size_t row = static_cast<size_t>(backdrop->width);
        size_t first = std::min(static_cast<size_t>(asset.top) * row, backdrop->pixel_count);
        size_t end = std::min(first + static_cast<size_t>(picture.height) * row, backdrop->pixel_count);
        if (end > first) {
            under = histogram_of({backdrop->width, picture.height, backdrop->pixels + first, end - first, nullptr});
            under_count = end - first;
        }
    }
    int beneath = highest_value(under);
    std::array<double, 257> above{};  // above[v]: the share of backdrop pixels over v
    for (int v = 255; v >= 0; --v)
        above[static_cast<size_t>(v)] =
            above[static_cast<size_t>(v) + 1] +
            (v < 255 ? static_cast<double>(under[static_cast<size_t>(v) + 1]) / static_cast<double>(under_count) : 0.0);
    double saturated = 0;
    for (int v = 1; v < 256; ++v)
        saturated += static_cast<double>(counts[static_cast<size_t>(v)]) * above[static_cast<size_t>(255 - v)];
    saturated /= static_cast<double>(picture.pixel_count);
    if (saturated >= saturation_share)
        out->push_back(format_text("about %.1f%% of its light passes 255 over %s (its values reach %d, %s's %d) "
                                   "and shows as entry 255: keep its values below %d",
                                   saturated * 100, asset.palette_from, top, asset.palette_from, beneath,
                                   256 - beneath));
}

// A palette that light is added onto must grow lighter entry by entry.
void ramp_palette_warning(const ShowAsset& asset, const PictureView& picture, std::vector<std::string>* out)
{
    bool ramped_onto = false;
    for (const ShowAsset* user : assets_coloured_by(asset))
        ramped_onto = ramped_onto || user->palette == PaletteRule::ramp;
    if (!ramped_onto || !picture.palette)
        return;
    int darker = 0;
    int first = -1;
    for (int i = 1; i < 256; ++i) {
        if (palette_luminance(picture.palette, i) + 0.5 < palette_luminance(picture.palette, i - 1)) {
            ++darker;
            if (first < 0)
                first = i;
        }
    }
    if (darker == 0)
        return;
    std::string more = darker > 1 ? format_text(", and %d more are darker than the entry below them", darker - 1) : "";
    out->push_back(format_text("its palette is not a ramp from dark to light: entry %d is darker than entry %d%s, "
                               "so light added there darkens the picture",
                               first, first - 1, more.c_str()));
}

// Colours of its own that the palette it is shown through does not have.
void through_warning(const ShowAsset& asset, const PictureView& picture, const Histogram& counts,
                     const PictureLookup& other, std::vector<std::string>* out)
{
    const PictureView* source = other(asset.palette_from);
    if (!source || !source->palette || !picture.palette)
        return;
    int used = 0;
    int differ = 0;
    for (int e = 0; e < 256; ++e) {
        if (counts[static_cast<size_t>(e)] == 0 || e == asset.key)
            continue;
        ++used;
        if (!std::equal(picture.palette + 3 * e, picture.palette + 3 * e + 3, source->palette + 3 * e))
            ++differ;
    }
    if (differ > 0)
        out->push_back(format_text("its own palette differs from %s's in %d of the %d entries its pixels use: in "
                                   "the show those pixels take %s's colours",
                                   asset.palette_from, differ, used, asset.palette_from));
}

// A height field of one value has no slopes to light.
void values_warning(const ShowAsset& asset, const Histogram& counts, size_t total, std::vector<std::string>* out)
{
    if (asset.read_with[0] != '\0' || total == 0)
        return;
    for (int v = 0; v < 256; ++v) {
        if (counts[static_cast<size_t>(v)] == total)
            out->push_back(format_text("every pixel is %d: a flat field, whose light shows no shape", v));
    }
}

// Thresholds laid on the logo: the same size, and above the logo's values.
void read_with_warnings(const ShowAsset& asset, const PictureView& picture, const PictureLookup& other,
                        std::vector<std::string>* out)
{
    if (asset.read_with[0] == '\0')
        return;
    const PictureView* partner = other(asset.read_with);
    if (!partner || !partner->pixels)
        return;
    if (partner->width != picture.width || partner->height != picture.height) {
        out->push_back(format_text("it is %dx%d and %s is %dx%d: they lie on the same pixels, so they should be "
                                   "the same size",
                                   picture.width, picture.height, asset.read_with, partner->width,
                                   partner->height));
        return;
    }
    if (asset.palette != PaletteRule::values)
        return;
    size_t shown = 0;
    size_t hidden = 0;
    size_t n = std::min(picture.pixel_count, partner->pixel_count);
    for (size_t i = 0; i < n; ++i) {
        if (partner->pixels[i] == 0)
            continue;
        ++shown;
        hidden += picture.pixels[i] <= partner->pixels[i];
    }
    if (hidden > 0)
        out->push_back(format_text("%zu of the %zu pixels of %s that are not 0 never show: their value here is "
                                   "not above %s's",
                                   hidden, shown, asset.read_with, asset.read_with));
}

// Pixels in the entries the scene draws other things in.
void scene_entry_warning(const ShowAsset& asset, const Histogram& counts, size_t total, std::vector<std::string>* out)
{
    if (asset.scene_entries.empty() || total == 0)
        return;
    size_t in = 0;
    for (int e = 0; e < 256; ++e)
        in += asset.scene_entries.contains(e) ? counts[static_cast<size_t>(e)] : 0;
    // A few stray pixels do no harm.
    if (in * 100 > total)
        out->push_back(format_text("%zu of its pixels (%zu%%) use entries %s, which the scene draws other things "
                                   "in: there they do not stand out from it",
                                   in, in * 100 / total, range_text(asset.scene_entries).c_str()));
}

// The pixels the scene reads of the picture: its first read_rows rows of
// read_width, or the whole of it.
PictureView read_part(const ShowAsset& asset, const PictureView& picture)
{
    size_t read = static_cast<size_t>(asset.read_width) * static_cast<size_t>(asset.read_rows);
    if (asset.read_width == 0 || picture.pixel_count <= read)
        return picture;
    return {asset.read_width, asset.read_rows, picture.pixels, read, picture.palette};
}

// A picture of another size than the rows its scene reads, which the show
// takes as long as it holds them: it shows scrambled when its rows are of
// another width, and only in part when it has more of them.
void shape_warning(const ShowAsset& asset, const PictureView& picture, std::vector<std::string>* out)
{
    if (asset.read_width == 0 || (picture.width == asset.read_width && picture.height == asset.read_rows))
        return;
    size_t read = static_cast<size_t>(asset.read_width) * static_cast<size_t>(asset.read_rows);
    if (picture.pixel_count < read)
        return;  // refused: too few pixels
    if (picture.width != asset.read_width) {
        out->push_back(format_text("it is %dx%d: %s reads it as %d rows of %d and it will look scrambled; make it "
                                   "%dx%d",
                                   picture.width, picture.height, asset.scene, asset.read_rows, asset.read_width,
                                   asset.read_width, asset.read_rows));
        return;
    }
    int unread = picture.height - asset.read_rows;
    out->push_back(format_text("it is %dx%d: %s reads its first %d rows and the other %d never show%s; make it "
                               "%dx%d",
                               picture.width, picture.height, asset.scene, asset.read_rows, unread,
                               unread == 1 ? "s" : "", asset.read_width, asset.read_rows));
}

}  // namespace

double palette_luminance(const uint8_t* palette, int entry)
{
    return 0.30 * palette[3 * entry] + 0.59 * palette[3 * entry + 1] + 0.11 * palette[3 * entry + 2];
}

std::vector<std::string> asset_warnings(const ShowAsset& asset, const PictureView& picture,
                                        const PictureLookup& other)
{
    std::vector<std::string> out;
    if (!picture.pixels || picture.pixel_count == 0)
        return out;
    shape_warning(asset, picture, &out);
    // What the scene reads of it is judged: the pixels of its part.
    PictureView part = read_part(asset, picture);
    Histogram counts = histogram_of(part);
    size_t total = part.pixel_count;
    key_warnings(asset, counts, total, &out);
    background_colour_warning(asset, picture, &out);
    switch (asset.palette) {
    case PaletteRule::ramp:
        ramp_warnings(asset, picture, counts, other, &out);
        break;
    case PaletteRule::through:
        through_warning(asset, picture, counts, other, &out);
        break;
    case PaletteRule::values:
        values_warning(asset, counts, total, &out);
        break;
    case PaletteRule::own:
    case PaletteRule::palette_only:
    case PaletteRule::shape:
    case PaletteRule::unused:
        break;
    }
    ramp_palette_warning(asset, picture, &out);
    read_with_warnings(asset, picture, other, &out);
    scene_entry_warning(asset, counts, total, &out);
    return out;
}
