#include "entry_kinds.h"

#include <algorithm>

#include "data/object_file.h"
#include "writers/archive_writer.h"

namespace {

bool same_name(const std::string& a, const std::string& b)
{
    return fold_archive_name(a) == fold_archive_name(b);
}

// The size each entry's scene reads (the table's read_width x read_rows,
// or its exact size): those are filled; a picture the scene lays at one
// place is bounded by the frame from there; any other by the frame.
FitRule fit_of(const ShowAsset& asset)
{
    if (asset.read_width != 0 && asset.read_rows != 0)
        return {FitKind::fill, asset.read_width, asset.read_rows};
    if (asset.width != 0 && asset.height != 0)
        return {FitKind::fill, asset.width, asset.height};
    // As wide as the scene reads, as high as it likes (the end text).
    if (asset.width != 0)
        return {FitKind::width, asset.width, asset.max_pixels / asset.width};
    // Laid with its corner at (left, top) of a 640x480 frame.
    if (asset.left >= 0 && asset.top >= 0)
        return {FitKind::within, 640 - asset.left, 480 - asset.top};
    // Laid over another at its place: as that one.
    if (asset.read_with[0] != '\0') {
        if (const ShowAsset* under = find_show_asset(asset.read_with))
            return fit_of(*under);
    }
    // Read for its palette only, or never shown: any size a frame holds.
    return {FitKind::within, 640, 480};
}

}  // namespace

bool entry_kind_of(const std::string& name, const std::vector<std::string>& object_textures, EntryKind* kind)
{
    *kind = EntryKind();
    if (const ShowAsset* asset = find_show_asset(name)) {
        kind->name = asset->name;
        kind->format = asset->format;
        kind->rule = asset->palette;
        kind->palette_from = asset->palette_from;
        kind->fit = fit_of(*asset);
        kind->scene = asset->scene;
        kind->backdrop_ramp = same_name(name, gallery_background_asset.name);
        return true;
    }
    for (const std::string& texture : object_textures) {
        if (same_name(name, texture)) {
            kind->name = texture;
            kind->format = AssetFormat::gif;
            kind->rule = PaletteRule::through;
            kind->palette_from = object_background_asset.name;
            kind->fit = {FitKind::fill, texture_size, texture_size};
            kind->scene = object_file_asset.scene;
            kind->object_texture = true;
            return true;
        }
    }
    return false;
}

Reserved reserved_entries(const std::string& name)
{
    Reserved r;
    const ShowAsset* asset = find_show_asset(name);
    if (!asset)
        return r;
    // The value the scene treats apart (the table's key): its surroundings,
    // glass or transparency keep it; a shape's value is the shape itself.
    if (asset->key >= 0 && asset->key_use != KeyUse::shape) {
        r.transparent = asset->key;
        if (asset->key_use == KeyUse::background)
            r.kept.push_back(asset->key);
    }
    // Entries of its palette the scene draws other things in.
    for (int v = 0; v < 256; ++v) {
        if (asset->scene_entries.contains(v) && v != r.transparent)
            r.kept.push_back(v);
    }
    std::sort(r.kept.begin(), r.kept.end());
    // What the table says in words only: the logo's rim is its entry 1, which
    // the title lights white and dims; the object's background keeps its 0
    // for the border no face reaches; the end text is light on black.
    if (same_name(name, title_logo_asset.name)) {
        r.rim = 1;
        r.kept.insert(std::upper_bound(r.kept.begin(), r.kept.end(), 1), 1);
    } else if (same_name(name, object_background_asset.name)) {
        r.kept = {0};
    } else if (same_name(name, scroll_picture_asset.name)) {
        r.black_is_clear = true;
    }
    r.why = asset->values;
    return r;
}
