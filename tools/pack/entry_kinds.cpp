#include "entry_kinds.h"

#include "data/object_file.h"
#include "writers/archive_writer.h"

namespace {

bool same_name(const std::string& a, const std::string& b)
{
    return fold_archive_name(a) == fold_archive_name(b);
}

// The size each entry's scene reads: exact sizes are filled, "any size" is
// bounded by the frame the scene draws it into.
FitRule fit_of(const ShowAsset& asset)
{
    std::string name = asset.name;
    if (same_name(name, title_logo_asset.name))
        return {FitKind::within, 640 - logo_column, 480 - logo_row};
    if (same_name(name, title_threshold_asset.name))
        return {FitKind::within, 640 - logo_column, 480 - logo_row};  // then to the logo's own size
    if (same_name(name, title_backdrop_asset.name))
        return {FitKind::fill, 640, 480};
    if (same_name(name, title_picture_asset.name))
        return {FitKind::within, 640 - 220, 480 - 200};  // placed at column 220, row 200
    if (same_name(name, gallery_background_asset.name))
        return {FitKind::fill, gallery_background_stride, 480};
    if (same_name(name, window_scenery_asset.name))
        return {FitKind::fill, 640, 200};
    if (same_name(name, window_frame_asset.name))
        return {FitKind::fill, 320, 200};
    if (same_name(name, closing_picture_asset.name))
        return {FitKind::fill, closing_picture_width, closing_picture_bytes / closing_picture_width};
    if (same_name(name, scroll_picture_asset.name))
        return {FitKind::width, closing_picture_width, 65535};
    if (asset.width != 0 && asset.height != 0)
        return {FitKind::fill, asset.width, asset.height};
    if (asset.min_pixels == texture_bytes)
        return {FitKind::fill, 256, 256};
    if (asset.min_pixels == glyph_bytes)
        return {FitKind::fill, glyph_side, glyph_side};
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
    if (same_name(name, title_logo_asset.name)) {
        r.kept = {0, 1};
        r.transparent = 0;
        r.rim = 1;
        r.why = "0 is the logo's surroundings and 1 its rim, which the title lights white and dims to black";
    } else if (same_name(name, title_picture_asset.name)) {
        r.kept = {0};
        r.transparent = 0;
        r.why = "0 is the black round the picture";
    } else if (same_name(name, glyph_texture_asset.name)) {
        for (int i = 0; i <= 16; ++i)
            r.kept.push_back(i);
        for (int i = 242; i <= 255; ++i)
            r.kept.push_back(i);
        r.why = "0 to 16 and 242 to 255 are the colours the glyphs cycle through";
    } else if (same_name(name, object_background_asset.name)) {
        r.kept = {0};
        r.why = "0 is the tone of the border no face reaches";
    } else if (same_name(name, window_frame_asset.name)) {
        r.transparent = 255;
        r.why = "255 is the glass the view shows through";
    } else if (same_name(name, scroll_picture_asset.name)) {
        r.transparent = 0;
        r.black_is_clear = true;
        r.why = "0 lets the closing picture show";
    }
    return r;
}
