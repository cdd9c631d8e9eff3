// The object scene's assets: the textures, "Vorn.GIF" and "Vorn.Y3D".
#include "assets/object_assets.h"

#include <cstdio>
#include <string>

#include "assets/object_parts.h"
#include "writers/gif_writer.h"
#include "writers/y3d_writer.h"

std::vector<ArchiveMember> make_object_assets()
{
    std::vector<uint8_t> palette = vorn::make_palette();
    std::vector<ArchiveMember> members;
    std::string error;
    auto add_picture = [&](const std::string& name, int width, int height, const std::vector<uint8_t>& pixels) {
        ArchiveMember member{name, {}};
        if (!encode_gif(width, height, pixels.data(), palette.data(), 256, &member.data, &error))
            return false;
        members.push_back(std::move(member));
        return true;
    };
    bool made = add_picture("Vorn.GIF", 320, 200, vorn::make_background());
    Y3DObject object = vorn::make_model();
    for (const vorn::Texture& texture : vorn::make_textures()) {
        made = made && add_picture(texture.name, 256, 256, texture.pixels);
        object.texture_names.push_back(texture.name);
    }
    ArchiveMember file{"Vorn.Y3D", {}};
    made = made && encode_y3d(object, &file.data, &error);
    if (!made) {
        // The pack is then made without the object; the show names what is missing.
        std::fprintf(stderr, "brovanel-assets: the object scene's assets: %s\n", error.c_str());
        return {};
    }
    members.push_back(std::move(file));
    return members;
}
