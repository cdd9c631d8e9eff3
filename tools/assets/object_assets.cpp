// The object scene's assets: the textures, "Vorn.GIF" and "Vorn.Y3D".
#include "assets/object_assets.h"

#include <cstdio>
#include <string>

#include "assets/object_parts.h"
#include "writers/gif_writer.h"
#include "writers/y3d_writer.h"

// Builds all members in memory and hands them over only if every encoding succeeded. On failure
// the result is empty and made_assets is left untouched; on success the descriptions are appended
// to what it already holds, in the same order as the members.
std::vector<ArchiveMember> make_object_assets(std::vector<PackedAsset>* made_assets)
{
    std::vector<uint8_t> palette = vorn::make_palette();
    std::vector<ArchiveMember> members;
    std::vector<PackedAsset> described;
    std::string error;
    auto add_picture = [&](const std::string& name, int width, int height, const std::vector<uint8_t>& pixels,
                           bool texture) {
        ArchiveMember member{name, {}};
        if (!encode_gif(width, height, pixels.data(), palette.data(), 256, &member.data, &error))
            return false;
        members.push_back(std::move(member));
        described.push_back({name, AssetFormat::gif, width, height, texture});
        return true;
    };
    bool made = add_picture("Vorn.GIF", 320, 200, vorn::make_background(), false);
    Y3DObject object = vorn::make_model();
    for (const vorn::Texture& texture : vorn::make_textures()) {
        // Once one encoding fails, the short circuit skips the later ones, so error is not
        // overwritten before it is printed.
        made = made && add_picture(texture.name, 256, 256, texture.pixels, true);
        // make_model numbers its materials from 0, so the order of make_textures decides which
        // name stands at each number. The names must be complete before the object is encoded
        // below.
        object.texture_names.push_back(texture.name);
    }
    ArchiveMember file{"Vorn.Y3D", {}};
    made = made && encode_y3d(object, &file.data, &error);
    if (!made) {
        // The pack is then without the object, and its check names what is missing.
        std::fprintf(stderr, "brovanel-assets: the object scene's assets: %s\n", error.c_str());
        return {};
    }
    members.push_back(std::move(file));
    described.push_back({"Vorn.Y3D", AssetFormat::object, 0, 0, false});
    if (made_assets)
        made_assets->insert(made_assets->end(), described.begin(), described.end());
    return members;
}
