// brovanel-object-preview OUTDIR [TICKS...]
//
// Writes OUTDIR/BROVANEL.DAT with the object scene's assets alone, then
// renders the object at each time (demo clock ticks, 70 per second; by
// default one frame every three seconds of the camera track) into a
// cleared frame and writes OUTDIR/object-TTTT.png. For each frame it prints
// how many pixels inside the drawable rectangle no face covered: in the
// show those keep the previous frame's colour.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "assets/object_assets.h"
#include "core/data_folder.h"
#include "core/failure.h"
#include "core/state.h"
#include "platform/png_file.h"
#include "render3d/buckets.h"
#include "scenes/object_scene.h"
#include "render3d/transform.h"
#include "writers/archive_writer.h"

namespace {

// Turns a 320x200 frame of palette indices into RGB through color_table, whose entries hold red in
// bits 16 to 23, green in bits 8 to 15 and blue in the lowest eight. The table is read at the time
// of the call, so the scene has to be set up first.
bool write_png(const std::string& path, const uint8_t* frame)
{
    std::vector<uint8_t> rgb(320 * 200 * 3);
    for (size_t i = 0; i < 320 * 200; ++i) {
        uint32_t c = color_table[frame[i]];
        rgb[3 * i] = static_cast<uint8_t>(c >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(c);
    }
    return write_rgb_png(path, rgb.data(), 320, 200);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: brovanel-object-preview OUTDIR [TICKS...]\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string error;
    std::vector<ArchiveMember> members = make_object_assets();
    if (members.empty() || !write_archive(out + "/" + archive_file_name, members, &error)) {
        // error is still empty when there were no members, because write_archive is then not
        // called.
        std::fprintf(stderr, "brovanel-object-preview: %s\n", error.empty() ? "no object assets" : error.c_str());
        return 1;
    }
    // The scene is set up from the folder the archive was just written to, so the write, this call
    // and the setup keep this order.
    set_data_folder(out);
    if (!setup_object_scene("Vorn.GIF", "Vorn.Y3D")) {
        std::fprintf(stderr, "brovanel-object-preview: %s\n", load_failure());
        return 1;
    }
    std::vector<int> times;
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        long t = std::strtol(argv[i], &end, 10);
        // *end is not zero when something follows the digits, so 12x is refused. The upper limit
        // is the largest value the cast to uint16_t below keeps unchanged.
        if (*end || t < 0 || t > 65535) {
            std::fprintf(stderr, "brovanel-object-preview: %s is not a time in ticks (0 to 65535)\n", argv[i]);
            return 2;
        }
        times.push_back(static_cast<int>(t));
    }
    // The end tick is drawn only when it is a multiple of 210: a track ending at 1000 gives 0,
    // 210, 420, 630 and 840.
    if (times.empty())
        for (int t = 0; t <= object_scene_end_frame(*object_state.scene_object); t += 210)
            times.push_back(t);
    int faces = 0, vertices = 0;
    for (int i = 0; i < object_state.scene_object->mesh_count; ++i) {
        faces += object_state.scene_object->meshes[i].face_count;
        vertices += object_state.scene_object->meshes[i].vertex_count;
    }
    std::printf("%d meshes, %d faces, %d vertices; the scene ends at tick %d\n", object_state.scene_object->mesh_count, faces,
                vertices, object_scene_end_frame(*object_state.scene_object));
    for (int t : times) {
        std::memset(object_state.object_frame, 0, 64000);
        std::memset(depth_buffer, 0, 64000 * sizeof(int32_t));
        render_object_frame(*object_state.scene_object, static_cast<uint16_t>(t), object_state.object_frame);
        // Columns 5 to 314 and rows 5 to 194 are looked at, 310 x 190 = 58900 pixels. The frame
        // was cleared to 0, so index 0 is taken as uncovered, and a face drawn in index 0 would
        // count as well.
        int uncovered = 0;
        for (int y = 5; y < 195; ++y)
            for (int x = 5; x < 315; ++x)
                uncovered += object_state.object_frame[y * 320 + x] == 0;
        char name[64];
        std::snprintf(name, sizeof name, "/object-%04d.png", t);
        if (!write_png(out + name, object_state.object_frame)) {
            std::fprintf(stderr, "brovanel-object-preview: cannot write %s%s\n", out.c_str(), name);
            return 1;
        }
        std::printf("tick %5d: %5d vertices projected, %5d pixels uncovered -> %s%s\n", t, screen_vertex_total,
                    uncovered, out.c_str(), name);
    }
    return 0;
}
