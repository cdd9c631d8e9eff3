// The object loader on arbitrary entry bytes, and the renderer on whatever
// it accepts: a few frames along the camera track, so that odd geometry
// (NaN, huge or tiny depths, wild texture coordinates) goes through the
// transform, the buckets and the fillers. Textures come from a fixed
// archive (OBJECT_FUZZ_PACK) holding "t.gif".
//
// The work per input is bounded so that the fuzzer tries many objects: at
// most a few textures (each is a GIF decode), and only objects of a modest
// size are rendered (the loader's work is bounded by the input's size).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/data_folder.h"
#include "fuzz_entry.h"
#include "render3d/buckets.h"
#include "render3d/fillers.h"
#include "render3d/object_file.h"
#include "render3d/tracks.h"
#include "render3d/transform.h"

namespace {

struct Renderer {
    std::unique_ptr<Object3D> object = std::make_unique<Object3D>();
    std::vector<uint8_t> frame = std::vector<uint8_t>(64000);
    std::vector<int32_t> depths = std::vector<int32_t>(64000);

    Renderer()
    {
        set_data_folder(OBJECT_FUZZ_PACK);
        init_renderer(160, 100, 512, 512, 10000, 10000, 10000, 25000);
        clip_bounds = ClipBounds{5, 315, 5, 195};
        filler_pitch = 320;
        for (int y = 0; y < 200; ++y)
            filler_row_offsets[y] = 320 * y;
        depth_buffer = depths.data();
    }

    void render(uint16_t time)
    {
        std::memset(depths.data(), 0, depths.size() * sizeof(int32_t));
        evaluate_camera(time, object->camera_key_count, object->camera_keys.data(), &camera_matrix);
        animate_meshes(time, *object, mesh_positions, mesh_angles);
        transform_visible_meshes(*object, camera_matrix, mesh_positions, mesh_angles);
        project_points(screen_vertex_total, view_vertex_buffer.data(), screen_vertex_buffer.data());
        bucket_faces(*object);
        draw_buckets(*object, frame.data());
    }
};

// The texture count is the byte after "Y3D" and the version.
constexpr size_t texture_count_at = 4;
constexpr uint8_t most_textures = 4;
// Objects rendered: at most this many faces and vertices in all.
constexpr size_t most_faces = 2048;
constexpr size_t most_vertices = 2048;

bool small_enough_to_render(const Object3D& object)
{
    size_t faces = 0, vertices = 0;
    for (int i = 0; i < object.mesh_count; ++i) {
        faces += object.meshes[i].face_count;
        vertices += object.meshes[i].vertex_count;
    }
    return faces <= most_faces && vertices <= most_vertices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Renderer renderer;
    if (size > texture_count_at && data[texture_count_at] > most_textures)
        return 0;
    std::vector<uint8_t> archive = archive_around(data, size, "f.y3d");
    AssetReader reader;
    FILE* file = open_fuzz_entry(archive, "f.y3d", &reader);
    if (!file)
        return 0;
    Object3D& object = *renderer.object;
    if (decode_object(&reader, &object) && small_enough_to_render(object)) {
        prepare_tracks(object);
        const CameraKey& last = object.camera_keys[object.camera_key_count];
        for (uint16_t time : {uint16_t{0}, static_cast<uint16_t>(last.frame / 2), last.frame, uint16_t{65535}})
            renderer.render(time);
    }
    free_object(&object);
    close_asset(&reader);
    std::fclose(file);
    return 0;
}
