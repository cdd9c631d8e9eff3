// The show's assets, listed once: every archive entry a scene reads, its
// format, the scene that reads it and the sizes that scene can use. The
// scenes load by these entries, the data check goes through them, and the
// asset tool checks the pack it makes against them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/picture_limit.h"

enum class AssetFormat { gif, pcx, object };

// How the scene that reads a picture shows its pixels: what a pack maker's
// picture must be turned into to look right in the show.
enum class PaletteRule {
    own,           // through its own palette, which is the scene's while it shows
    palette_only,  // only its palette is read (it becomes the scene's); its pixels never show
    through,       // through the palette of another entry (palette_from); its own is not read
    ramp,          // its values are added onto the ramp of palette_from's palette: light on a backdrop
    values,        // its values are numbers the scene reads (heights, thresholds), not colours
    shape,         // index 0 is a shape the scene draws in colours of its own; other values are not drawn
    unused,        // loaded and never shown
};

// One archive entry the show reads, and what its scene needs of it.
struct ShowAsset {
    char name[16] = {};       // the archive name (13 characters at most), zero-terminated
    AssetFormat format = AssetFormat::gif;
    const char* scene = "";   // who reads it, for messages: "the title"
    int32_t width = 0;        // the width it must have; 0 for any
    int32_t height = 0;       // the height it must have; 0 for any
    int32_t min_pixels = 0;   // at least this many pixels
    // The largest picture the scene can use: one that declares more is
    // refused before it is decoded.
    int32_t max_pixels = 0;
    PaletteRule palette = PaletteRule::own;
    const char* palette_from = "";  // through and ramp: the entry whose palette it is shown with
};

// --- the sizes the scenes' effects rely on -----------------------------------

// The largest frame of the show (the title's and the gallery's): no more
// of a picture drawn into it, or read only for its palette, can be used.
constexpr int32_t frame_picture_max_pixels = 640 * 480;
constexpr int32_t title_picture_max_pixels = frame_picture_max_pixels;
constexpr int32_t object_background_max_pixels = frame_picture_max_pixels;
// A 256x256 texture: texel (column c, row r) at r x 256 + c, indexed by
// a 16-bit value, so every texture must hold this many bytes.
constexpr int32_t texture_bytes = 65536;
// The gallery's photos are read as 320x200; its background as 480 rows of
// this many columns.
constexpr int32_t gallery_background_stride = 2855;
constexpr int32_t gallery_photo_max_pixels = 320 * 200;
constexpr int32_t gallery_background_max_pixels = gallery_background_stride * 480;
// 0GLYPH.GIF .. 47GLYPH.GIF: 150x150.
constexpr int32_t glyph_count = 48;
constexpr int32_t glyph_side = 150;
constexpr int32_t glyph_bytes = glyph_side * glyph_side;
constexpr int32_t scenery_texture_size = 128000;  // 640x200
constexpr int32_t window_frame_size = 64000;       // 320x200
// The closing picture is 256 rows of 256; the scroll text 256 pixels wide
// and as high as PCX allows.
constexpr int32_t closing_picture_width = 256;
constexpr int32_t closing_picture_bytes = 65536;
constexpr int32_t scroll_picture_max_pixels = closing_picture_width * 65535;

// --- the entries, by scene ----------------------------------------------------

inline constexpr ShowAsset title_logo_asset{"logo1.GIF", AssetFormat::gif, "the title", 0, 0, 0,
                                            title_picture_max_pixels};
inline constexpr ShowAsset title_threshold_asset{"logof.GIF", AssetFormat::gif, "the title", 0, 0, 0,
                                                 title_picture_max_pixels, PaletteRule::values};
// Copied whole into a 640x480 frame.
inline constexpr ShowAsset title_backdrop_asset{"present.GIF", AssetFormat::gif, "the title", 0, 0,
                                                frame_picture_max_pixels, title_picture_max_pixels};
inline constexpr ShowAsset title_picture_asset{"presents.GIF", AssetFormat::gif, "the title", 0, 0, 0,
                                               title_picture_max_pixels};

constexpr int gallery_photo_count = 11;
// In the order the gallery's slots show them.
inline constexpr ShowAsset gallery_photo_assets[gallery_photo_count] = {
    {"fot1.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"ovalt.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"fot2.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"qek.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"fot3.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"yrno.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"fot4.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"pemsa.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"fot5.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"dravil.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
    {"fenwur.gif", AssetFormat::gif, "the gallery", 320, 200, 0, gallery_photo_max_pixels, PaletteRule::ramp, "battle2.gif"},
};
inline constexpr ShowAsset gallery_background_asset{"battle2.gif", AssetFormat::gif, "the gallery", 0, 0,
                                                    gallery_background_max_pixels, gallery_background_max_pixels};

// Only the palette of the first is used.
inline constexpr ShowAsset tunnel_palette_asset{"TUNNEL01.GIF", AssetFormat::gif, "the tunnel", 0, 0, 0,
                                                frame_picture_max_pixels, PaletteRule::palette_only};
inline constexpr ShowAsset tunnel_texture_asset{"TUNNEL02.GIF", AssetFormat::gif, "the tunnel", 0, 0,
                                                texture_bytes, texture_bytes, PaletteRule::through, "TUNNEL01.GIF"};

// Two textures and a third that is never drawn, so its size does not matter.
inline constexpr ShowAsset rotating_texture_assets[3] = {
    {"ROTEX1.GIF", AssetFormat::gif, "the rotating texture", 0, 0, texture_bytes, texture_bytes, PaletteRule::values},
    {"ROTEX2.GIF", AssetFormat::gif, "the rotating texture", 0, 0, texture_bytes, texture_bytes, PaletteRule::values},
    {"ROTEX3.GIF", AssetFormat::gif, "the rotating texture", 0, 0, 0, frame_picture_max_pixels, PaletteRule::unused},
};

// Glyph j (0..glyph_count - 1): "<j>GLYPH.GIF", the decimal digits of j
// without leading zeros.
static_assert(glyph_count <= 100, "glyph_asset writes at most two digits");
constexpr ShowAsset glyph_asset(int32_t j)
{
    ShowAsset asset{"", AssetFormat::gif, "the glyph tunnel", 0, 0, glyph_bytes, glyph_bytes, PaletteRule::shape};
    int n = 0;
    if (j >= 10)
        asset.name[n++] = static_cast<char>('0' + j / 10);
    asset.name[n++] = static_cast<char>('0' + j % 10);
    for (char c : {'G', 'L', 'Y', 'P', 'H', '.', 'G', 'I', 'F'})
        asset.name[n++] = c;
    return asset;
}
inline constexpr ShowAsset glyph_texture_asset{"TUNROTX1.GIF", AssetFormat::gif, "the glyph tunnel", 0, 0,
                                               texture_bytes, texture_bytes};

// Only the background's palette is used.
inline constexpr ShowAsset object_background_asset{"Vorn.GIF", AssetFormat::gif, "the object scene", 0, 0, 0,
                                                   object_background_max_pixels, PaletteRule::palette_only};
// The object, its textures (256x256 pictures) named inside it.
inline constexpr ShowAsset object_file_asset{"Vorn.Y3D", AssetFormat::object, "the object scene", 0, 0, 0, 0};

inline constexpr ShowAsset window_scenery_asset{"pas2.gif", AssetFormat::gif, "the window scene", 0, 0,
                                                scenery_texture_size, scenery_texture_size};
inline constexpr ShowAsset window_frame_asset{"Finestr.gif", AssetFormat::gif, "the window scene", 0, 0,
                                              window_frame_size, window_frame_size, PaletteRule::through, "pas2.gif"};

inline constexpr ShowAsset closing_picture_asset{"kolmvara.pcx", AssetFormat::pcx, "the closing scene",
                                                 closing_picture_width, 0, closing_picture_bytes,
                                                 closing_picture_bytes};
inline constexpr ShowAsset scroll_picture_asset{"scroll.pcx", AssetFormat::pcx, "the closing scene",
                                                closing_picture_width, 0, 1, scroll_picture_max_pixels, PaletteRule::through, "kolmvara.pcx"};

// --- the whole list -----------------------------------------------------------

// Every entry the show reads, in the order of the show.
std::span<const ShowAsset> show_assets();

// The entry of show_assets() with this name (A..Z folded), or none.
const ShowAsset* find_show_asset(const std::string& name);

// The decoders' limit for `asset`: its max_pixels, "<scene> can use".
PictureLimit asset_limit(const ShowAsset& asset);

// The size rules of a WxH picture holding `pixels` pixels, in the order
// exact size, width, fewest pixels, most pixels; "" when it meets them,
// otherwise what is wrong ("the picture is 320x199; the gallery needs
// exactly 320x200").
std::string asset_size_fault(const ShowAsset& asset, int64_t width, int64_t height, int64_t pixels);

// An object's textures are 256x256 pictures.
PictureLimit object_texture_limit();

// One entry of a pack as its maker made it.
struct PackedAsset {
    std::string name;
    AssetFormat format = AssetFormat::gif;
    int64_t width = 0;  // pictures only
    int64_t height = 0;
    bool object_texture = false;  // a texture the object names, not an entry of the list
};

// What keeps `pack` from being the show's: an entry of the list missing or
// made more than once, one in another format or of a size its rule refuses,
// an object texture that is not 256x256, an entry the show does not read.
// One message per fault, each naming the entry; none for a good pack.
std::vector<std::string> pack_faults(const std::vector<PackedAsset>& pack);
