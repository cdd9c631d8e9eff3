#include "render3d/buckets.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "render3d/fillers.h"
#include "render3d/transform.h"

BucketTable bucket_table;
int32_t nearest_bucket = bucket_count;
int32_t farthest_bucket = 0;
int32_t* depth_buffer = nullptr;

namespace {

void reset_range()
{
    farthest_bucket = 0;
    nearest_bucket = bucket_count;
}

// The square root of the sum of the squares of the three depths (not their
// mean) scaled to buckets, truncated; -1 when it lies outside the table.
int32_t depth_key(float za, float zb, float zc)
{
    double key = std::sqrt(static_cast<double>(za) * za + static_cast<double>(zb) * zb +
                           static_cast<double>(zc) * zc) *
                 static_cast<double>(depth_scale);
    if (!(key < bucket_count))  // also NaN, from a damaged file
        return -1;
    return static_cast<int32_t>(key);
}

void add_to_bucket(int32_t key, int face, int mesh)
{
    int32_t k = key;
    // A full bucket passes the face on to the next farther one; a face that
    // would have to go to the last bucket or beyond this way is dropped.
    while (bucket_table.count[k] == bucket_slots) {
        ++k;
        if (k >= bucket_count - 1)
            return;
    }
    if (k < nearest_bucket)
        nearest_bucket = k;
    if (k > farthest_bucket)
        farthest_bucket = k;
    uint8_t& count = bucket_table.count[k];
    bucket_table.entries[k][count] = BucketEntry{static_cast<uint16_t>(face), static_cast<uint8_t>(mesh)};
    ++count;
}

void set_filler_position(FillerVertex& corner, const ScreenVertex& vertex)
{
    corner.x = vertex.x;
    corner.y = vertex.y;
}

void draw_face(const Object3D& object, const BucketEntry& entry, uint8_t* frame)
{
    const Mesh& mesh = object.meshes[entry.mesh];
    const ScreenVertex* screen = mesh.screen_vertices;
    const Face& face = mesh.faces[entry.face];
    const Material& material = object.materials[face.material];
    for (int k = 0; k < 3; ++k)
        set_filler_position(filler_vertices[k], screen[face.corner[k]]);
    // Only textured materials reach a filler; other types draw nothing.
    if (material.type != material_textured)
        return;
    for (int k = 0; k < 3; ++k) {
        filler_vertices[k].u = face.u[k];
        filler_vertices[k].v = face.v[k];
    }
    const uint8_t* texture = object.textures[material.texture].pixels;
    if (mesh.flags & mesh_depth_buffered) {
        assert(depth_buffer);
        for (int k = 0; k < 3; ++k)
            filler_vertices[k].depth = screen[face.corner[k]].depth;
        fill_textured_depth(texture, frame, depth_buffer);
    } else {
        fill_textured(texture, frame);
    }
}

}  // namespace

void clear_bucket_table()
{
    std::memset(bucket_table.count, 0, sizeof bucket_table.count);
    reset_range();
}

void bucket_faces(const Object3D& object)
{
    for (int i = 0; i < object.mesh_count; ++i) {
        const Mesh& mesh = object.meshes[i];
        if (!mesh.visible)
            continue;
        const Vector3* view = mesh.view_vertices;
        for (int j = 0; j < mesh.face_count; ++j) {
            const Face& face = mesh.faces[j];
            if (!accept_face(view, mesh.view_normals, face, j, mesh.flags))
                continue;
            float za = view[face.corner[0]].z;
            float zb = view[face.corner[1]].z;
            float zc = view[face.corner[2]].z;
            // A corner on the eye plane cannot be projected (see
            // project_points): such a face is not drawn.
            if (za == 0.0f || zb == 0.0f || zc == 0.0f)
                continue;
            int32_t key = depth_key(za, zb, zc);
            if (key < 0)
                continue;
            add_to_bucket(key, j, i);
        }
    }
}

void draw_buckets(const Object3D& object, uint8_t* frame)
{
    if (farthest_bucket < nearest_bucket) {
        reset_range();
        return;
    }
    for (int32_t d = farthest_bucket; d >= nearest_bucket; --d) {
        uint8_t& count = bucket_table.count[d];
        for (int slot = count - 1; slot >= 0; --slot)
            draw_face(object, bucket_table.entries[d][slot], frame);
        count = 0;
    }
    reset_range();
}
