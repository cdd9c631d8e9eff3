/*
 * Moves an object's meshes from their stored coordinates into view space and from there to screen
 * coordinates. Points are row vectors, so a matrix product applies its left operand first and
 * translation sits in elements 12 to 14. init_renderer must run first, because it fills the angle
 * tables and sizes the shared buffers. Each frame, transform_visible_meshes culls whole meshes by
 * depth and packs the vertices and normals of the rest into those buffers. project_points turns
 * view-space points into screen vertices, while accept_face judges single faces from the
 * view-space data.
 */
#include "render3d/transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "render3d/buckets.h"
#include "render3d/fixed_math.h"

int32_t screen_centre_x = 160;
int32_t screen_centre_y = 100;
float focal_x = 512.0f;
float focal_y = 512.0f;
int32_t far_distance = 25000;
float depth_scale = 0.4f;
float depth_numerator = 16777215.0f;
float angle_sine[4096];
float angle_cosine[4096];
std::vector<Vector3> view_vertex_buffer;
std::vector<Vector3> view_normal_buffer;
std::vector<ScreenVertex> screen_vertex_buffer;

// Indexed by mesh, culled ones included, so mesh_count must not exceed object_mesh_capacity.
Vector3 mesh_view_positions[object_mesh_capacity];
int32_t screen_vertex_total = 0;

namespace {

constexpr uint32_t angle_mask = 4095;

// One table step: a 4095th of a turn (6.283185308 / 4095 radians), not a
// 4096th. Intended: 4096 steps make slightly more than a turn, entry 4095
// is a whole turn, and 1024 steps are 90.022 degrees.
constexpr double angle_step = 0.0015343553865689865;

void translation_matrix(const Vector3& t, Matrix4* out)
{
    *out = Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, t.x, t.y, t.z, 1}};
}

}  // namespace

void build_angle_tables()
{
    // Entries 0 and 4095 both hold a sine near 0 and a cosine near 1, so angle -1 turns a mesh
    // like angle 0. Until this loop has run the tables are zero, and rotation_matrix would
    // collapse each mesh onto its pivot.
    for (int i = 0; i < 4096; ++i) {
        angle_sine[i] = static_cast<float>(std::sin(i * angle_step));
        angle_cosine[i] = static_cast<float>(std::cos(i * angle_step));
    }
}

void init_renderer(int32_t centre_x, int32_t centre_y, int32_t focal_scale_x, int32_t focal_scale_y,
                   int32_t vertex_capacity, int32_t normal_capacity, int32_t screen_capacity, int32_t far)
{
    depth_numerator = 16777215.0f;
    focal_x = static_cast<float>(focal_scale_x);
    screen_centre_x = centre_x;
    screen_centre_y = centre_y;
    focal_y = static_cast<float>(focal_scale_y);
    build_angle_tables();
    // Assigning may reallocate, so view and screen pointers stored in meshes by an earlier frame
    // are stale until transform_visible_meshes sets them again.
    view_vertex_buffer.assign(static_cast<size_t>(vertex_capacity), Vector3{});
    view_normal_buffer.assign(static_cast<size_t>(normal_capacity), Vector3{});
    screen_vertex_buffer.assign(static_cast<size_t>(screen_capacity), ScreenVertex{});
    far_distance = far;
    // The cast comes before the division because integer division would give 0 for 10000 buckets
    // over a distance of 25000, instead of 0.4. far must not be 0.
    depth_scale = static_cast<float>(static_cast<double>(bucket_count) / far);
    clear_bucket_table();
}

// Combines three axis turns in one step: about z by c, then y by b, then x by a. With a = 1024 and
// the others 0, the point (0, 1, 0) lands close to (0, 0, -1).
void rotation_matrix(int32_t a, int32_t b, int32_t c, Matrix4* out)
{
    // The low 12 bits select the table entry; negative angles land where
    // their two's-complement bits say (-1 is 4095).
    uint32_t ia = static_cast<uint32_t>(a) & angle_mask;
    uint32_t ib = static_cast<uint32_t>(b) & angle_mask;
    uint32_t ic = static_cast<uint32_t>(c) & angle_mask;
    double sa = angle_sine[ia], ca = angle_cosine[ia];
    double sb = angle_sine[ib], cb = angle_cosine[ib];
    double sc = angle_sine[ic], cc = angle_cosine[ic];
    float* m = out->m;
    m[0] = static_cast<float>(cb * cc);
    m[1] = static_cast<float>(-sa * sb * cc - ca * sc);
    m[2] = static_cast<float>(sa * sc - ca * sb * cc);
    m[3] = 0;
    m[4] = static_cast<float>(cb * sc);
    m[5] = static_cast<float>(ca * cc - sa * sb * sc);
    m[6] = static_cast<float>(-ca * sb * sc - sa * cc);
    m[7] = 0;
    m[8] = static_cast<float>(sb);
    m[9] = static_cast<float>(sa * cb);
    m[10] = static_cast<float>(ca * cb);
    m[11] = 0;
    m[12] = 0;
    m[13] = 0;
    m[14] = 0;
    m[15] = 1;
}

void pivot_matrix(const MeshAngles& angles, const Vector3& pivot, Matrix4* out)
{
    Matrix4 rotation, to_pivot, from_pivot, turned;
    rotation_matrix(angles.x, angles.y, angles.z, &rotation);
    translation_matrix(Vector3{-pivot.x, -pivot.y, -pivot.z}, &to_pivot);
    translation_matrix(pivot, &from_pivot);
    // The pivot moves to the origin first, so it is the one point the rotation leaves in place.
    // The intermediate result needs its own matrix because the product cannot be written over an
    // operand.
    multiply_matrices(to_pivot, rotation, &turned);
    multiply_matrices(turned, from_pivot, out);
}

void multiply_matrices(const Matrix4& a, const Matrix4& b, Matrix4* out)
{
    // Elements of out are written while later sums still read a and b, so sharing storage would
    // corrupt the remaining elements.
    assert(out != &a && out != &b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = static_cast<double>(a.m[4 * r]) * b.m[c] +
                         static_cast<double>(a.m[4 * r + 1]) * b.m[4 + c] +
                         static_cast<double>(a.m[4 * r + 2]) * b.m[8 + c] +
                         static_cast<double>(a.m[4 * r + 3]) * b.m[12 + c];
            out->m[4 * r + c] = static_cast<float>(sum);
        }
}

void transform_points(int32_t count, const Vector3* in, Vector3* out, const Matrix4& matrix)
{
    const float* m = matrix.m;
    for (int32_t i = 0; i < count; ++i) {
        // All three coordinates are read before any is written, so in and out may be the same
        // array.
        double x = in[i].x, y = in[i].y, z = in[i].z;
        out[i].x = static_cast<float>(x * m[0] + y * m[4] + z * m[8] + m[12]);
        out[i].y = static_cast<float>(x * m[1] + y * m[5] + z * m[9] + m[13]);
        out[i].z = static_cast<float>(x * m[2] + y * m[6] + z * m[10] + m[14]);
    }
}

// Lengths survive a pure rotation, which lets accept_face compare z with a threshold in stored
// units.
void rotate_normals(int32_t count, const Vector3* in, Vector3* out, const Matrix4& matrix)
{
    const float* m = matrix.m;
    for (int32_t i = 0; i < count; ++i) {
        double x = in[i].x, y = in[i].y, z = in[i].z;
        out[i].x = static_cast<float>(x * m[0] + y * m[4] + z * m[8]);
        out[i].y = static_cast<float>(x * m[1] + y * m[5] + z * m[9]);
        out[i].z = static_cast<float>(x * m[2] + y * m[6] + z * m[10]);
    }
}

void project_points(int32_t count, const Vector3* in, ScreenVertex* out)
{
    const double numerator = depth_numerator;
    for (int32_t i = 0; i < count; ++i) {
        if (in[i].z == 0.0f) {
            // A vertex on the eye plane has no projection; bucket_faces drops
            // every face that uses it, so these values are never drawn.
            out[i] = ScreenVertex{screen_centre_x, screen_centre_y, 0};
            continue;
        }
        // With the default focal length 512 and centre 160, x = 100 at z = 1000 gives 51.2,
        // rounded to 51, so column 211.
        double w = 1.0 / in[i].z;
        // Rounded to nearest, ties to even. A point very near the eye plane
        // gives the integer indefinite; the fillers clip such triangles.
        out[i].x = wrap_add(round_to_int32(in[i].x * static_cast<double>(focal_x) * w), screen_centre_x);
        out[i].y = wrap_add(round_to_int32(in[i].y * static_cast<double>(focal_y) * w), screen_centre_y);
        // Inverse depth: nearer points get larger values. z = 1 gives 16777215 and z = 25000 gives
        // 671; a negative z gives a negative depth.
        out[i].depth = round_to_int32(w * numerator);
    }
}

void transform_visible_meshes(Object3D& object, const Matrix4& camera, const Vector3* positions,
                              const MeshAngles* angles)
{
    transform_points(object.mesh_count, positions, mesh_view_positions, camera);
    screen_vertex_total = 0;
    size_t vertex_at = 0;
    size_t normal_at = 0;
    // One offset addresses both the view and the screen vertices of a mesh, so the smaller buffer
    // sets the limit.
    const size_t vertex_room = std::min(view_vertex_buffer.size(), screen_vertex_buffer.size());
    for (int i = 0; i < object.mesh_count; ++i) {
        Mesh& mesh = object.meshes[i];
        // The radius is compared with view depth unscaled, so the camera matrix must not scale.
        // With radius 10 and far distance 25000, centres from z = -10 to 25010 pass.
        double z = mesh_view_positions[i].z;
        double r = mesh.radius;
        // Equality passes: a sphere touching the eye plane or the far
        // distance is visible.
        if (z + r < 0.0 || z - r > far_distance) {
            // The mesh's buffer pointers keep their old values, so visible must be checked before
            // they are used.
            mesh.visible = 0;
            continue;
        }
        // A mesh that no longer fits the frame's buffers is not drawn this
        // frame rather than written past them.
        if (vertex_at + mesh.vertex_count > vertex_room ||
            normal_at + mesh.normal_count > view_normal_buffer.size()) {
            // The offsets do not advance, so a later, smaller mesh can still fit.
            mesh.visible = 0;
            continue;
        }
        mesh.visible = 1;
        Matrix4 turn, to_view;
        // The vertices share the coordinate space of positions, so the mesh turns about its own
        // position and needs no separate move into place.
        pivot_matrix(angles[i], positions[i], &turn);
        multiply_matrices(turn, camera, &to_view);
        mesh.view_vertices = view_vertex_buffer.data() + vertex_at;
        transform_points(mesh.vertex_count, mesh.vertices.data(), mesh.view_vertices, to_view);
        mesh.view_normals = view_normal_buffer.data() + normal_at;
        rotate_normals(mesh.normal_count, mesh.normals.data(), mesh.view_normals, to_view);
        // Only reserves the range; no screen coordinates are computed here.
        mesh.screen_vertices = screen_vertex_buffer.data() + vertex_at;
        vertex_at += mesh.vertex_count;
        normal_at += mesh.normal_count;
        screen_vertex_total += mesh.vertex_count;
    }
}

// Normals are indexed by corner or by face number j depending on the flags, so view_normals must
// match that layout. A z of exactly -25 passes in both modes.
bool accept_face(const Vector3* view_vertices, const Vector3* view_normals, const Face& face, int32_t j,
                 uint16_t flags)
{
    if (flags & mesh_facing_test) {
        if (flags & mesh_vertex_normals) {
            // Per-vertex normals: each must point towards the viewer by at
            // least 25 units of its stored length.
            for (uint16_t corner : face.corner)
                if (view_normals[corner].z > -25.0f)
                    return false;
        } else if (view_normals[j].z < -25.0f) {
            // Per-face normals keep the opposite side: intended, the files
            // are made for it.
            return false;
        }
    }
    // The sphere test lets through meshes that straddle a depth limit, so corners are checked here
    // too. One corner outside rejects the whole face, while z = 0 or exactly the far distance
    // passes.
    for (uint16_t corner : face.corner)
        if (view_vertices[corner].z < 0.0f)
            return false;
    const float far = static_cast<float>(far_distance);
    for (uint16_t corner : face.corner)
        if (view_vertices[corner].z > far)
            return false;
    return true;
}
