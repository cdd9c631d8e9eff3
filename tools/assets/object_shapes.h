// Building Vorn's meshes: vertices shared by position, polygons fanned into
// triangles with per-corner texture coordinates, per-face normals for the
// facing test, and shading baked in by choosing a texture quadrant from
// the face's direction to a fixed light.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "assets/object_parts.h"

namespace vorn {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b);
V3 operator-(V3 a, V3 b);
V3 operator*(double k, V3 a);
double dot(V3 a, V3 b);
V3 cross(V3 a, V3 b);
V3 normalised(V3 a);
// Turns a about the y axis by `radians` (x towards z).
V3 turned_about_y(V3 a, double radians);

// Texture coordinates in texels.
struct UV {
    double u, v;
};

// Which way a shaded face is lit: 0 (lit) to 3 (dark).
int shade_for(V3 seen_direction);

class MeshBuilder {
public:
    MeshBuilder(const char* name, uint16_t flags);

    // A flat convex polygon of a solid whose inside holds `centre`: seen from
    // outside. Its texture coordinates lie in one 128x128 quadrant, moved to
    // the quadrant of its shade unless `shaded` is false.
    void solid_face(const std::vector<V3>& corners, const std::vector<UV>& uvs, TextureId texture, V3 centre,
                    bool shaded = true);
    // A polygon seen from the side where `viewpoint` lies.
    void face_seen_from(const std::vector<V3>& corners, const std::vector<UV>& uvs, TextureId texture,
                        V3 viewpoint, bool shaded);
    // A triangle of shared vertices with their own normals (vertex_normals).
    void smooth_triangle(const V3 (&corners)[3], const V3 (&normals)[3], const UV (&uvs)[3], TextureId texture);

    // The finished mesh with its keys; the radius covers every vertex about
    // every key's pivot.
    Y3DMesh finish(std::vector<MeshKey> keys);

private:
    uint16_t vertex(V3 p);
    uint16_t vertex_with_normal(V3 p, V3 n);
    void add_face(uint16_t a, uint16_t b, uint16_t c, const UV& ua, const UV& ub, const UV& uc, TextureId texture);

    Y3DMesh mesh_;
    std::map<std::tuple<double, double, double>, uint16_t> index_of_;
    bool face_normals_;
};

// A key of a mesh track: pivot, frame and angles (4096ths of a turn).
MeshKey mesh_key(V3 pivot, uint16_t frame, int32_t about_x, int32_t about_y, int32_t about_z);

// Solids. Prisms have `sides` faces around the y axis at `centre`, from
// y0 to y1, with radii r0 and r1 (circumradius), the first corner at
// `phase` radians; caps are drawn unless turned off.
void add_prism(MeshBuilder& b, V3 base_centre, int sides, double y_height, double r0, double r1, double phase,
               TextureId texture, bool bottom_cap, bool top_cap);
void add_box(MeshBuilder& b, V3 low, V3 high, TextureId texture);
// A sphere of 8 x 4^level triangles (a subdivided octahedron).
void add_ball(MeshBuilder& b, V3 centre, double radius, int level, TextureId texture);

}  // namespace vorn
