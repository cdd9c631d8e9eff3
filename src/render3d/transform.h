// Turning the loaded object into screen-space vertices each frame: the
// renderer's set-up, matrices, the per-mesh visibility test, the transform
// into the shared buffers, the projection and the per-face acceptance test.
#pragma once

#include <cstdint>
#include <vector>

#include "data/geometry.h"
#include "data/object_file.h"

// Rotation angles of one mesh, in 4096ths of a turn, not yet reduced.
struct MeshAngles {
    int32_t x, y, z;
};

// Set once by init_renderer.
extern int32_t screen_centre_x;
extern int32_t screen_centre_y;
extern float focal_x;
extern float focal_y;
extern int32_t far_distance;
extern float depth_scale;      // 10000 buckets / far_distance
extern float depth_numerator;  // 2^24 - 1
extern float angle_sine[4096];
extern float angle_cosine[4096];
extern std::vector<Vector3> view_vertex_buffer;
extern std::vector<Vector3> view_normal_buffer;
extern std::vector<ScreenVertex> screen_vertex_buffer;

// Per frame.
extern Vector3 mesh_view_positions[object_mesh_capacity];
extern int32_t screen_vertex_total;

// Called once by the object scene's set-up (again in tests): projection
// constants, angle tables, the shared buffers and an empty bucket table.
void init_renderer(int32_t centre_x, int32_t centre_y, int32_t focal_scale_x, int32_t focal_scale_y,
                   int32_t vertex_capacity, int32_t normal_capacity, int32_t screen_capacity,
                   int32_t far);

void build_angle_tables();

void rotation_matrix(int32_t a, int32_t b, int32_t c, Matrix4* out);
// Turns about `pivot`: T(-pivot) x R x T(pivot).
void pivot_matrix(const MeshAngles& angles, const Vector3& pivot, Matrix4* out);
// out = a x b; out must be distinct from a and b.
void multiply_matrices(const Matrix4& a, const Matrix4& b, Matrix4* out);

void transform_points(int32_t count, const Vector3* in, Vector3* out, const Matrix4& matrix);
// The upper 3x3 part only: no translation, no renormalisation.
void rotate_normals(int32_t count, const Vector3* in, Vector3* out, const Matrix4& matrix);
void project_points(int32_t count, const Vector3* in, ScreenVertex* out);

// Pivots into view space, the sphere test against the depth range, and the
// view-space vertices and normals of the visible meshes into the buffers.
void transform_visible_meshes(Object3D& object, const Matrix4& camera, const Vector3* positions,
                              const MeshAngles* angles);

// True when face j of a mesh may be drawn: the facing test of its flags,
// then every corner within the depth range 0..far_distance.
bool accept_face(const Vector3* view_vertices, const Vector3* view_normals, const Face& face, int32_t j,
                 uint16_t flags);
