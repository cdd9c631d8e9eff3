// The list of the show's assets is the one both the data check and the
// asset tool hold a pack to: the tool's pack passes both, an entry left out
// is named by both, and a picture of a size its rule refuses is refused by
// both with the same words.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "assets/object_assets.h"
#include "core/data_folder.h"
#include "core/failure.h"
#include "data/gif.h"
#include "data/pcx.h"
#include "data/show_assets.h"
#include "show/data_check.h"
#include "support_data.h"
#include "support_pack.h"
#include "writers/gif_writer.h"

namespace {

using namespace support_data;

// The pack the build made, each entry with what it is, read back through
// the show's decoders; the object's textures are the names the object
// scene's maker gives them.
class PackAgainstTheList : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = support_pack::pack_folder();
        members_ = pack_members(folder_ + "/BROVANEL.DAT");
        ASSERT_FALSE(members_.empty());
        std::vector<PackedAsset> object_made;
        make_object_assets(&object_made);
        for (const PackedAsset& made : object_made) {
            if (made.object_texture)
                textures_.insert(made.name);
        }
        ASSERT_FALSE(textures_.empty());
        for (const ArchiveMember& member : members_)
            described_.push_back(describe(member.name));
    }
    void TearDown() override { set_data_folder(""); }

    PackedAsset describe(const std::string& name)
    {
        PackedAsset packed{name, AssetFormat::gif, 0, 0, textures_.count(name) > 0};
        std::string archive = folder_ + "/BROVANEL.DAT";
        if (name.size() > 4 && name.substr(name.size() - 4) == ".Y3D") {
            packed.format = AssetFormat::object;
        } else if (name.size() > 4 && name.substr(name.size() - 4) == ".pcx") {
            packed.format = AssetFormat::pcx;
            PcxPicture* picture = load_pcx_from(archive.c_str(), name.c_str(), decoder_limit());
            EXPECT_NE(picture, nullptr) << name;
            if (picture) {
                packed.width = picture->width;
                packed.height = picture->height;
                delete_pcx_picture(picture);
            }
        } else {
            Picture* picture = load_gif_from(archive.c_str(), name.c_str(), decoder_limit());
            EXPECT_NE(picture, nullptr) << name;
            if (picture) {
                packed.width = picture->width;
                packed.height = picture->height;
                delete_picture(picture);
            }
        }
        return packed;
    }

    // The members with `name` replaced by a 8-bit GIF of width x height.
    std::vector<ArchiveMember> with_picture(const std::string& name, int width, int height)
    {
        std::vector<ArchiveMember> members = members_;
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 7);
        std::vector<uint8_t> palette(768, 40);
        for (ArchiveMember& member : members) {
            if (member.name != name)
                continue;
            member.data.clear();
            std::string error;
            EXPECT_TRUE(encode_gif(width, height, pixels.data(), palette.data(), 256, &member.data, &error)) << error;
        }
        return members;
    }

    std::string folder_;
    std::vector<ArchiveMember> members_;
    std::set<std::string> textures_;
    std::vector<PackedAsset> described_;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(PackAgainstTheList, TheToolsPackPassesTheToolsCheckAndTheDataCheck)
{
    EXPECT_EQ(joined(pack_faults(described_)), "");
    // Every entry of the list is in the pack, and every other entry is one
    // of the object's textures.
    EXPECT_EQ(members_.size(), show_assets().size() + textures_.size());
    set_data_folder(folder_);
    std::string error;
    EXPECT_TRUE(check_show_data(true, &error)) << error;
}

// One entry of each scene, left out of the pack: the data check stops at
// it and names it, and the tool's check names it as missing and nothing
// else.
TEST_F(PackAgainstTheList, AnEntryLeftOutIsNamedByBothChecks)
{
    std::string last_scene;
    int scenes = 0;
    for (const ShowAsset& asset : show_assets()) {
        if (asset.scene == last_scene)
            continue;
        last_scene = asset.scene;
        ++scenes;
        SCOPED_TRACE(asset.name);
        std::vector<ArchiveMember> members;
        std::vector<PackedAsset> described;
        for (size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].name != asset.name) {
                members.push_back(members_[i]);
                described.push_back(described_[i]);
            }
        }
        ASSERT_EQ(members.size() + 1, members_.size());

        std::vector<std::string> faults = pack_faults(described);
        ASSERT_EQ(faults.size(), 1u) << joined(faults);
        EXPECT_EQ(faults[0], "\"" + std::string(asset.name) + "\" is missing; " + asset.scene + " reads it");

        install_archive(members);
        std::string error;
        EXPECT_FALSE(check_show_data(false, &error));
        EXPECT_NE(error.find("\"" + std::string(asset.name) + "\""), std::string::npos) << error;
    }
    EXPECT_EQ(scenes, 8);
}

// A picture whose size breaks its entry's rule, one case per kind of rule:
// the tool's check refuses it with the same words the data check uses.
TEST_F(PackAgainstTheList, APictureOfAWrongSizeIsRefusedByBothChecksAlike)
{
    struct Case {
        const char* rule;
        const ShowAsset& asset;
        int width;
        int height;
        const char* says;
    };
    const ShowAsset& photo = gallery_photo_assets[0];
    const ShowAsset& logo = title_logo_asset;
    const ShowAsset& tunnel = tunnel_texture_asset;
    const ShowAsset& glyph = *find_show_asset("0GLYPH.GIF");
    const ShowAsset& backdrop = gallery_background_asset;
    const ShowAsset& scenery = window_scenery_asset;
    const Case cases[] = {
        {"a photo one row short", photo, 320, 199, "the gallery needs exactly 320x200"},
        {"a photo one row long", photo, 320, 201, "more than the 64000 pixels the gallery can use"},
        {"a photo of its pixels in another shape", photo, 640, 100, "the gallery needs exactly 320x200"},
        {"most pixels", logo, 1000, 1000, "more than the 307200 pixels the title can use"},
        // Read as 256 rows of 256 (a texture), 150 of 150 (a glyph), 200 of
        // 640: fewer pixels would be read past their end.
        {"a texture one row short", tunnel, 256, 255,
         "the tunnel reads 256 rows of 256, so it needs at least 65536 pixels"},
        {"a glyph one pixel short", glyph, 149, 151,
         "the glyph tunnel reads 150 rows of 150, so it needs at least 22500 pixels"},
        {"scenery one row short", scenery, 640, 199,
         "the window scene reads 200 rows of 640, so it needs at least 128000 pixels"},
        // Larger than a scene reads, past the bound: refused before it is
        // decoded.
        {"a texture past the bound", tunnel, 256, 16385,
         "more than the 4194304 pixels the show decodes for the tunnel, which reads 256x256 of it"},
        // The background's stride is the scene's: its width is a rule.
        {"a background of another width", backdrop, 2856, 480, "the gallery needs it 2855 pixels wide"},
        {"a background one row short", backdrop, 2855, 479, "the gallery needs at least 480 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + ": " + c.asset.name);
        std::vector<PackedAsset> described = described_;
        for (PackedAsset& packed : described) {
            if (packed.name == c.asset.name) {
                packed.width = c.width;
                packed.height = c.height;
            }
        }
        std::vector<std::string> faults = pack_faults(described);
        ASSERT_EQ(faults.size(), 1u) << joined(faults);
        EXPECT_EQ(faults[0].rfind("\"" + std::string(c.asset.name) + "\": the picture is " +
                                      std::to_string(c.width) + "x" + std::to_string(c.height),
                                  0),
                  0u)
            << faults[0];
        EXPECT_NE(faults[0].find(c.says), std::string::npos) << faults[0];

        std::string archive = install_archive(with_picture(c.asset.name, c.width, c.height));
        std::string summary, error;
        EXPECT_FALSE(check_show_entry(archive, c.asset, &summary, &error));
        std::string words = faults[0].substr(faults[0].find(": ") + 2);
        EXPECT_NE(error.find(words), std::string::npos) << "data check: " << error << "\ntool: " << words;
    }
    // The closing scene's pictures must be of their width whatever their
    // height (no GIF: the tool's check alone).
    for (const ShowAsset* wide : {&closing_picture_asset, &scroll_picture_asset}) {
        SCOPED_TRACE(wide->name);
        std::vector<PackedAsset> described = described_;
        for (PackedAsset& packed : described) {
            if (packed.name == wide->name)
                packed.width = wide->width / 2;
        }
        std::vector<std::string> faults = pack_faults(described);
        ASSERT_EQ(faults.size(), 1u) << joined(faults);
        EXPECT_NE(faults[0].find("needs it " + std::to_string(wide->width) + " pixels wide"), std::string::npos)
            << faults[0];
    }
}

// A picture larger than the part its scene reads, or of another shape that
// holds it, is taken by both checks: only its size in the part's rows is
// what a pack maker should make, and the warnings say so.
TEST_F(PackAgainstTheList, APictureHoldingThePartItsSceneReadsPassesBothChecks)
{
    struct Case {
        const char* what;
        const ShowAsset& asset;
        int width;
        int height;
    };
    const Case cases[] = {
        {"a background one row long", gallery_background_asset, 2855, 481},
        {"a backdrop one row long", title_backdrop_asset, 640, 481},
        {"a texture one row long", tunnel_texture_asset, 256, 257},
        {"a texture at the bound", tunnel_texture_asset, 256, 16384},
        {"a texture of its pixels in another shape", tunnel_texture_asset, 512, 128},
        {"a height field one row long", rotating_texture_assets[0], 256, 257},
        {"a glyph one row long", glyph_asset(0), 150, 151},
        {"a glyph texture one row long", glyph_texture_asset, 256, 257},
        {"scenery one row long", window_scenery_asset, 640, 201},
        {"a window one row long", window_frame_asset, 320, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.asset.name);
        std::vector<PackedAsset> described = described_;
        for (PackedAsset& packed : described) {
            if (packed.name == c.asset.name) {
                packed.width = c.width;
                packed.height = c.height;
            }
        }
        EXPECT_EQ(joined(pack_faults(described)), "");
        std::string archive = install_archive(with_picture(c.asset.name, c.width, c.height));
        std::string summary, error;
        EXPECT_TRUE(check_show_entry(archive, c.asset, &summary, &error)) << error;
        EXPECT_EQ(summary, "GIF " + std::to_string(c.width) + "x" + std::to_string(c.height));
    }
}

// What the tool's check says of a pack that is not the show's, one fault
// at a time, each naming its entry.
TEST_F(PackAgainstTheList, EachOtherFaultOfAPackIsNamed)
{
    const std::string texture = *textures_.begin();
    struct Case {
        const char* what;
        std::function<void(std::vector<PackedAsset>*)> change;
        std::string says;
    };
    const ShowAsset& object = *find_show_asset(object_file_asset.name);
    const ShowAsset& pcx =
        *std::find_if(show_assets().begin(), show_assets().end(), [](const ShowAsset& a) {
            return a.format == AssetFormat::pcx;
        });
    const std::vector<Case> cases = {
        {"made twice", [](std::vector<PackedAsset>* p) { p->push_back(p->front()); },
         "\"" + described_.front().name + "\" is made 2 times"},
        {"made twice, the case of its name aside",
         [](std::vector<PackedAsset>* p) {
             PackedAsset copy = p->front();
             for (char& ch : copy.name)
                 ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
             p->push_back(copy);
         },
         "\"" + described_.front().name + "\" is made 2 times"},
        {"an entry nobody reads",
         [](std::vector<PackedAsset>* p) { p->push_back({"extra.gif", AssetFormat::gif, 320, 200, false}); },
         "\"extra.gif\" is not an entry the show reads"},
        {"a GIF where a PCX is read",
         [&](std::vector<PackedAsset>* p) {
             for (PackedAsset& a : *p)
                 a.format = a.name == pcx.name ? AssetFormat::gif : a.format;
         },
         "\"" + std::string(pcx.name) + "\" is a GIF picture; the closing scene reads a PCX picture"},
        {"a picture where the object is read",
         [&](std::vector<PackedAsset>* p) {
             for (PackedAsset& a : *p)
                 a.format = a.name == object.name ? AssetFormat::gif : a.format;
         },
         "\"" + std::string(object.name) + "\" is a GIF picture; the object scene reads an object file"},
        {"an object texture of another size",
         [&](std::vector<PackedAsset>* p) {
             for (PackedAsset& a : *p)
                 a.height = a.name == texture ? 128 : a.height;
         },
         "\"" + texture + "\": the picture is 256x128; an object's texture is 256x256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<PackedAsset> described = described_;
        c.change(&described);
        std::vector<std::string> faults = pack_faults(described);
        ASSERT_EQ(faults.size(), 1u) << joined(faults);
        EXPECT_EQ(faults[0].rfind(c.says, 0), 0u) << faults[0];
    }
}

}  // namespace
