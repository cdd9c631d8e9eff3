// What brovanel-dat check says of the pictures the show reads beyond
// whether they decode: whose palette each is shown through and what its
// values mean (notes), and what of it will show badly (warnings, which do
// not fail the check); the show's own check names what writes GIFs it
// reads; and the pack maker's guide holds the table the tool makes from
// the show's list of entries.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/object_file.h"
#include "data/show_assets.h"
#include "show/data_check.h"
#include "support_dat.h"
#include "support_data.h"
#include "support_pack.h"
#include "support_parts.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"

namespace {

using support_dat::flat_gif;
using support_dat::run_tool;
using support_dat::ToolRun;
using support_dat::with_extension_block;
using support_data::make_scratch_folder;
using support_data::write_file;

// The built pack's members with `name` changed by `change`.
std::vector<uint8_t> pack_with(const std::vector<ArchiveMember>& members, const std::string& name,
                               const std::function<void(std::vector<uint8_t>*)>& change)
{
    // The change is made on a copy, so the caller's members stay as built for the next case. A
    // name that matches no member changes nothing and raises no error: a misspelt one would give
    // back the pack unchanged.
    std::vector<ArchiveMember> changed = members;
    for (ArchiveMember& member : changed) {
        if (fold_archive_name(member.name) == fold_archive_name(name))
            change(&member.data);
    }
    return support_data::archive_bytes(changed);
}

// "      NAME  KIND: " as check prints its lines about an entry.
std::string line_of(const std::string& name, const std::string& kind, const std::string& text)
{
    // The name is padded to 13 columns, so a note on fot1.gif starts with six spaces, the name,
    // five spaces of padding, two more and "note: ". The text is joined on outside the buffer, so
    // the 64 bytes do not limit it.
    char head[64];
    std::snprintf(head, sizeof head, "      %-13s  %s: ", name.c_str(), kind.c_str());
    return head + text;
}

TEST(DatCheckNotes, EachPictureIsToldByItsRuleAndWarningsDoNotFail)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "the build made no pack";
    std::vector<ArchiveMember> members = support_data::pack_members(pack + "/BROVANEL.DAT");
    ASSERT_FALSE(members.empty());
    // The name comes out of the pack's own object file, so the cases below follow whatever
    // textures it names. The list must hold one, as front() of an empty vector is undefined.
    std::vector<std::string> textures;
    ASSERT_TRUE(read_object_texture_names((pack + "/BROVANEL.DAT").c_str(), object_file_asset.name, &textures));
    ASSERT_FALSE(textures.empty());
    const std::string texture = textures.front();

    // Gives back a change that replaces a member's bytes outright. The inner lambda keeps its own
    // copy of them, since the parameter is gone by the time pack_with calls it.
    auto to = [](std::vector<uint8_t> bytes) { return [bytes](std::vector<uint8_t>* data) { *data = bytes; }; };
    // The pack's own picture in another size (its bytes in order, then
    // others), and a window of glass in an extra row alone.
    auto reshaped = [&pack](const std::string& name, int width, int height) {
        // TUNNEL02.GIF at 512x128 has the 65536 pixels of 256x256 in rows of another length, while
        // at 256x255 it has 65280, one row of 256 too few.
        support_parts::PackPicture own = support_parts::decode_pack_picture(pack + "/BROVANEL.DAT", name);
        return support_parts::encode_pack_picture(support_parts::with_size(own, width, height));
    };
    auto glass_below = [](int width, int height) {
        // For 320x200 this is 320 x 201 = 64320 pixels of value 9, of which the last 320 then
        // become 255, so the first 200 rows hold no glass.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * (height + 1), 9);
        std::fill(pixels.end() - width, pixels.end(), uint8_t{255});
        std::vector<uint8_t> rgb(768);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(i / 3);
        std::vector<uint8_t> out;
        std::string error;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns a vector cannot do.
        EXPECT_TRUE(encode_gif(width, height + 1, pixels.data(), rgb.data(), 256, &out, &error)) << error;
        return out;
    };
    // The texture in the colours of a palette other than Vorn.GIF's.
    std::vector<uint8_t> greys = flat_gif(256, 256, 30);
    // The texts in `says` must stand in the tool's standard output and those in `never` must not;
    // `status` is the exit code, which stays 0 when there are warnings alone.
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        int status;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    // Flat pictures make the figures in the messages easy to work out. Light of 250 passes 255
    // wherever the index beneath is above 5, and a texture of one value uses one palette entry,
    // hence "1 of the 1 entries". A texture of 128x128 fails twice, for itself and for the object
    // file that names it. For the pack as built, the bare word "warning" must not turn up anywhere
    // in the output.
    const std::vector<Case> cases = {
        {"the pack as built", support_data::read_file(pack + "/BROVANEL.DAT"), 0,
         {line_of("TUNNEL02.GIF", "note", "shown through TUNNEL01.GIF's palette; its own palette is not used"),
          line_of("TUNNEL01.GIF", "note", "only its palette is used, as the scene's colours; its pixels never show; "
                                          "it also colours TUNNEL02.GIF"),
          line_of("Finestr.gif", "note", "shown through pas2.gif's palette"),
          line_of("fot1.gif", "note", "its values are light added onto the indices of battle2.gif beneath"),
          line_of("fot1.gif", "note", "its values: light 0..~160"),
          line_of("ROTEX1.GIF", "note", "its values: heights 0..255"),
          line_of("0GLYPH.GIF", "note", "its values: 0 is the glyph"),
          line_of("scroll.pcx", "note", "shown through kolmvara.pcx's palette"),
          line_of(texture, "note", "shown through Vorn.GIF's palette; its own palette is not used")},
         {"warning"}},
        {"a window without glass", pack_with(members, "Finestr.gif", to(flat_gif(320, 200, 9))), 0,
         {line_of("Finestr.gif", "warning", "no pixel is 255, the glass: no scenery shows through the window"),
          "ok    Finestr.gif", "warnings do not fail the check"},
         {}},
        {"a photo near 255", pack_with(members, "fot3.gif", to(flat_gif(320, 200, 250))), 0,
         {line_of("fot3.gif", "warning", "about 100.0% of its light passes 255 over battle2.gif"),
          "1 warning: what the show will show badly"},
         {}},
        {"a glyph without its shape", pack_with(members, "12GLYPH.GIF", to(flat_gif(150, 150, 1))), 0,
         {line_of("12GLYPH.GIF", "warning", "no pixel is 0, the shape: nothing of it is drawn")},
         {}},
        {"a texture in colours of its own", pack_with(members, texture, to(greys)), 0,
         {line_of(texture, "warning", "its own palette differs from Vorn.GIF's in 1 of the 1 entries its pixels use")},
         {}},
        {"a texture of another size", pack_with(members, texture, to(flat_gif(128, 128, 30))), 1,
         {"FAIL  " + texture, "the picture is 128x128; the object scene needs exactly 256x256 (a texture of Vorn.Y3D)",
          "FAIL  Vorn.Y3D"},
         {}},
        // Larger than its scene reads, or in another shape that holds it:
        // taken, with what a pack maker should make.
        {"a texture of its pixels in another shape", pack_with(members, "TUNNEL02.GIF", to(reshaped("TUNNEL02.GIF", 512, 128))),
         0,
         {"ok    TUNNEL02.GIF   GIF 512x128",
          line_of("TUNNEL02.GIF", "warning", "it is 512x128: the tunnel reads it as 256 rows of 256 and it will look "
                                             "scrambled; make it 256x256")},
         {}},
        {"a background of a row more", pack_with(members, "battle2.gif", to(reshaped("battle2.gif", 2855, 481))), 0,
         {"ok    battle2.gif    GIF 2855x481",
          line_of("battle2.gif", "warning", "it is 2855x481: the gallery reads its first 480 rows and the other 1 "
                                            "never shows; make it 2855x480"),
          "1 warning: what the show will show badly"},
         {}},
        // Its glass lies only in the row the scene does not read.
        {"a window whose glass is never read", pack_with(members, "Finestr.gif", to(glass_below(320, 200))), 0,
         {line_of("Finestr.gif", "warning", "it is 320x201: the window scene reads its first 200 rows and the other 1 "
                                            "never shows; make it 320x200"),
          line_of("Finestr.gif", "warning", "no pixel is 255, the glass: no scenery shows through the window")},
         {}},
        {"a texture a row short", pack_with(members, "TUNNEL02.GIF", to(reshaped("TUNNEL02.GIF", 256, 255))), 1,
         {"FAIL  TUNNEL02.GIF", "the picture is 256x255; the tunnel reads 256 rows of 256, so it needs at least 65536 "
                                "pixels"},
         {line_of("TUNNEL02.GIF", "warning", "it is 256x255")}},
        {"a photo an editor wrote with an extension block",
         pack_with(members, "fot1.gif", [](std::vector<uint8_t>* data) { *data = with_extension_block(*data); }), 1,
         {"FAIL  fot1.gif", "the file leaves the GIF subset the show reads (an extension block comes before the image",
          "brovanel-pack makes pictures the show reads from PNG or JPEG files"},
         {line_of("fot1.gif", "warning", "an extension block")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string folder = make_scratch_folder();
        write_file(folder + "/pack.dat", c.archive);
        ToolRun run = run_tool(folder, {"check", "pack.dat"});
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        for (const std::string& text : c.says)
            EXPECT_NE(run.out.find(text), std::string::npos) << "wanted \"" << text << "\"\n" << run.out;
        // This also keeps a refused picture from being warned about: TUNNEL02.GIF at 256x255 fails
        // the check, so it must not get the size warning as well.
        for (const std::string& text : c.never)
            EXPECT_EQ(run.out.find(text), std::string::npos) << "unwanted \"" << text << "\"\n" << run.out;
    }
}

// The show refuses such a photo before its first frame, and says what
// writes GIFs it reads.
TEST(DatCheckNotes, TheShowsCheckNamesWhatWritesGifsItReads)
{
    std::string pack = support_pack::pack_folder();
    std::vector<ArchiveMember> members = support_data::pack_members(pack + "/BROVANEL.DAT");
    // The name is compared exactly here, not folded, so it must be spelt as the pack stores it.
    // With no match the photo would stay whole and the check below would have nothing to refuse.
    for (ArchiveMember& member : members) {
        if (member.name == "fot1.gif")
            member.data = with_extension_block(member.data);
    }
    std::string archive = support_data::install_archive(members);
    std::string summary, error;
    // The first photo of the gallery's list has to be the fot1.gif altered above, as the message
    // wanted next names it. If the order of that list changes, the name above must follow.
    EXPECT_FALSE(check_show_entry(archive, gallery_photo_assets[0], &summary, &error));
    EXPECT_NE(error.find(archive + ": \"fot1.gif\": "), std::string::npos) << error;
    EXPECT_NE(error.find("(an extension block comes before the image; the decoder expects the image right after the "
                         "colour table); brovanel-pack makes pictures the show reads from PNG or JPEG files"),
              std::string::npos)
        << error;
    // No object of the test holds the data folder, so it is set back by hand. The checks above are
    // EXPECTs, so this line is reached even when they fail.
    set_data_folder("");
}

std::string text_of(const std::string& path)
{
    // A file that does not open gives an empty string and no error; the guide's test then stops at
    // its first marker, saying that the line is not there.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PackGuide, TheEntriesTableIsTheOneTheToolMakes)
{
    std::string guide = text_of(std::string(BROVANEL_SOURCE_DIR) + "/doc/packs.md");
    const std::string open = "<!-- entries -->\n";
    const std::string close = "<!-- /entries -->\n";
    size_t from = guide.find(open);
    ASSERT_NE(from, std::string::npos) << "doc/packs.md has no line " << open;
    // The search starts one character on, or it would find the first marker again.
    EXPECT_EQ(guide.find(open, from + 1), std::string::npos) << "two lines " << open;
    from += open.size();
    // Searched for after the opening marker, so a closing one that stands earlier is not taken and
    // `to - from` cannot wrap round.
    size_t to = guide.find(close, from);
    ASSERT_NE(to, std::string::npos) << "doc/packs.md has no line " << close;
    // The opening marker takes its line end with it, so the cut starts at the table's first
    // character. The last row keeps its own line end, which the tool's output must have too, as
    // the two are compared whole.
    std::string committed = guide.substr(from, to - from);

    ToolRun run = run_tool(make_scratch_folder(), {"entries", "--markdown"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(committed, run.out) << "doc/packs.md's table is not the one brovanel-dat entries --markdown makes; "
                                     "put the tool's output between its marker lines";

    // Every entry of the list has its row (the glyphs one for all).
    for (const ShowAsset& asset : show_assets()) {
        // The 48 glyphs share the one row looked for below, so a glyph such as 1GLYPH.GIF has no
        // row of its own to find.
        if (asset.palette == PaletteRule::shape)
            continue;
        EXPECT_NE(run.out.find("`" + std::string(asset.name) + "`"), std::string::npos) << asset.name;
    }
    EXPECT_NE(run.out.find("| `0GLYPH.GIF` .. `47GLYPH.GIF` (48 entries) | GIF | 150x150 (accepted: 22500 to "
                           "4194304 pixels, read as 150 rows of 150) | the glyph tunnel | a shape (0) |"),
              std::string::npos);
    EXPECT_NE(run.out.find("| each texture Vorn.Y3D names | GIF | 256x256 | the object scene | through Vorn.GIF's "
                           "palette |"),
              std::string::npos);
    EXPECT_NE(run.out.find("| `TUNNEL02.GIF` | GIF | 256x256 (accepted: 65536 to 4194304 pixels, read as 256 rows "
                           "of 256) | the tunnel | through TUNNEL01.GIF's palette |"),
              std::string::npos);
    // The limit of rows follows from the width and the 4194304 pixels of the rows above: 1469 rows
    // of 2855 make 4193995, and one row more would make 4196850.
    EXPECT_NE(run.out.find("| `battle2.gif` | GIF | 2855x480 (accepted: 2855 wide, 480 to 1469 rows, of which the "
                           "first 480 are read) | the gallery |"),
              std::string::npos);
}

}  // namespace
