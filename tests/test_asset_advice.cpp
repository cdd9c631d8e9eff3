// What the show's table of entries tells a pack maker: each entry's rule
// holds together (the entries it names exist and show their own palette,
// its sizes agree), the notes say whose palette a picture is seen through,
// and the warnings catch the pictures that will show badly and leave the
// good ones alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/asset_advice.h"
#include "data/show_assets.h"

namespace {

// A picture for the advice: pixels and a palette of its own.
struct Fixture {
    // The sizes and the pixel count are kept apart, so nothing here forces pixels to hold width *
    // height bytes; the helpers below keep them in step, and a fixture resized by hand must do the
    // same.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    // 256 entries of three bytes each, so entry i starts at 3 * i; all black until a test sets it.
    std::vector<uint8_t> palette = std::vector<uint8_t>(768, 0);

    // The view borrows the vectors' storage and owns nothing. The fixture must outlive it, and its
    // vectors must not be resized meanwhile. A view of a temporary lasts only to the end of the
    // full expression, long enough for a call that takes it as an argument.
    PictureView view() const
    {
        return {width, height, pixels.data(), pixels.size(), palette.data()};
    }
};

// Every pixel gets the one value and the palette stays black, so a test that needs colours wraps
// the result in grey_ramp.
Fixture filled(int width, int height, uint8_t value)
{
    Fixture f;
    f.width = width;
    f.height = height;
    // The cast makes the product a size_t, so it is not worked out in int.
    f.pixels.assign(static_cast<size_t>(width) * height, value);
    return f;
}

// `f` with its first `count` pixels set to `value`.
Fixture with(Fixture f, size_t count, uint8_t value)
{
    // The clamp makes a count past the end fill the whole picture instead of writing beyond it.
    // Since `f` is taken by value, the caller's fixture keeps its pixels.
    std::fill(f.pixels.begin(), f.pixels.begin() + static_cast<long>(std::min(count, f.pixels.size())), value);
    return f;
}

// A palette from black to white: entry i is grey i / 4.
Fixture grey_ramp(Fixture f)
{
    // Levels run from 0 to 63: entries 0 to 3 get 0, entry 30 gets 7 and entry 255 gets 63.
    // Neighbours are equal or one step brighter, so the ramp never falls.
    for (int i = 0; i < 256; ++i)
        std::fill(f.palette.begin() + 3 * i, f.palette.begin() + 3 * i + 3, static_cast<uint8_t>(i / 4));
    return f;
}

// `f`'s pixels as a width x height picture: its bytes in order, then 0.
Fixture reshaped(Fixture f, int width, int height)
{
    f.width = width;
    f.height = height;
    // Resizing does not move bytes, so a new width shifts where rows break. 256x256 to 512x128
    // keeps all 65536 bytes; to 256x257 adds 256 zeros; to 256x255 drops the last 256.
    f.pixels.resize(static_cast<size_t>(width) * height, 0);
    return f;
}

// A name that is not found is recorded as a failure, yet the function must still return a
// reference, so it falls back to the first entry and the test runs on. ASSERT_NE cannot be used
// here because it returns without a value.
const ShowAsset& entry(const char* name)
{
    const ShowAsset* found = find_show_asset(name);
    EXPECT_NE(found, nullptr) << name;
    return found ? *found : show_assets().front();
}

// An empty list gives "", so comparing with "" both proves there are no warnings and prints the
// unexpected ones when there are some.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// One pass over the table checks the fields of each entry against each other and against the
// entries it names, so an edit to one entry that breaks another shows up here.
TEST(ShowAssetTable, EveryRuleHoldsTogether)
{
    std::vector<const ShowAsset*> entries;
    for (const ShowAsset& asset : show_assets())
        entries.push_back(&asset);
    // The entry for the object's textures is added by hand, so the same rules judge it too.
    entries.push_back(&object_texture_asset);
    for (const ShowAsset* a : entries) {
        SCOPED_TRACE(asset_label(*a));
        EXPECT_NE(std::string(a->values), "");
        EXPECT_NE(std::string(a->shows), "");
        // These are the two rules under which a picture is seen in another's colours; palette_from
        // must be set for them and empty for the rest.
        bool from = a->palette == PaletteRule::through || a->palette == PaletteRule::ramp;
        EXPECT_EQ(std::string(a->palette_from).empty(), !from);
        if (from) {
            // Another picture of the list whose palette is the scene's.
            const ShowAsset* source = find_show_asset(a->palette_from);
            // The lines below dereference source, so a missing name has to stop the test, which
            // also leaves the later entries unchecked.
            ASSERT_NE(source, nullptr) << a->palette_from;
            EXPECT_NE(source->format, AssetFormat::object);
            // The source must bring its own colours. This rules out chains, where a picture
            // borrows from one that itself borrows.
            EXPECT_TRUE(source->palette == PaletteRule::own || source->palette == PaletteRule::palette_only);
            // Making one side a std::string compares the text; two char pointers would be compared
            // by address.
            EXPECT_EQ(std::string(source->scene), a->scene);
        }
        // A negative key means there is none, so a key and its use must be set together or both
        // left out.
        EXPECT_EQ(a->key >= 0, a->key_use != KeyUse::none);
        // Pixels are single bytes, so a key above 255 could never match one.
        EXPECT_LE(a->key, 255);
        EXPECT_EQ(a->palette == PaletteRule::shape, a->key_use == KeyUse::shape);
        // An empty read_with means no partner. Partners are compared pixel by pixel, as the logo
        // and its thresholds are, so both must be laid at the same place.
        if (a->read_with[0] != '\0') {
            const ShowAsset* partner = find_show_asset(a->read_with);
            ASSERT_NE(partner, nullptr) << a->read_with;
            EXPECT_EQ(partner->left, a->left);
            EXPECT_EQ(partner->top, a->top);
        }
        // The checks from here on are about pixel sizes, which an entry of the object format is
        // not held to.
        if (a->format == AssetFormat::object)
            continue;
        // A size it must have is one its pixel bounds allow.
        if (a->width != 0 && a->height != 0) {
            // A width or height of 0 leaves that side free, so the product says something only
            // when both are set.
            EXPECT_GE(a->width * a->height, a->min_pixels);
            EXPECT_LE(a->width * a->height, a->max_pixels);
        }
        EXPECT_LE(a->min_pixels, a->max_pixels);
        EXPECT_GT(a->max_pixels, 0);
        // The part a scene reads is what the picture must hold, of the width
        // it must have; the picture is taken up to the bound past it.
        EXPECT_EQ(a->read_width == 0, a->read_rows == 0);
        // For ROTEX1.GIF the part is 256 * 256 = 65536 pixels, which is also the fewest it
        // accepts. With both sides fixed the size must equal the part; otherwise the lower bound
        // must, so an accepted picture cannot be too small to read.
        if (a->read_width != 0) {
            int32_t part = a->read_width * a->read_rows;
            if (a->width != 0 && a->height != 0) {
                EXPECT_EQ(a->width * a->height, part);
            } else {
                EXPECT_EQ(a->min_pixels, part);
            }
            if (a->width != 0) {
                EXPECT_EQ(a->width, a->read_width);
            }
            // Only two upper bounds are allowed: exactly the part, or the shared bound for
            // pictures that may be larger than what is read.
            EXPECT_TRUE(a->max_pixels == part || a->max_pixels == part_picture_max_pixels) << a->max_pixels;
        }
    }
    // Laid at a place of the 640x480 frame: the title's pictures and the
    // photos (each its own).
    EXPECT_EQ(title_logo_asset.left, 160);
    // The photos are picked by index, so reordering the array breaks these two checks even if each
    // photo keeps its place.
    EXPECT_EQ(gallery_photo_assets[4].left, 400);
    EXPECT_EQ(gallery_photo_assets[10].top, 140);
}

TEST(ShowAssetTable, GlyphColoursAreTheCycleOfTheScene)
{
    // The glyph tunnel's colour: (signed byte remainder 16) + 1.
    std::vector<bool> drawn(256, false);
    // The remainder takes the sign of the dividend. Bytes 0 to 127 give entries 1 to 16; bytes 128
    // to 255 are -128 to -1, whose remainders -15 to 0 give -14 to 1, stored as 242 to 255, 0 and
    // 1. The set is therefore 0..16 and 242..255.
    for (int b = 0; b < 256; ++b)
        drawn[static_cast<uint8_t>(static_cast<int8_t>(b) % 16 + 1)] = true;
    // All 256 entries are compared, so a range that is too wide fails as surely as one that is too
    // narrow.
    for (int e = 0; e < 256; ++e)
        EXPECT_EQ(glyph_colours.contains(e), drawn[static_cast<size_t>(e)]) << e;
    // A default range holds nothing, not even 0, while a set range includes both its ends.
    EXPECT_FALSE(ValueRange{}.contains(0));
    EXPECT_TRUE((ValueRange{3, 5}).contains(5));
    EXPECT_FALSE((ValueRange{3, 5}).contains(6));
}

TEST(ShowAssetTable, NotesSayWhosePaletteShows)
{
    // Taking the address is sound because entry returns a reference into the table, not a copy.
    // Lower-case tunnel01.gif is expected to find the entry that the notes spell TUNNEL01.GIF. An
    // empty note means there is nothing to remark.
    const std::pair<const ShowAsset*, std::string> cases[] = {
        {&entry("TUNNEL02.GIF"), "shown through TUNNEL01.GIF's palette; its own palette is not used"},
        {&entry("tunnel01.gif"),
         "only its palette is used, as the scene's colours; its pixels never show; it also colours TUNNEL02.GIF"},
        {&entry("battle2.gif"), "its palette also colours fot1.gif .. fenwur.gif"},
        {&entry("pas2.gif"), "its palette also colours Finestr.gif"},
        {&entry("kolmvara.pcx"), "its palette also colours scroll.pcx"},
        {&entry("Vorn.GIF"),
         "only its palette is used, as the scene's colours; its pixels never show; it also colours Vorn.Y3D's "
         "textures"},
        {&entry("logo1.GIF"), ""},
        {&entry("ROTEX3.GIF"), "loaded and never shown: neither its pixels nor its palette are used"},
        {&entry("7GLYPH.GIF"),
         "only its pixels of value 0 are drawn, as a shape in the scene's colours; other values are transparent "
         "and its palette is not used"},
        {&object_texture_asset, "shown through Vorn.GIF's palette; its own palette is not used"},
    };
    // The notes are compared whole, so a change of wording has to be made here as well.
    for (const auto& [asset, note] : cases)
        EXPECT_EQ(palette_note(*asset), note) << asset_label(*asset);
    // Each line covers another form of the text. With the width fixed, pixel bounds turn into
    // rows: kolmvara.pcx's 65536 to 4194304 pixels over 256 columns are 256 to 16384 rows. With
    // neither side fixed, as for ROTEX1.GIF, the bounds stay in pixels.
    EXPECT_EQ(asset_size_text(entry("scroll.pcx")), "256 wide, 1 to 65535 rows");
    EXPECT_EQ(asset_size_text(entry("fot1.gif")), "320x200");
    EXPECT_EQ(asset_size_text(entry("ROTEX1.GIF")), "256x256 (accepted: 65536 to 4194304 pixels, read as 256 rows of 256)");
    EXPECT_EQ(asset_size_text(entry("kolmvara.pcx")),
              "256x256 (accepted: 256 wide, 256 to 16384 rows, of which the first 256 are read)");
    EXPECT_EQ(asset_size_text(object_texture_asset), "256x256");
    EXPECT_EQ(asset_label(object_texture_asset), "each texture Vorn.Y3D names");
}

// A small pack stands behind the lookup, and each case judges one picture against it. A case
// expects either silence or exactly one warning, so a good picture that draws a remark fails too.
TEST(AssetAdvice, WarnsOfWhatShowsBadlyAndOfNothingElse)
{
    // The entries pictures are judged by.
    Fixture tunnel_palette = grey_ramp(filled(4, 4, 0));
    Fixture scenery = grey_ramp(filled(640, 200, 9));
    Fixture kolmvara = grey_ramp(filled(256, 256, 9));
    // A backdrop dark in its first 200 rows and bright below.
    Fixture backdrop = grey_ramp(with(filled(10, 480, 200), 10 * 200, 10));
    // Three of the four pixels are not 0; the threshold picture below is measured against them.
    Fixture logo = filled(2, 2, 0);
    logo.pixels = {0, 5, 5, 9};
    std::map<std::string, const Fixture*> pack = {{"TUNNEL01.GIF", &tunnel_palette},
                                                  {"pas2.gif", &scenery},
                                                  {"kolmvara.pcx", &kolmvara},
                                                  {"battle2.gif", &backdrop},
                                                  {"logo1.GIF", &logo}};
    std::vector<PictureView> views;
    // found keeps pointers into views, so the vector must not reallocate while it grows; without
    // this reserve a later push_back could leave earlier pointers dangling.
    views.reserve(pack.size());
    std::map<std::string, const PictureView*> found;
    for (const auto& [name, fixture] : pack) {
        views.push_back(fixture->view());
        found[name] = &views.back();
    }
    // The map matches names exactly, so its keys must be spelled as the advice asks for them. An
    // absent picture gives null. The lambda holds found by reference and must not outlive it.
    PictureLookup other = [&found](const std::string& name) -> const PictureView* {
        auto at = found.find(name);
        return at == found.end() ? nullptr : at->second;
    };

    // Its pixels use just two entries, 30 for the first 100 and 20 for the rest, which is where "1
    // of the 2 entries" below comes from.
    Fixture through_same = grey_ramp(with(filled(256, 256, 20), 100, 30));
    Fixture through_other = through_same;
    // This raises the red byte of entry 30 from 7 to 63, so one used entry no longer matches
    // TUNNEL01.GIF's.
    through_other.palette[3 * 30] = 63;  // entry 30, which its pixels use
    Fixture through_unused = through_same;
    through_unused.palette[3 * 31] = 63;  // entry 31, which none uses
    // 30000 of the 64000 pixels are glass and the others frame, so neither the "no pixel" nor the
    // "every pixel" warning applies.
    Fixture window = grey_ramp(with(filled(320, 200, 9), 30000, 255));
    Fixture window_glass_own = window;
    window_glass_own.palette[3 * 255] = 1;  // glass: its colour never shows
    Fixture threshold = filled(2, 2, 0);
    // Against the logo's 0, 5, 5, 9: 6 is above 5 and 200 above 9, but 5 is not above 5, so one of
    // the three logo pixels never shows.
    threshold.pixels = {0, 6, 5, 200};
    Fixture red_background = filled(64, 32, 3);
    red_background.palette[0] = 40;
    // 250 lies in 242..255 and 100 lies outside the glyphs' entries, so 30000 of 65536 pixels
    // clash: 45.8 percent, which the expected text gives as 45%.
    Fixture texture = with(filled(256, 256, 100), 30000, 250);

    // The asset is a reference to the table's entry, while the picture is a copy that lives as
    // long as the case, so views of it stay good. `says` needs to be only a part of the warning.
    struct Case {
        const char* what;
        const ShowAsset& asset;
        Fixture picture;
        std::string says;  // "" for none at all
    };
    // The photo cases add the photo's value to the backdrop's. On dark rows 150 + 10 = 160 fits,
    // but 250 + 10 = 260 passes 255. On bright rows 150 + 200 = 350 passes it everywhere, and 255
    // - 200 = 55 is the highest value that fits, hence "below 56". Most photos here keep a black
    // palette, which must draw no warning, as their own colours are not shown.
    const Case cases[] = {
        {"a window with glass and frame", entry("Finestr.gif"), window, ""},
        {"a window whose glass has a colour of its own", entry("Finestr.gif"), window_glass_own, ""},
        {"a window without glass", entry("Finestr.gif"), grey_ramp(filled(320, 200, 9)),
         "no pixel is 255, the glass: no scenery shows through the window"},
        {"a window all glass", entry("Finestr.gif"), grey_ramp(filled(320, 200, 255)),
         "every pixel is 255, the glass: no window is drawn over the scenery"},
        {"a glyph", entry("3GLYPH.GIF"), with(filled(150, 150, 1), 5000, 0), ""},
        {"a glyph without its shape", entry("3GLYPH.GIF"), filled(150, 150, 1),
         "no pixel is 0, the shape: nothing of it is drawn"},
        {"a glyph all shape", entry("3GLYPH.GIF"), filled(150, 150, 0),
         "every pixel is 0, the shape: it is drawn as a filled square"},
        {"text", entry("scroll.pcx"), grey_ramp(with(filled(256, 40, 9), 5000, 0)), ""},
        {"text that hides the picture", entry("scroll.pcx"), grey_ramp(filled(256, 40, 9)),
         "no pixel is 0, which is transparent"},
        {"text that is not there", entry("scroll.pcx"), grey_ramp(filled(256, 40, 0)),
         "every pixel is 0, which is transparent: nothing of it shows"},
        {"a caption on black", entry("presents.GIF"), with(filled(64, 32, 3), 100, 0), ""},
        {"a caption on red", entry("presents.GIF"), red_background,
         "entry 0, the background, is not black (40, 0, 0 of 63)"},
        {"a caption of background only", entry("presents.GIF"), filled(64, 32, 0),
         "every pixel is 0, the background: nothing of it shows"},
        {"a photo over dark rows", entry("fot1.gif"), filled(320, 200, 150), ""},
        {"a photo near 255", entry("fot1.gif"), filled(320, 200, 250),
         "of its light passes 255 over battle2.gif (its values reach 250, battle2.gif's 10)"},
        // ovalt.gif lies on rows 250 to 449, where the backdrop is bright.
        {"a photo over bright rows", entry("ovalt.gif"), filled(320, 200, 150),
         "about 100.0% of its light passes 255 over battle2.gif (its values reach 150, battle2.gif's 200) and "
         "shows as entry 255: keep its values below 56"},
        {"a photo too faint to rise", entry("fot1.gif"), filled(320, 200, 6),
         "no value is above 6: the scene shows light up to 6 below its values, so nothing of it shows"},
        {"a backdrop on a ramp", entry("battle2.gif"), grey_ramp(filled(2855, 480, 30)), ""},
        {"a texture in its palette's colours", entry("TUNNEL02.GIF"), through_same, ""},
        {"a texture in colours of its own", entry("TUNNEL02.GIF"), through_other,
         "its own palette differs from TUNNEL01.GIF's in 1 of the 2 entries its pixels use: in the show those "
         "pixels take TUNNEL01.GIF's colours"},
        {"a texture differing only where unused", entry("TUNNEL02.GIF"), through_unused, ""},
        {"heights", entry("ROTEX1.GIF"), with(filled(256, 256, 10), 999, 90), ""},
        {"flat heights", entry("ROTEX2.GIF"), filled(256, 256, 77),
         "every pixel is 77: a flat field, whose light shows no shape"},
        {"thresholds that hide a logo pixel", entry("logof.GIF"), threshold,
         "1 of the 3 pixels of logo1.GIF that are not 0 never show: their value here is not above logo1.GIF's"},
        {"thresholds of another size", entry("logof.GIF"), filled(3, 1, 255),
         "it is 3x1 and logo1.GIF is 2x2: they lie on the same pixels, so they should be the same size"},
        {"a texture clear of the glyphs' colours", entry("TUNROTX1.GIF"), with(filled(256, 256, 100), 300, 5),
         ""},
        // Larger than the part the scene reads, or in another shape: the
        // size to make, and of the part read nothing else is wrong.
        {"a texture of its pixels in another shape", entry("TUNNEL02.GIF"), reshaped(through_same, 512, 128),
         "it is 512x128: the tunnel reads it as 256 rows of 256 and it will look scrambled; make it 256x256"},
        {"a texture narrower and taller", entry("ROTEX1.GIF"), with(filled(200, 400, 10), 999, 90),
         "it is 200x400: the rotating texture reads it as 256 rows of 256 and it will look scrambled"},
        {"a texture of a row more", entry("TUNNEL02.GIF"), reshaped(through_same, 256, 257),
         "it is 256x257: the tunnel reads its first 256 rows and the other 1 never shows; make it 256x256"},
        {"a background of rows more", entry("battle2.gif"), grey_ramp(filled(2855, 500, 30)),
         "it is 2855x500: the gallery reads its first 480 rows and the other 20 never show; make it 2855x480"},
        {"glyphs of rows more", entry("3GLYPH.GIF"), with(filled(150, 160, 1), 5000, 0),
         "the glyph tunnel reads its first 150 rows and the other 10 never show"},
        {"a window taller", entry("Finestr.gif"), with(grey_ramp(filled(320, 210, 9)), 30000, 255),
         "it is 320x210: the window scene reads its first 200 rows"},
        {"a backdrop a row taller", entry("present.GIF"), filled(640, 481, 4),
         "it is 640x481: the title reads its first 480 rows and the other 1 never shows; make it 640x480"},
        {"a closing picture taller", entry("kolmvara.pcx"), filled(256, 300, 4),
         "it is 256x300: the closing scene reads its first 256 rows and the other 44 never show"},
        // Too few pixels is a refusal, not advice.
        {"a texture a row short", entry("TUNNEL02.GIF"), reshaped(through_same, 256, 255), ""},
        {"a texture in the glyphs' colours", entry("TUNROTX1.GIF"), texture,
         "30000 of its pixels (45%) use entries 0..16 and 242..255, which the scene draws other things in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> warnings = asset_warnings(c.asset, c.picture.view(), other);
        if (c.says.empty()) {
            EXPECT_EQ(joined(warnings), "");
            continue;
        }
        // Asserting the count first keeps warnings[0] within bounds and catches a second, unwanted
        // warning; it also ends the test, so later cases do not run.
        ASSERT_EQ(warnings.size(), 1u) << joined(warnings);
        EXPECT_NE(warnings[0].find(c.says), std::string::npos) << warnings[0];
    }
}

// The warnings judge the pixels the scene reads: what lies beyond them
// counts for nothing.
TEST(AssetAdvice, APictureIsJudgedByThePartItsSceneReads)
{
    // This lookup stands for a pack without other pictures, so only what can be judged from the
    // picture itself is reported.
    PictureLookup none = [](const std::string&) -> const PictureView* { return nullptr; };
    // Glass only in the row the scene never reads.
    Fixture window = filled(320, 201, 9);
    // The last 320 bytes are row 201, one past the 200 the scene reads.
    std::fill(window.pixels.end() - 320, window.pixels.end(), uint8_t{255});
    std::vector<std::string> warnings = asset_warnings(entry("Finestr.gif"), window.view(), none);
    // The size warning comes first and the one about content second; the checks by index below
    // rely on that order.
    ASSERT_EQ(warnings.size(), 2u) << joined(warnings);
    EXPECT_NE(warnings[0].find("it is 320x201"), std::string::npos) << warnings[0];
    // Had the extra row been counted, 320 glass pixels would have been found and this warning
    // would be missing.
    EXPECT_EQ(warnings[1], "no pixel is 255, the glass: no scenery shows through the window");
    // Heights that vary only below the rows read: flat where it is read.
    Fixture heights = filled(256, 300, 0);
    // Reading stops after 256 * 256 = 65536 bytes; the 44 rows behind them hold 200 and must not
    // make the field look varied.
    std::fill(heights.pixels.begin() + 256 * 256, heights.pixels.end(), uint8_t{200});
    warnings = asset_warnings(entry("ROTEX2.GIF"), heights.view(), none);
    ASSERT_EQ(warnings.size(), 2u) << joined(warnings);
    EXPECT_EQ(warnings[1], "every pixel is 0: a flat field, whose light shows no shape");
    // A glyph whose shape lies only below the rows read: nothing is drawn.
    Fixture glyph = filled(150, 300, 1);
    // The shape starts at byte 22500, the first of row 151, so the 150 rows that are read hold
    // only 1.
    std::fill(glyph.pixels.begin() + 150 * 150, glyph.pixels.end(), uint8_t{0});
    warnings = asset_warnings(entry("9GLYPH.GIF"), glyph.view(), none);
    ASSERT_EQ(warnings.size(), 2u) << joined(warnings);
    EXPECT_NE(warnings[0].find("the other 150 never show"), std::string::npos) << warnings[0];
    EXPECT_EQ(warnings[1], "no pixel is 0, the shape: nothing of it is drawn");
}

// Light is added to the backdrop's entry numbers, so a higher entry must not be darker. The
// picture has the exact size asked for, which leaves the palette as the only thing to warn about.
TEST(AssetAdvice, ABackdropWhosePaletteIsNoRampIsNamed)
{
    Fixture backdrop = grey_ramp(filled(2855, 480, 30));
    // Entry 99 is 24 and entry 100 becomes 0, a drop. Entries 101 to 109 equal the one before them
    // and entry 110 is brighter again, so ten changed entries make just one drop.
    for (int i = 100; i < 110; ++i)
        std::fill(backdrop.palette.begin() + 3 * i, backdrop.palette.begin() + 3 * i + 3, uint8_t{0});
    PictureLookup none = [](const std::string&) -> const PictureView* { return nullptr; };
    std::vector<std::string> warnings = asset_warnings(gallery_background_asset, backdrop.view(), none);
    ASSERT_EQ(warnings.size(), 1u) << joined(warnings);
    EXPECT_EQ(warnings[0], "its palette is not a ramp from dark to light: entry 100 is darker than entry 99, so "
                           "light added there darkens the picture");
    // Two drops.
    std::fill(backdrop.palette.begin() + 3 * 200, backdrop.palette.begin() + 3 * 201, uint8_t{0});
    // Entry 200 falls from 50 to 0 below entry 199's 49. The second drop is counted within the
    // same warning, so the list still has one line.
    warnings = asset_warnings(gallery_background_asset, backdrop.view(), none);
    ASSERT_EQ(warnings.size(), 1u) << joined(warnings);
    EXPECT_NE(warnings[0].find("entry 100 is darker than entry 99, and 1 more are darker"), std::string::npos)
        << warnings[0];
    // Without its backdrop in the pack a photo is judged on its own.
    EXPECT_EQ(joined(asset_warnings(gallery_photo_assets[0], filled(320, 200, 250).view(), none)), "");
}

}  // namespace
