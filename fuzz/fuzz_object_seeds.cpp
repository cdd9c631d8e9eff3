// Seeds for fuzz_object: a few object files written by the Y3D writer, and
// the archive of the one texture they name (OUTDIR/object-pack/BROVANEL.DAT),
// an empty one.
//
//   brovanel_fuzz_object_seeds OUTDIR
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "writers/archive_writer.h"
#include "writers/y3d_writer.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

TrackVector at(float x, float y, float z)
{
    return TrackVector{{x, y, z}, {}, {}};
}

// Two meshes (per-face facing test; vertex normals with the depth buffer),
// a camera of `camera_keys` keys looking at them, and a point.
Y3DObject seed_object(int camera_keys)
{
    Y3DObject object;
    object.texture_names = {"t.gif"};
    object.materials = {Material{8, 0, {0, 0}}, Material{10, 0, {0, 0}}};
    Y3DMesh box;
    box.name = "box";
    box.flags = 0x02;
    box.radius = 200;
    box.vertices = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}, {0, 0, -150}};
    box.faces = {Face{{0, 1, 2}, 0, {0, 65536 * 40, 65536 * 80}, {0, 0, 65536 * 50}},
                 Face{{0, 2, 3}, 0, {0, 65536 * 80, 0}, {0, 65536 * 50, 65536 * 90}},
                 Face{{0, 1, 4}, 1, {0, 0, 0}, {0, 0, 0}}, Face{{2, 3, 4}, 0, {5, 6, 7}, {8, 9, 10}}};
    box.normals = {{0, 0, 64}, {0, 0, 64}, {0, 40, -40}, {0, -40, -40}};
    box.keys = {MeshKey{at(0, 0, 0), 0, {0, 0, 0}}, MeshKey{at(0, 10, 0), 50, {100, 4096, -300}},
                MeshKey{at(5, 0, 0), 120, {0, 9000, 0}}};
    Y3DMesh fan;
    fan.name = "fan";
    fan.flags = 0x16;
    fan.radius = 100;
    fan.vertices = {{0, 0, -50}, {80, 0, -60}, {0, 80, -60}};
    fan.faces = {Face{{0, 1, 2}, 0, {0, 65536 * 255, 0}, {0, 0, 65536 * 255}}};
    fan.normals = {{0, 0, -256}, {0, 0, -256}, {0, 0, -256}};
    fan.keys = {MeshKey{at(0, 0, -50), 0, {0, 0, 0}}};
    object.meshes = {box, fan};
    for (int k = 0; k < camera_keys; ++k)
        object.camera_keys.push_back(
            CameraKey{at(50.0f * k, 20, -600), at(0, -1, 0), at(0, 0, 0), static_cast<uint16_t>(60 * k)});
    object.points = {Y3DPoint{{1, 2, 3}, {PointKey{at(1, 2, 3), 0}}, 0, 0}};
    return object;
}

// A 256x256 texture whose image data is a clear code and the end code: it
// decodes at once to texels of 0. The object's loader decodes its textures
// for every input, and a texture of real pixels would take most of each
// input's time; what the texels hold steers nothing in the renderer.
std::vector<uint8_t> empty_texture()
{
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '7', 'a', 0, 1, 0, 1, 0xF7, 0, 0};
    for (int i = 0; i < 256; ++i)
        gif.insert(gif.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2)});
    // The image descriptor (256x256 at 0, 0), minimum code size 8, then one
    // sub-block of the 9-bit codes 256 (clear) and 257 (end), and the trailer.
    gif.insert(gif.end(), {0x2C, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 3, 0x00, 0x03, 0x02, 0, 0x3B});
    return gif;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: brovanel_fuzz_object_seeds OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0777);
    mkdir((dir + "/object").c_str(), 0777);
    mkdir((dir + "/object-pack").c_str(), 0777);
    std::string error;
    bool ok = true;
    int n = 0;
    for (int keys : {1, 2, 4}) {
        std::vector<uint8_t> bytes;
        ok &= encode_y3d(seed_object(keys), &bytes, &error);
        ok &= write_file(dir + "/object/seed" + std::to_string(n++) + ".y3d", bytes);
    }
    ok &= write_archive(dir + "/object-pack/BROVANEL.DAT", {{"t.gif", empty_texture()}}, &error);
    if (!ok) {
        std::fprintf(stderr, "brovanel_fuzz_object_seeds: %s\n", error.empty() ? "cannot write" : error.c_str());
        return 1;
    }
    return 0;
}
