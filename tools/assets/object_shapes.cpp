#include "assets/object_shapes.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

constexpr double pi = 3.14159265358979323846;
// Length of the stored face normals. The facing test rejects a face whose
// normal (stored pointing away from the side it is seen from) has a view z
// below -25: with 64 that is a face turned more than 23 degrees away from
// the view axis, past the widest angle of the screen's rays (17 degrees),
// so the test never drops a face that could be seen.
constexpr double face_normal_length = 64.0;
// Vertex normals point towards the side that is seen; the test keeps a face
// while all three have a view z of -25 or less: at 256 units long, faces
// turned within 6 degrees of edge-on disappear.
constexpr double vertex_normal_length = 256.0;
// The light comes from above, in front and to the left.
const V3 light = normalised(V3{-0.45, 0.8, -0.4});

int32_t fixed(double texels)
{
    return static_cast<int32_t>(std::lround(texels * 65536.0));
}

}  // namespace

V3 operator+(V3 a, V3 b)
{
    return V3{a.x + b.x, a.y + b.y, a.z + b.z};
}

V3 operator-(V3 a, V3 b)
{
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 operator*(double k, V3 a)
{
    return V3{k * a.x, k * a.y, k * a.z};
}

double dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

V3 cross(V3 a, V3 b)
{
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

V3 normalised(V3 a)
{
    double length = std::sqrt(dot(a, a));
    return length > 0 ? (1.0 / length) * a : V3{0, 1, 0};
}

V3 turned_about_y(V3 a, double radians)
{
    double c = std::cos(radians), s = std::sin(radians);
    return V3{a.x * c - a.z * s, a.y, a.x * s + a.z * c};
}

int shade_for(V3 seen_direction)
{
    double lit = dot(normalised(seen_direction), light);
    if (lit > 0.55)
        return 0;
    if (lit > 0.15)
        return 1;
    if (lit > -0.3)
        return 2;
    return 3;
}

MeshBuilder::MeshBuilder(const char* name, uint16_t flags)
    : face_normals_((flags & mesh_facing_test) && !(flags & mesh_vertex_normals))
{
    mesh_.name = name;
    mesh_.flags = flags;
}

uint16_t MeshBuilder::vertex(V3 p)
{
    // Rounded to 1/64 unit, so that corners computed two ways are shared.
    auto key = std::make_tuple(std::round(p.x * 64), std::round(p.y * 64), std::round(p.z * 64));
    auto found = index_of_.find(key);
    if (found != index_of_.end())
        return found->second;
    uint16_t index = static_cast<uint16_t>(mesh_.vertices.size());
    mesh_.vertices.push_back(Vector3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    index_of_.emplace(key, index);
    return index;
}

uint16_t MeshBuilder::vertex_with_normal(V3 p, V3 n)
{
    uint16_t index = vertex(p);
    if (index == mesh_.normals.size()) {
        V3 stored = vertex_normal_length * normalised(n);
        mesh_.normals.push_back(
            Vector3{static_cast<float>(stored.x), static_cast<float>(stored.y), static_cast<float>(stored.z)});
    }
    return index;
}

void MeshBuilder::add_face(uint16_t a, uint16_t b, uint16_t c, const UV& ua, const UV& ub, const UV& uc,
                           TextureId texture)
{
    Face face{};
    face.corner[0] = a, face.corner[1] = b, face.corner[2] = c;
    face.material = texture;  // one material per texture, in the same order
    face.u[0] = fixed(ua.u), face.u[1] = fixed(ub.u), face.u[2] = fixed(uc.u);
    face.v[0] = fixed(ua.v), face.v[1] = fixed(ub.v), face.v[2] = fixed(uc.v);
    mesh_.faces.push_back(face);
}

void MeshBuilder::face_seen_from(const std::vector<V3>& corners, const std::vector<UV>& uvs, TextureId texture,
                                 V3 viewpoint, bool shaded)
{
    V3 centroid{0, 0, 0};
    for (const V3& p : corners)
        centroid = centroid + (1.0 / static_cast<double>(corners.size())) * p;
    V3 normal = normalised(cross(corners[1] - corners[0], corners[2] - corners[0]));
    if (dot(normal, viewpoint - centroid) < 0)
        normal = -1.0 * normal;  // now towards the side it is seen from
    UV offset{0, 0};
    if (shaded) {
        int shade = shade_for(normal);
        offset = UV{128.0 * (shade % 2), 128.0 * (shade / 2)};
    }
    std::vector<uint16_t> index;
    for (const V3& p : corners)
        index.push_back(vertex(p));
    for (size_t k = 1; k + 1 < corners.size(); ++k) {
        add_face(index[0], index[k], index[k + 1], UV{uvs[0].u + offset.u, uvs[0].v + offset.v},
                 UV{uvs[k].u + offset.u, uvs[k].v + offset.v}, UV{uvs[k + 1].u + offset.u, uvs[k + 1].v + offset.v},
                 texture);
        if (face_normals_) {
            V3 stored = -face_normal_length * normal;
            mesh_.normals.push_back(
                Vector3{static_cast<float>(stored.x), static_cast<float>(stored.y), static_cast<float>(stored.z)});
        }
    }
}

void MeshBuilder::solid_face(const std::vector<V3>& corners, const std::vector<UV>& uvs, TextureId texture,
                             V3 centre, bool shaded)
{
    V3 centroid{0, 0, 0};
    for (const V3& p : corners)
        centroid = centroid + (1.0 / static_cast<double>(corners.size())) * p;
    // Seen from outside: from a point beyond the face, away from the centre.
    face_seen_from(corners, uvs, texture, centroid + 1000.0 * normalised(centroid - centre), shaded);
}

void MeshBuilder::smooth_triangle(const V3 (&corners)[3], const V3 (&normals)[3], const UV (&uvs)[3],
                                  TextureId texture)
{
    uint16_t a = vertex_with_normal(corners[0], normals[0]);
    uint16_t b = vertex_with_normal(corners[1], normals[1]);
    uint16_t c = vertex_with_normal(corners[2], normals[2]);
    add_face(a, b, c, uvs[0], uvs[1], uvs[2], texture);
}

Y3DMesh MeshBuilder::finish(std::vector<MeshKey> keys)
{
    double radius = 0;
    for (const MeshKey& key : keys) {
        V3 p{key.position.value.x, key.position.value.y, key.position.value.z};
        for (const Vector3& v : mesh_.vertices) {
            V3 d = V3{v.x, v.y, v.z} - p;
            radius = std::max(radius, std::sqrt(dot(d, d)));
        }
    }
    mesh_.radius = static_cast<float>(std::ceil(radius) + 1);
    mesh_.keys = std::move(keys);
    return mesh_;
}

MeshKey mesh_key(V3 pivot, uint16_t frame, int32_t about_x, int32_t about_y, int32_t about_z)
{
    MeshKey key{};
    key.position.value = Vector3{static_cast<float>(pivot.x), static_cast<float>(pivot.y), static_cast<float>(pivot.z)};
    key.frame = frame;
    key.angle[0] = about_x;
    key.angle[1] = about_y;
    key.angle[2] = about_z;
    return key;
}

void add_prism(MeshBuilder& b, V3 base_centre, int sides, double y_height, double r0, double r1, double phase,
               TextureId texture, bool bottom_cap, bool top_cap)
{
    V3 centre = base_centre + V3{0, y_height / 2, 0};
    auto corner = [&](int k, double y, double r) {
        double angle = phase + 2 * pi * k / sides;
        return base_centre + V3{r * std::cos(angle), y, r * std::sin(angle)};
    };
    for (int k = 0; k < sides; ++k) {
        std::vector<V3> quad = {corner(k, 0, r0), corner(k + 1, 0, r0), corner(k + 1, y_height, r1),
                                corner(k, y_height, r1)};
        // A panel of the quadrant, with a texel of margin on every side.
        b.solid_face(quad, {{1, 127}, {127, 127}, {127, 1}, {1, 1}}, texture, centre);
    }
    auto cap = [&](double y, double r) {
        std::vector<V3> polygon;
        std::vector<UV> uvs;
        for (int k = 0; k < sides; ++k) {
            double angle = phase + 2 * pi * k / sides;
            polygon.push_back(corner(k, y, r));
            uvs.push_back(UV{64 + 62 * std::cos(angle), 64 + 62 * std::sin(angle)});
        }
        b.solid_face(polygon, uvs, texture, centre);
    };
    if (bottom_cap)
        cap(0, r0);
    if (top_cap)
        cap(y_height, r1);
}

void add_box(MeshBuilder& b, V3 low, V3 high, TextureId texture)
{
    V3 centre = 0.5 * (low + high);
    auto p = [&](int i, int j, int k) {
        return V3{i ? high.x : low.x, j ? high.y : low.y, k ? high.z : low.z};
    };
    const std::vector<UV> uv = {{1, 1}, {127, 1}, {127, 127}, {1, 127}};
    b.solid_face({p(0, 0, 0), p(1, 0, 0), p(1, 1, 0), p(0, 1, 0)}, uv, texture, centre);
    b.solid_face({p(0, 0, 1), p(1, 0, 1), p(1, 1, 1), p(0, 1, 1)}, uv, texture, centre);
    b.solid_face({p(0, 0, 0), p(0, 0, 1), p(0, 1, 1), p(0, 1, 0)}, uv, texture, centre);
    b.solid_face({p(1, 0, 0), p(1, 0, 1), p(1, 1, 1), p(1, 1, 0)}, uv, texture, centre);
    b.solid_face({p(0, 0, 0), p(1, 0, 0), p(1, 0, 1), p(0, 0, 1)}, uv, texture, centre);
    b.solid_face({p(0, 1, 0), p(1, 1, 0), p(1, 1, 1), p(0, 1, 1)}, uv, texture, centre);
}

namespace {

void ball_triangle(MeshBuilder& b, V3 centre, double radius, V3 a, V3 c, V3 d, int level, TextureId texture)
{
    if (level == 0) {
        auto at = [&](V3 n) { return centre + radius * n; };
        // Each facet shows a small patch of its quadrant.
        b.solid_face({at(a), at(c), at(d)}, {{8, 8}, {120, 8}, {64, 120}}, texture, centre);
        return;
    }
    V3 ac = normalised(a + c), cd = normalised(c + d), da = normalised(d + a);
    ball_triangle(b, centre, radius, a, ac, da, level - 1, texture);
    ball_triangle(b, centre, radius, ac, c, cd, level - 1, texture);
    ball_triangle(b, centre, radius, da, cd, d, level - 1, texture);
    ball_triangle(b, centre, radius, ac, cd, da, level - 1, texture);
}

}  // namespace

void add_ball(MeshBuilder& b, V3 centre, double radius, int level, TextureId texture)
{
    const V3 axes[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (int sx : {0, 3})
        for (int sy : {1, 4})
            for (int sz : {2, 5})
                ball_triangle(b, centre, radius, axes[sx], axes[sy], axes[sz], level, texture);
}

}  // namespace vorn
