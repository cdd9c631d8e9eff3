// The show's assets, listed once: every archive entry a scene reads, its
// format, the scene that reads it, the sizes that scene can use, how it
// shows the entry's pixels, which of its colours or values count and what
// the scene does with it. The scenes load by these entries, the data check
// goes through them, the asset tool checks the pack it makes against them,
// brovanel-dat check judges pictures by them (data/asset_advice.h), and
// brovanel-dat entries makes the table of doc/packs.md from them.
#pragma once

#include <cstddef>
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

// What one pixel value (ShowAsset::key) means to the scene, apart from the
// others.
enum class KeyUse {
    none,
    background,   // the index of the frame the picture is laid on: its colour fills the screen around it
    transparent,  // not drawn: the picture beneath shows
    shape,        // the only value drawn, in a colour of the scene's
    glass,        // not drawn: the scenery behind the window shows through
};

// Values or palette entries first..last; first > last runs on past 255
// from 0 (242..16: 242 to 255 and 0 to 16); none while first is -1.
struct ValueRange {
    int16_t first = -1;
    int16_t last = -1;

    constexpr bool empty() const { return first < 0; }
    constexpr bool contains(int value) const
    {
        if (empty())
            return false;
        return first <= last ? value >= first && value <= last : value >= first || value <= last;
    }
};

// One archive entry the show reads, and what its scene needs of it.
struct ShowAsset {
    char name[16] = {};       // the archive name (13 characters at most), zero-terminated
    AssetFormat format = AssetFormat::gif;
    const char* scene = "";   // who reads it, for messages: "the title"
    int32_t width = 0;        // the width it must have; 0 for any
    int32_t height = 0;       // the height it must have; 0 for any
    int32_t min_pixels = 0;   // at least this many pixels
    // The largest picture the scene can use, or for one whose scene reads
    // a part of it, part_picture_max_pixels: one that declares more is
    // refused before it is decoded.
    int32_t max_pixels = 0;
    // The picture a pack maker should make, when the scene reads its pixels
    // as rows of a fixed width: its first read_rows rows of read_width
    // pixels, whatever its own width (0 and 0 when it reads no such part).
    // A larger picture is read for those pixels alone; one of another width
    // shows them scrambled. Neither is refused (unless width and height say
    // so); brovanel-dat check warns of them (data/asset_advice.h).
    int32_t read_width = 0;
    int32_t read_rows = 0;
    PaletteRule palette = PaletteRule::own;
    const char* palette_from = "";  // through and ramp: the entry whose palette it is shown with

    // Where the scene lays it in its frame, its top left corner at column
    // `left`, row `top`; -1 when it has no one place.
    int16_t left = -1;
    int16_t top = -1;

    // --- for a pack maker: what of its pixels and palette counts ---
    int16_t key = -1;                // a value the scene treats apart (key_use), or -1
    KeyUse key_use = KeyUse::none;
    // Entries of its own palette the scene draws other things in: its
    // pixels had better not use them, and their colours must show.
    ValueRange scene_entries{};
    // An entry laid on the same pixels of the frame, pixel for pixel, so
    // it must have this one's size.
    const char* read_with = "";
    const char* values = "";  // which of its colours or values count, and how
    const char* shows = "";   // what the scene does with it, one sentence
};

// --- the sizes the scenes' effects rely on -----------------------------------

// The largest picture the show decodes for a scene that reads only a part
// of it (read_width x read_rows): a larger one holds no more of what the
// scene reads, and a small file declaring a huge picture would cost memory
// and time, so it is refused before it is decoded.
constexpr int32_t part_picture_max_pixels = 2048 * 2048;

// The largest frame of the show (the title's and the gallery's): no more
// of a picture drawn into it, or read only for its palette, can be used.
constexpr int32_t frame_picture_max_pixels = 640 * 480;
constexpr int32_t title_picture_max_pixels = frame_picture_max_pixels;
constexpr int32_t object_background_max_pixels = frame_picture_max_pixels;
// A 256x256 texture: texel (column c, row r) at r x 256 + c, indexed by
// a 16-bit value, so every texture must hold this many bytes.
constexpr int32_t texture_side = 256;
constexpr int32_t texture_bytes = texture_side * texture_side;
// The gallery's photos are read as 320x200; its background as 480 rows of
// this many columns (the stride is the scene's, not the picture's).
constexpr int32_t gallery_background_stride = 2855;
constexpr int32_t gallery_background_rows = 480;
constexpr int32_t gallery_photo_max_pixels = 320 * 200;
constexpr int32_t gallery_background_bytes = gallery_background_stride * gallery_background_rows;
// A rising photo stops short of its values by up to this much: values this
// low never show.
constexpr int32_t gallery_photo_shortfall = 6;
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
// The colours the glyphs cycle through: entries 1..16, then 1, 242..255
// and 0 (a remainder that keeps its sign).
constexpr ValueRange glyph_colours{242, 16};

// --- the entries, by scene ----------------------------------------------------

inline constexpr ShowAsset title_logo_asset{
    .name = "logo1.GIF", .format = AssetFormat::gif, .scene = "the title",
    .max_pixels = title_picture_max_pixels,
    .palette = PaletteRule::own,
    .left = 160, .top = 50,
    .key = 0, .key_use = KeyUse::background,
    .values = "its own palette; 0 is the background (its colour fills the screen); 1 is the rim, which glows "
              "white and dims to black while the logo appears; low values (the default uses 0..63) leave "
              "logof.GIF room to order the reveal",
    .shows = "Laid with its top left corner at column 160, row 50 of the 640x480 frame (what passes column 639 "
             "or row 479 is cut off), it appears pixel by pixel in the order logof.GIF sets and fades to black "
             "on the first cue.",
};
inline constexpr ShowAsset title_threshold_asset{
    .name = "logof.GIF", .format = AssetFormat::gif, .scene = "the title",
    .max_pixels = title_picture_max_pixels,
    .palette = PaletteRule::values,
    .left = 160, .top = 50,
    .read_with = "logo1.GIF",
    .values = "thresholds 0..255: a logo pixel shows once a level falling from 255 to 0 (in about 1.3 s) drops "
              "below this value minus the logo's value; where it is not above the logo's value the pixel never "
              "shows",
    .shows = "Laid over logo1.GIF at the same place, it sets the order in which the logo's pixels appear.",
};
inline constexpr ShowAsset title_backdrop_asset{
    .name = "present.GIF", .format = AssetFormat::gif, .scene = "the title",
    .min_pixels = frame_picture_max_pixels, .max_pixels = part_picture_max_pixels,
    .read_width = 640, .read_rows = 480,
    .palette = PaletteRule::own,
    .values = "its own palette, all 256 entries",
    .shows = "Fills the screen on the third cue, fading in from black to its palette.",
};
inline constexpr ShowAsset title_picture_asset{
    .name = "presents.GIF", .format = AssetFormat::gif, .scene = "the title",
    .max_pixels = title_picture_max_pixels,
    .palette = PaletteRule::own,
    .left = 220, .top = 200,
    .key = 0, .key_use = KeyUse::background,
    .values = "its own palette; 0 is the background (its colour fills the screen)",
    .shows = "Laid with its top left corner at column 220, row 200 of the 640x480 frame on the second cue, its "
             "palette fading in from black.",
};

constexpr int gallery_photo_count = 11;
template <size_t N>
constexpr ShowAsset gallery_photo(const char (&name)[N], int16_t left, int16_t top)
{
    static_assert(N <= sizeof(ShowAsset::name));
    ShowAsset asset{
        .format = AssetFormat::gif, .scene = "the gallery",
        .width = 320, .height = 200, .max_pixels = gallery_photo_max_pixels,
        .read_width = 320, .read_rows = 200,
        .palette = PaletteRule::ramp, .palette_from = "battle2.gif",
        .left = left, .top = top,
        .values = "light 0..~160, added to the index of battle2.gif beneath (a sum over 255 shows 255); a rising "
                  "photo stays up to 6 below its values, so 6 and less stay dark; rows 0 and 199 never show",
        .shows = "Rises out of the scrolling backdrop at its own place in the 640x480 frame on its cue, and melts "
                 "away sideways while the next one rises.",
    };
    for (size_t i = 0; i < N; ++i)
        asset.name[i] = name[i];
    return asset;
}
// In the order the gallery's slots show them, each at its place in the
// 640x480 frame (slot 4's passes column 639 and goes on into the next rows).
inline constexpr ShowAsset gallery_photo_assets[gallery_photo_count] = {
    gallery_photo("fot1.gif", 0, 0),      gallery_photo("ovalt.gif", 320, 250), gallery_photo("fot2.gif", 100, 150),
    gallery_photo("qek.gif", 20, 240),    gallery_photo("fot3.gif", 400, 57),   gallery_photo("yrno.gif", 120, 80),
    gallery_photo("fot4.gif", 320, 200),  gallery_photo("pemsa.gif", 125, 25),  gallery_photo("fot5.gif", 200, 126),
    gallery_photo("dravil.gif", 32, 250), gallery_photo("fenwur.gif", 160, 140),
};
inline constexpr ShowAsset gallery_background_asset{
    .name = "battle2.gif", .format = AssetFormat::gif, .scene = "the gallery",
    .width = gallery_background_stride,
    .min_pixels = gallery_background_bytes, .max_pixels = part_picture_max_pixels,
    .read_width = gallery_background_stride, .read_rows = gallery_background_rows,
    .palette = PaletteRule::own,
    .values = "its own palette is the gallery's and must be one ramp from dark (0) to light (255), as the photos' "
              "values are added to its indices; low values (the default stays under 120) leave the photos room",
    .shows = "Scrolls from right to left behind the photos, about 54 columns a second, 640 of its columns at a "
             "time.",
};

inline constexpr ShowAsset tunnel_palette_asset{
    .name = "TUNNEL01.GIF", .format = AssetFormat::gif, .scene = "the tunnel",
    .max_pixels = frame_picture_max_pixels,
    .palette = PaletteRule::palette_only,
    .values = "only its palette: the tunnel's colours, TUNNEL02.GIF's included",
    .shows = "Its palette is set when the tunnel starts and after each white flash; its pixels never show.",
};
inline constexpr ShowAsset tunnel_texture_asset{
    .name = "TUNNEL02.GIF", .format = AssetFormat::gif, .scene = "the tunnel",
    .min_pixels = texture_bytes, .max_pixels = part_picture_max_pixels,
    .read_width = texture_side, .read_rows = texture_side,
    .palette = PaletteRule::through, .palette_from = "TUNNEL01.GIF",
    .values = "indices into TUNNEL01.GIF's palette",
    .shows = "Lines the tunnel: its columns go round the wall (each half of the tunnel shows all 256), its rows "
             "run into the depth, repeating; it scrolls and the waves bend it, so it should tile without seams.",
};

template <size_t N>
constexpr ShowAsset rotating_texture(const char (&name)[N], const char* shows)
{
    static_assert(N <= sizeof(ShowAsset::name));
    ShowAsset asset{
        .format = AssetFormat::gif, .scene = "the rotating texture",
        .min_pixels = texture_bytes, .max_pixels = part_picture_max_pixels,
        .read_width = texture_side, .read_rows = texture_side,
        .palette = PaletteRule::values,
        .values = "heights 0..255: the light comes from the difference between left and right neighbours, so "
                  "smooth slopes shade and a flat area shows only the light's glow; the scene's ramps colour it",
        .shows = shows,
    };
    for (size_t i = 0; i < N; ++i)
        asset.name[i] = name[i];
    return asset;
}
// Two textures and a third that is never drawn, so its size does not matter.
inline constexpr ShowAsset rotating_texture_assets[3] = {
    rotating_texture("ROTEX1.GIF", "Rotated, zoomed and swayed as a height field lit by a moving point light, "
                                   "until the second cue and again after the third, when the light drifts away."),
    rotating_texture("ROTEX2.GIF", "The height field between the second cue and the third, in the second "
                                   "ramp."),
    {.name = "ROTEX3.GIF", .format = AssetFormat::gif, .scene = "the rotating texture",
     .max_pixels = frame_picture_max_pixels,
     .palette = PaletteRule::unused,
     .values = "none",
     .shows = "Loaded and released; never drawn."},
};

// Glyph j (0..glyph_count - 1): "<j>GLYPH.GIF", the decimal digits of j
// without leading zeros.
static_assert(glyph_count <= 100, "glyph_asset writes at most two digits");
constexpr ShowAsset glyph_asset(int32_t j)
{
    ShowAsset asset{
        .format = AssetFormat::gif, .scene = "the glyph tunnel",
        .min_pixels = glyph_bytes, .max_pixels = part_picture_max_pixels,
        .read_width = glyph_side, .read_rows = glyph_side,
        .palette = PaletteRule::shape,
        .key = 0, .key_use = KeyUse::shape,
        .values = "0 is the glyph, drawn in one of TUNROTX1.GIF's glyph colours; every other value is "
                  "transparent",
        .shows = "Zooms from the middle of the screen over the texture, one glyph shrinking while the next "
                 "grows; they follow in the order of their numbers.",
    };
    int n = 0;
    if (j >= 10)
        asset.name[n++] = static_cast<char>('0' + j / 10);
    asset.name[n++] = static_cast<char>('0' + j % 10);
    for (char c : {'G', 'L', 'Y', 'P', 'H', '.', 'G', 'I', 'F'})
        asset.name[n++] = c;
    return asset;
}
inline constexpr ShowAsset glyph_texture_asset{
    .name = "TUNROTX1.GIF", .format = AssetFormat::gif, .scene = "the glyph tunnel",
    .min_pixels = texture_bytes, .max_pixels = part_picture_max_pixels,
    .read_width = texture_side, .read_rows = texture_side,
    .palette = PaletteRule::own,
    .scene_entries = glyph_colours,
    .values = "its own palette is the scene's: entries 0..16 and 242..255 are the glyphs' colours and should "
              "be bright; the texture is best drawn in 17..241",
    .shows = "Rotated and zoomed, the zoom growing down the screen, and stretched over the 320x200 frame; its "
             "texels are read at about twice their place, so it repeats and should tile without seams.",
};

// Only the background's palette is used.
inline constexpr ShowAsset object_background_asset{
    .name = "Vorn.GIF", .format = AssetFormat::gif, .scene = "the object scene",
    .max_pixels = object_background_max_pixels,
    .palette = PaletteRule::palette_only,
    .values = "only its palette: the colours of the object's textures",
    .shows = "Its palette is set for the whole scene; its pixels never show.",
};
// The object, its textures (256x256 pictures) named inside it, shown
// through the background's palette.
inline constexpr ShowAsset object_file_asset{
    .name = "Vorn.Y3D", .format = AssetFormat::object, .scene = "the object scene",
    .palette = PaletteRule::through, .palette_from = "Vorn.GIF",
    .values = "names its textures, 256x256 GIFs of the archive shown through Vorn.GIF's palette",
    .shows = "The object and its camera, animated along their tracks; it dissolves in over the scene before.",
};
// What the object's textures are, each an entry the object names rather
// than one of the list (its name is left empty).
inline constexpr ShowAsset object_texture_asset{
    .name = "", .format = AssetFormat::gif, .scene = "the object scene",
    .width = texture_side, .height = texture_side, .min_pixels = texture_bytes, .max_pixels = texture_bytes,
    .read_width = texture_side, .read_rows = texture_side,
    .palette = PaletteRule::through, .palette_from = "Vorn.GIF",
    .values = "indices into Vorn.GIF's palette",
    .shows = "Mapped onto the object's faces.",
};

inline constexpr ShowAsset window_scenery_asset{
    .name = "pas2.gif", .format = AssetFormat::gif, .scene = "the window scene",
    .min_pixels = scenery_texture_size, .max_pixels = part_picture_max_pixels,
    .read_width = 640, .read_rows = 200,
    .palette = PaletteRule::own,
    .values = "its own palette is the scene's, Finestr.gif's colours included",
    .shows = "The scenery behind the window: 320 of its 640 columns at a time, swinging to and fro, bent by a "
             "fixed wave and shifted sideways by the drops' trails.",
};
inline constexpr ShowAsset window_frame_asset{
    .name = "Finestr.gif", .format = AssetFormat::gif, .scene = "the window scene",
    .min_pixels = window_frame_size, .max_pixels = part_picture_max_pixels,
    .read_width = 320, .read_rows = 200,
    .palette = PaletteRule::through, .palette_from = "pas2.gif",
    .key = 255, .key_use = KeyUse::glass,
    .values = "indices into pas2.gif's palette; 255 is glass, where the scenery shows",
    .shows = "Laid over the scenery on every frame.",
};

inline constexpr ShowAsset closing_picture_asset{
    .name = "kolmvara.pcx", .format = AssetFormat::pcx, .scene = "the closing scene",
    .width = closing_picture_width,
    .min_pixels = closing_picture_bytes, .max_pixels = part_picture_max_pixels,
    .read_width = closing_picture_width, .read_rows = closing_picture_bytes / closing_picture_width,
    .palette = PaletteRule::own,
    .values = "its own palette is the scene's, scroll.pcx's colours included; the spotlight shows each colour "
              "at 70% plus a lift of up to 38 (of 63) in each component by the nearest entry of this palette, so "
              "it should hold lighter shades of its colours",
    .shows = "Shown 256x200 in the middle of the frame between black bars (the waves can reach all 256 rows), "
             "rippled and lit by a moving spotlight.",
};
inline constexpr ShowAsset scroll_picture_asset{
    .name = "scroll.pcx", .format = AssetFormat::pcx, .scene = "the closing scene",
    .width = closing_picture_width, .min_pixels = 1, .max_pixels = scroll_picture_max_pixels,
    .palette = PaletteRule::through, .palette_from = "kolmvara.pcx",
    .key = 0, .key_use = KeyUse::transparent,
    .values = "indices into kolmvara.pcx's palette; 0 is transparent",
    .shows = "The end text, scrolling up over the closing picture one row every 50 ms, rippled and lit with "
             "it; its height sets the scene's length, (height + 199) x 50 ms.",
};

// --- the whole list -----------------------------------------------------------

// Every entry the show reads, in the order of the show.
std::span<const ShowAsset> show_assets();

// The entry of show_assets() with this name (A..Z folded), or none.
const ShowAsset* find_show_asset(const std::string& name);

// The decoders' limit for `asset`: its max_pixels, "<scene> can use", or
// for a picture the scene reads a part of "the show decodes for <scene>,
// which reads WxH of it".
PictureLimit asset_limit(const ShowAsset& asset);

// The size rules of a WxH picture holding `pixels` pixels, in the order
// most pixels (which the decoders test before decoding), exact size,
// width, fewest pixels; "" when it meets them,
// otherwise what is wrong ("the picture is 320x199; the gallery needs
// exactly 320x200"). A picture the scene reads a part of is held to that
// part and to part_picture_max_pixels, never to its read shape.
std::string asset_size_fault(const ShowAsset& asset, int64_t width, int64_t height, int64_t pixels);

// An object's textures are 256x256 pictures.
PictureLimit object_texture_limit();

// --- what the table says, in words ---------------------------------------------

// The entry's name, or for object_texture_asset "each texture Vorn.Y3D
// names".
std::string asset_label(const ShowAsset& asset);

// How the show uses its palette, when that is not simply its own: "shown
// through TUNNEL01.GIF's palette; its own palette is not used". For an
// entry whose palette other entries are shown through, also which ones
// ("its palette also colours Finestr.gif"). "" for an entry shown through
// its own palette that colours nothing else.
std::string palette_note(const ShowAsset& asset);

// The rule in a few words, for tables: "its own palette", "through
// TUNNEL01.GIF's palette", "light added onto battle2.gif's ramp",
// "values", "a shape (0)", "palette only", "not shown".
std::string palette_rule_text(const ShowAsset& asset);

// The size rule in words: "320x200", "256 wide, 1 to 65535 rows", "any
// size up to 307200 pixels"; for a picture the scene reads a part of, the
// size to make and what is accepted: "256x256 (accepted: 65536 to 4194304
// pixels, read as 256 rows of 256)".
std::string asset_size_text(const ShowAsset& asset);

// The entries of show_assets() shown through or onto `asset`'s palette
// (their palette_from names it), in the order of the show.
std::vector<const ShowAsset*> assets_coloured_by(const ShowAsset& asset);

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
