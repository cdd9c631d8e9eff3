// A small object pack for the object file and object scene tests: two
// textures, three materials, two animated meshes, a camera track and two
// animated points, written with the Y3D, GIF and archive writers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "support_data.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"
#include "writers/y3d_writer.h"

namespace support_object {

inline TrackVector track(float x, float y, float z)
{
    return TrackVector{{x, y, z}, {0.5f, -0.25f, 2}, {-1, 3, 0.125f}};
}

inline Face face(uint16_t a, uint16_t b, uint16_t c, uint16_t material, int32_t base)
{
    return Face{{a, b, c}, material, {base, base + 1 * 65536, base + 2 * 65536}, {base + 7, base + 8, base + 9}};
}

// A camera track from the front at 300 units, circling a quarter turn.
inline std::vector<CameraKey> camera_track(std::vector<uint16_t> frames)
{
    std::vector<CameraKey> keys;
    for (size_t k = 0; k < frames.size(); ++k) {
        float x = 300.0f * static_cast<float>(k) / static_cast<float>(frames.size());
        keys.push_back(CameraKey{{{x, 20, -300}, {}, {}}, {{0, 1, 0}, {}, {}}, {{0, 0, 0}, {}, {}}, frames[k]});
    }
    return keys;
}

inline Y3DObject small_object()
{
    Y3DObject object;
    object.texture_names = {"skin.gif", "plate.gif"};
    object.materials = {Material{material_textured, 0, {0, 0}}, Material{material_textured, 1, {1, 2}},
                        Material{10, 1, {3, 4}}};

    Y3DMesh hull;
    hull.name = "hull";
    hull.flags = mesh_facing_test;
    hull.radius = 150;
    hull.vertices = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
    hull.faces = {face(0, 1, 2, 0, 0), face(0, 2, 3, 1, 40 << 16)};
    hull.normals = {{0, 0, -100}, {0, 0, -100}};
    hull.keys = {MeshKey{track(0, 0, 0), 0, {0, 0, 0}}, MeshKey{track(0, 10, 0), 140, {0, 4096, -9000}}};
    hull.leading_word = 0x1234;
    hull.trailing_word = 0xBEEF;

    Y3DMesh arm;
    arm.name = "arm of exactly 20 ch";
    arm.flags = mesh_facing_test | mesh_vertex_normals | mesh_depth_buffered | 0x8000;
    arm.radius = 80;
    arm.vertices = {{0, 0, -50}, {60, 0, -50}, {0, 60, -50}};
    arm.faces = {face(0, 1, 2, 1, -3)};
    arm.normals = {{0, 0, -90}, {0, 0, -90}, {0, 0, -90}};
    arm.keys = {MeshKey{track(0, 0, -50), 0, {0, 0, 0}}, MeshKey{track(20, 0, -50), 70, {100, 0, 0}},
                MeshKey{track(0, 20, -50), 140, {200, 0, 4000}}};

    object.meshes = {hull, arm};
    object.camera_keys = camera_track({0, 70, 140, 210});
    object.points = {Y3DPoint{{1, 2, 3}, {PointKey{track(4, 5, 6), 9}}, 77, 5},
                     Y3DPoint{{-1, -2, -3}, {PointKey{track(7, 8, 9), 1}, PointKey{track(1, 1, 1), 80}}, 0, 255}};
    return object;
}

// A width x height GIF whose pixel (x, y) is (x ^ y) + salt, with a grey
// palette.
inline std::vector<uint8_t> test_gif(int width, int height, int salt)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = static_cast<uint8_t>((x ^ y) + salt);
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i)
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(encode_gif(width, height, pixels.data(), palette.data(), 256, &out, &error)) << error;
    return out;
}

inline std::vector<uint8_t> encode(const Y3DObject& object)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encode_y3d(object, &bytes, &error)) << error;
    return bytes;
}

// Writes BROVANEL.DAT into a fresh folder, makes it the data folder and
// returns the folder: the textures, a background "back.gif", then the
// object bytes as "Vorn.Y3D", last in the data area.
inline std::string write_pack(const std::vector<uint8_t>& object_bytes)
{
    std::string folder = support_data::make_scratch_folder();
    static const std::vector<ArchiveMember> pictures = {{"skin.gif", test_gif(256, 256, 0)},
                                                        {"plate.gif", test_gif(256, 256, 100)},
                                                        {"small.gif", test_gif(128, 128, 0)},
                                                        {"back.gif", test_gif(320, 200, 3)}};
    std::vector<ArchiveMember> members = pictures;
    members.push_back({"Vorn.Y3D", object_bytes});
    std::string error;
    EXPECT_TRUE(write_archive(folder + "/BROVANEL.DAT", members, &error)) << error;
    set_data_folder(folder);
    return folder;
}

// The same archive with the object alone (objects without textures).
inline std::string write_object_alone(const std::vector<uint8_t>& object_bytes)
{
    std::string folder = support_data::make_scratch_folder();
    std::string error;
    EXPECT_TRUE(write_archive(folder + "/BROVANEL.DAT", {{"Vorn.Y3D", object_bytes}}, &error)) << error;
    set_data_folder(folder);
    return folder;
}

}  // namespace support_object
