/*
 * Gathers the entry constants of the header into one table at compile time, and answers from it
 * what a picture may measure, how its palette is used and whether a pack is complete. Names are
 * matched through fold throughout, so case never matters. pack_faults looks each packed entry up
 * in the table and passes it to the texture or the entry check, the latter relying on
 * asset_size_fault, which takes its upper bound from asset_limit. The remaining functions turn an
 * entry's fields into words. The table is constant and no other state is kept, so calls may come
 * in any order.
 */
#include "data/show_assets.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/format_text.h"
#include "data/object_file.h"

namespace {

// The terms follow the groups make_assets copies, 76 in all. Too small a sum makes it write past
// the array, which fails to compile; too large a sum leaves blank entries at the end, which
// pack_faults would report as missing.
constexpr size_t asset_count = 4 + gallery_photo_count + 1 + 2 + 3 + glyph_count + 1 + 2 + 2 + 2;

// The order of copying is the order of the show, which the missing-entry messages and
// assets_coloured_by inherit. object_texture_asset is left out: it has no name of its own to be
// looked up by.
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

// The table lives as long as the program, so pointers from find_show_asset stay valid, and
// pack_faults can turn one into an index by subtracting the table's start.
constexpr std::array<ShowAsset, asset_count> assets = make_assets();

// Folds A..Z only, whatever the locale; other bytes pass unchanged.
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
    // A wrong format ends the check, so one mistake does not also raise a size fault.
    if (packed.format != rule.format) {
        faults->push_back(quoted + " is " + format_name(packed.format) + "; " + rule.scene + " reads " +
                          format_name(rule.format));
        return;
    }
    // An object file has no width or height to judge.
    if (rule.format == AssetFormat::object)
        return;
    std::string fault = asset_size_fault(rule, packed.width, packed.height, packed.width * packed.height);
    if (!fault.empty())
        faults->push_back(quoted + ": " + fault);
}

void check_texture(const PackedAsset& packed, std::vector<std::string>* faults)
{
    std::string quoted = "\"" + packed.name + "\"";
    // pack_faults has already marked the table entry as made, so the clash gives this message
    // without a second one calling the entry missing.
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

std::span<const ShowAsset> show_assets()
{
    return assets;
}

// Scans the table, folding both sides: "tunnel02.gif" finds TUNNEL02.GIF. Returns null for an
// unknown name, the empty one included.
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
    // The longer wording is for entries that accept more than they read: TUNNEL02.GIF takes
    // 4194304 pixels but 256x256 are read. A photo's limit equals its 320x200, so it gets "the
    // gallery can use".
    if (asset.read_width != 0 && asset.max_pixels > asset.read_width * asset.read_rows)
        return {asset.max_pixels, format_text("the show decodes for %s, which reads %dx%d of it", asset.scene,
                                              asset.read_width, asset.read_rows)};
    return {asset.max_pixels, std::string(asset.scene) + " can use"};
}

PictureLimit object_texture_limit()
{
    return {texture_size * texture_size, "an object's texture can use"};
}

// Returns only the first fault found, so the order of the tests decides the message. The upper
// bound is judged by width x height, the lower one by `pixels`, which the caller supplies.
std::string asset_size_fault(const ShowAsset& asset, int64_t width, int64_t height, int64_t pixels)
{
    long long w = width;
    long long h = height;
    // Too many pixels first: the decoders refuse such a picture before
    // they decode it, in these words.
    if (width >= 0 && height >= 0) {
        // The guard above keeps negative sizes out of these casts, which would turn them into huge
        // unsigned numbers.
        std::string over = picture_over_limit(static_cast<uint64_t>(width), static_cast<uint64_t>(height),
                                              asset_limit(asset));
        if (!over.empty())
            return over;
    }
    if (asset.width != 0 && asset.height != 0 && (width != asset.width || height != asset.height))
        return format_text("the picture is %lldx%lld; %s needs exactly %dx%d", w, h, asset.scene, asset.width,
                           asset.height);
    if (asset.width != 0 && width != asset.width)
        return format_text("the picture is %lldx%lld; %s needs it %d pixels wide", w, h, asset.scene, asset.width);
    // Only the count matters for entries of free width: 128x512 passes for TUNNEL02.GIF as it
    // holds 65536 pixels. With a fixed width the shortage can be told in rows: kolmvara.pcx at
    // 256x200 has 51200 of 65536 pixels and "needs at least 256 rows".
    if (pixels < asset.min_pixels) {
        if (asset.width != 0 && asset.read_rows != 0)
            return format_text("the picture is %lldx%lld; %s needs at least %d rows", w, h, asset.scene,
                               asset.read_rows);
        if (asset.read_width != 0)
            return format_text("the picture is %lldx%lld; %s reads %d rows of %d, so it needs at least %d pixels",
                               w, h, asset.scene, asset.read_rows, asset.read_width, asset.min_pixels);
        return format_text("the picture is %lldx%lld; %s needs at least %d pixels", w, h, asset.scene,
                           asset.min_pixels);
    }
    // Reached by a negative size that broke none of the rules above, as with an entry that has no
    // fixed width and no minimum.
    if (width < 0 || height < 0)
        return format_text("the picture is %lldx%lld", w, h);
    return "";
}

std::string asset_label(const ShowAsset& asset)
{
    if (asset.name[0] != '\0')
        return asset.name;
    return std::string("each texture ") + object_file_asset.name + " names";
}

std::vector<const ShowAsset*> assets_coloured_by(const ShowAsset& asset)
{
    std::vector<const ShowAsset*> out;
    // Entries shown through their own palette have an empty palette_from, so an empty name would
    // match them all.
    if (asset.name[0] == '\0')
        return out;
    for (const ShowAsset& other : assets) {
        if (fold(other.palette_from) == fold(asset.name))
            out.push_back(&other);
    }
    return out;
}

namespace {

// "TUNNEL02.GIF", "fot1.gif .. fenwur.gif" (eleven entries), "Vorn.Y3D's
// textures": the entries shown through a palette, shortly.
std::string coloured_list(const std::vector<const ShowAsset*>& entries)
{
    std::string text;
    for (size_t i = 0; i < entries.size();) {
        // A run of entries of one rule and scene (the photos) is named by
        // its first and last.
        size_t end = i + 1;
        // Scenes are compared as strings because equal literals need not share an address. Only
        // neighbours are joined, so a run depends on the table's order.
        while (end < entries.size() && entries[end]->palette == entries[i]->palette &&
               std::string(entries[end]->scene) == entries[i]->scene && entries[end]->format == entries[i]->format)
            ++end;
        // "and" goes before the last run only, the one that reaches the end of the list.
        if (!text.empty())
            text += end == entries.size() ? " and " : ", ";
        std::string name = entries[i]->format == AssetFormat::object ? std::string(entries[i]->name) + "'s textures"
                                                                       : entries[i]->name;
        // Three or more entries become a range, as the eleven photos do: "fot1.gif .. fenwur.gif".
        // Two are both named.
        if (end - i > 2)
            text += name + " .. " + entries[end - 1]->name;
        else if (end - i == 2)
            text += name + (end == entries.size() ? " and " : ", ") + entries[i + 1]->name;
        else
            text += name;
        i = end;
    }
    return text;
}

}  // namespace

std::string palette_note(const ShowAsset& asset)
{
    std::string from = asset.palette_from;
    std::string text;
    // A rule that adds nothing leaves the text empty, which the last step uses to choose how its
    // clause begins.
    switch (asset.palette) {
    case PaletteRule::own:
        break;
    case PaletteRule::palette_only:
        text = "only its palette is used, as the scene's colours; its pixels never show";
        break;
    case PaletteRule::through:
        text = asset.format == AssetFormat::object
                   ? "its textures are shown through " + from + "'s palette; their own palettes are not used"
                   : "shown through " + from + "'s palette; its own palette is not used";
        break;
    case PaletteRule::ramp:
        text = "its values are light added onto the indices of " + from + " beneath and shown through " + from +
               "'s palette; its own palette is not used";
        break;
    case PaletteRule::values:
        text = "its values are numbers the scene reads, not colours; its palette is not used";
        break;
    case PaletteRule::shape:
        text = format_text("only its pixels of value %d are drawn, as a shape in the scene's colours; other "
                           "values are transparent and its palette is not used",
                           asset.key);
        break;
    case PaletteRule::unused:
        text = "loaded and never shown: neither its pixels nor its palette are used";
        break;
    }
    std::vector<const ShowAsset*> coloured = assets_coloured_by(asset);
    // pas2.gif has no text yet and gets "its palette also colours Finestr.gif"; TUNNEL01.GIF
    // already has its palette-only text, so "; it also colours TUNNEL02.GIF" is added to it.
    if (!coloured.empty())
        text += (text.empty() ? "its palette also colours " : "; it also colours ") + coloured_list(coloured);
    return text;
}

// Covers the same rules as palette_note, so a new PaletteRule needs a case in both; without one
// this returns an empty string.
std::string palette_rule_text(const ShowAsset& asset)
{
    std::string from = asset.palette_from;
    switch (asset.palette) {
    case PaletteRule::own:
        return "its own palette";
    case PaletteRule::palette_only:
        return "palette only";
    case PaletteRule::through:
        return "through " + from + "'s palette";
    case PaletteRule::ramp:
        return "light added onto " + from + "'s ramp";
    case PaletteRule::values:
        return "values";
    case PaletteRule::shape:
        return format_text("a shape (%d)", asset.key);
    case PaletteRule::unused:
        return "not shown";
    }
    return "";
}

// Goes from the strictest rule to the loosest, and the first that fits decides the wording.
std::string asset_size_text(const ShowAsset& asset)
{
    if (asset.format == AssetFormat::object)
        return "any";
    if (asset.width != 0 && asset.height != 0)
        return format_text("%dx%d", asset.width, asset.height);
    // The size to make, then what is taken besides and which part of it
    // the scene reads.
    std::string made = asset.read_width != 0 ? format_text("%dx%d", asset.read_width, asset.read_rows) : "";
    if (asset.width != 0) {
        // Divisions round down: battle2.gif allows 4194304 / 2855 = 1469 rows, and one more would
        // pass its limit. scroll.pcx has a minimum of 1 pixel, and 1 / 256 is 0, so std::max
        // raises it to 1 row.
        std::string rows = format_text("%d wide, %d to %d rows", asset.width,
                                       std::max(1, asset.min_pixels / asset.width), asset.max_pixels / asset.width);
        if (made.empty())
            return rows;
        return made + format_text(" (accepted: %s, of which the first %d are read)", rows.c_str(), asset.read_rows);
    }
    if (!made.empty())
        return made + format_text(" (accepted: %d to %d pixels, read as %d rows of %d)", asset.min_pixels,
                                  asset.max_pixels, asset.read_rows, asset.read_width);
    if (asset.min_pixels == asset.max_pixels)
        return format_text("%d pixels", asset.max_pixels);
    // The table's entries that get this far have no minimum, so only the upper bound is told.
    return format_text("any size up to %d pixels", asset.max_pixels);
}

// Goes through the pack first and then the table, so faults of packed entries precede the missing
// ones. made[i] stands for assets[i].
std::vector<std::string> pack_faults(const std::vector<PackedAsset>& pack)
{
    std::vector<std::string> faults;
    std::vector<bool> made(assets.size(), false);
    for (size_t i = 0; i < pack.size(); ++i) {
        const PackedAsset& packed = pack[i];
        std::string folded = fold(packed.name);
        int copies = 0;
        // Counts the copies of a name from its first occurrence only. For a, b, A the counts are
        // 2, 1 and 0: the third finds the first before itself and stops. Later copies are thus
        // skipped, their format and size unchecked.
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
        // Marked before the checks, so an entry of the wrong format or size is not reported as
        // missing too.
        if (rule)
            made[static_cast<size_t>(rule - assets.data())] = true;
        // The texture flag is tested before the rule, so a texture bearing a table entry's name
        // goes to check_texture, which reports the clash.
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
