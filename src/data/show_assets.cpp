/*
 * Joins the header's constants into one compile-time table, in the order of the show, and checks
 * pictures and packs against it. find_show_asset looks an entry up by its folded name,
 * asset_size_fault holds one picture to one entry's size rules, and pack_faults uses both to judge
 * a whole pack. The checks answer with message text, where an empty string or an empty list means
 * that nothing is wrong. The table is constant and no other state is shared, so the calls can come
 * in any order.
 */
#include "data/show_assets.h"

#include <array>
#include <cstdio>

#include "core/format_text.h"
#include "data/object_file.h"

namespace {

// Must equal the number of entries make_assets appends: 76, with 11 photos and 48 glyphs. Too
// small a sum stops the build, since the constant evaluation would write past the array. Too large
// a sum compiles but leaves nameless entries at the end, which pack_faults would then report as
// missing.
constexpr size_t asset_count = 4 + gallery_photo_count + 1 + 2 + 3 + glyph_count + 1 + 2 + 2 + 2;

constexpr std::array<ShowAsset, asset_count> make_assets()
{
    std::array<ShowAsset, asset_count> assets{};
    size_t n = 0;
    for (const ShowAsset& asset : {title_logo_asset, title_threshold_asset, title_backdrop_asset, title_picture_asset})
        assets[n++] = asset;
    for (const ShowAsset& asset : gallery_photo_assets)
        assets[n++] = asset;
    for (const ShowAsset& asset : {gallery_background_asset, tunnel_palette_asset, tunnel_texture_asset})
        assets[n++] = asset;
    for (const ShowAsset& asset : rotating_texture_assets)
        assets[n++] = asset;
    for (int32_t j = 0; j < glyph_count; ++j)
        assets[n++] = glyph_asset(j);
    for (const ShowAsset& asset : {glyph_texture_asset, object_background_asset, object_file_asset,
                                   window_scenery_asset, window_frame_asset, closing_picture_asset,
                                   scroll_picture_asset})
        assets[n++] = asset;
    return assets;
}

constexpr std::array<ShowAsset, asset_count> assets = make_assets();

// Folds ASCII A..Z only, whatever the locale; other bytes pass unchanged.
std::string fold(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return out;
}

const char* format_name(AssetFormat format)
{
    switch (format) {
    case AssetFormat::gif:
        return "a GIF picture";
    case AssetFormat::pcx:
        return "a PCX picture";
    case AssetFormat::object:
        return "an object file";
    }
    return "";
}

// The faults of one packed entry against its rule.
void check_packed(const PackedAsset& packed, const ShowAsset& rule, std::vector<std::string>* faults)
{
    std::string quoted = "\"" + packed.name + "\"";
    // A wrong format ends the check here, because the size rules describe another kind of file.
    if (packed.format != rule.format) {
        faults->push_back(quoted + " is " + format_name(packed.format) + "; " + rule.scene + " reads " +
                          format_name(rule.format));
        return;
    }
    if (rule.format == AssetFormat::object)
        return;
    std::string fault = asset_size_fault(rule, packed.width, packed.height, packed.width * packed.height);
    if (!fault.empty())
        faults->push_back(quoted + ": " + fault);
}

void check_texture(const PackedAsset& packed, std::vector<std::string>* faults)
{
    std::string quoted = "\"" + packed.name + "\"";
    if (find_show_asset(packed.name)) {
        faults->push_back(quoted + " is named as one of the object's textures and as an entry of its own");
        return;
    }
    if (packed.format != AssetFormat::gif) {
        faults->push_back(quoted + " is " + format_name(packed.format) + "; an object's texture is a GIF picture");
        return;
    }
    if (packed.width != texture_size || packed.height != texture_size)
        faults->push_back(format_text("\"%s\": the picture is %lldx%lld; an object's texture is %dx%d",
                                      packed.name.c_str(), static_cast<long long>(packed.width),
                                      static_cast<long long>(packed.height), texture_size, texture_size));
}

}  // namespace

// The span, like the pointers find_show_asset returns, stays valid for the whole run, as the table
// has static storage.
std::span<const ShowAsset> show_assets()
{
    return assets;
}

const ShowAsset* find_show_asset(const std::string& name)
{
    std::string folded = fold(name);
    for (const ShowAsset& asset : assets) {
        if (fold(asset.name) == folded)
            return &asset;
    }
    return nullptr;
}

PictureLimit asset_limit(const ShowAsset& asset)
{
    return {asset.max_pixels, std::string(asset.scene) + " can use"};
}

PictureLimit object_texture_limit()
{
    return {texture_size * texture_size, "an object's texture can use"};
}

std::string asset_size_fault(const ShowAsset& asset, int64_t width, int64_t height, int64_t pixels)
{
    long long w = width;
    long long h = height;
    // A zero in the rule means any size, so this applies only where both sides are fixed, as for
    // the photos at 320x200.
    if (asset.width != 0 && asset.height != 0 && (width != asset.width || height != asset.height))
        return format_text("the picture is %lldx%lld; %s needs exactly %dx%d", w, h, asset.scene, asset.width,
                           asset.height);
    if (asset.width != 0 && width != asset.width)
        return format_text("the picture is %lldx%lld; %s needs it %d pixels wide", w, h, asset.scene, asset.width);
    // Tests the count and not the shape: a 640x400 title backdrop holds 256000 pixels, short of
    // the 307200 its rule asks for.
    if (pixels < asset.min_pixels)
        return format_text("the picture is %lldx%lld; %s needs at least %d pixels", w, h, asset.scene,
                           asset.min_pixels);
    // Must come before the casts below: as unsigned values, -1 x -1 multiplies to 1 and would pass
    // as a picture of one pixel.
    if (width < 0 || height < 0)
        return format_text("the picture is %lldx%lld", w, h);
    return picture_over_limit(static_cast<uint64_t>(width), static_cast<uint64_t>(height), asset_limit(asset));
}

std::vector<std::string> pack_faults(const std::vector<PackedAsset>& pack)
{
    std::vector<std::string> faults;
    std::vector<bool> made(assets.size(), false);
    for (size_t i = 0; i < pack.size(); ++i) {
        const PackedAsset& packed = pack[i];
        std::string folded = fold(packed.name);
        int copies = 0;
        // Counts the copies of this name over the whole pack. Meeting an earlier copy ends the
        // loop with the count still zero, and the entry is then skipped: for A, b, a the first
        // pass counts 2 and the third stops at once.
        for (size_t k = 0; k < pack.size(); ++k) {
            if (fold(pack[k].name) == folded) {
                if (k < i)
                    break;  // reported with its first copy
                ++copies;
            }
        }
        if (copies == 0)
            continue;
        if (copies > 1)
            faults.push_back(format_text("\"%s\" is made %d times; the archive holds each name once",
                                         packed.name.c_str(), copies));
        const ShowAsset* rule = find_show_asset(packed.name);
        // The rule points into assets, so the difference is its index. It is marked before the
        // checks below, so that an entry with a fault is not reported as missing too.
        if (rule)
            made[static_cast<size_t>(rule - assets.data())] = true;
        if (packed.object_texture)
            check_texture(packed, &faults);
        else if (rule)
            check_packed(packed, *rule, &faults);
        else
            faults.push_back("\"" + packed.name + "\" is not an entry the show reads");
    }
    for (size_t i = 0; i < assets.size(); ++i) {
        if (!made[i])
            faults.push_back(std::string("\"") + assets[i].name + "\" is missing; " + assets[i].scene + " reads it");
    }
    return faults;
}
