/*
 * Checks the renderer's geometry stage, from building matrices to accepting faces, against values
 * worked out by hand or by a slower calculation. Angles index sine and cosine tables to build a
 * matrix, the matrix turns points, projection divides them by depth around the centre (160, 100),
 * and the visibility pass writes view and screen vertices one mesh after another into shared
 * global buffers. The tables and buffers are global state, so the renderer has to be started
 * before they are used. Many cases sit exactly on a limit to pin down which side it belongs to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "data/object_file.h"
#include "render3d/transform.h"
#include "support_render3d.h"

namespace {

// transform_points works on arrays, so this passes a batch of one and hands the result back by
// value for use inside expressions.
Vector3 times(const Vector3& p, const Matrix4& m)
{
    Vector3 out;
    transform_points(1, &p, &out, m);
    return out;
}

// start_renderer runs before every test of this fixture, including the one that then replaces the
// settings through init_renderer.
class Transform : public ::testing::Test {
protected:
    void SetUp() override { start_renderer(); }
};

// The scale is 512 on both axes: x = 100 at depth 1000 gives 100 * 512 / 1000 = 51.2. The stored
// depth is 16777215 / z, so nearer points get larger values. Adding 0.5 and truncating would not
// do for the rounding, as it turns 0.5 into 1 instead of 0.
TEST_F(Transform, ProjectsWithRoundingToEvenAndTheCentre)
{
    struct Case {
        Vector3 view;
        ScreenVertex expected;
    };
    const Case cases[] = {
        {{100, -50, 1000}, {211, 74, 16777}},  // 160 + round(51.2), 100 + round(-25.6), round(16777.215)
        {{1, 0, 1024}, {160, 100, 16384}},     // 0.5 rounds to even 0; 16383.999 to 16384
        {{3, 0, 1024}, {162, 100, 16384}},     // 1.5 to 2
        {{-1, 5, 1024}, {160, 102, 16384}},    // -0.5 to 0, 2.5 to 2
        {{0, 0, 16777215}, {160, 100, 1}},
    };
    for (const Case& c : cases) {
        ScreenVertex out{};
        project_points(1, &c.view, &out);
        EXPECT_EQ(out.x, c.expected.x) << c.view.x << "," << c.view.y << "," << c.view.z;
        EXPECT_EQ(out.y, c.expected.y) << c.view.x << "," << c.view.y << "," << c.view.z;
        EXPECT_EQ(out.depth, c.expected.depth) << c.view.z;
    }
}

// A depth of 0 yields the bare centre and depth value 0, and negative zero compares equal to zero,
// so it ends the same way. For the second point the quotients are far outside 32 bits and convert
// to INT32_MIN; the centre is added after that, hence INT32_MIN + 160.
TEST_F(Transform, ProjectionNearTheEyePlaneStaysDefined)
{
    // The eye plane itself and points whose projection leaves the 32-bit
    // range give defined values instead of undefined conversions.
    const Vector3 points[] = {{5, 5, 0}, {1e30f, -1e30f, 1e-30f}, {1, 1, -0.0f}};
    ScreenVertex out[3];
    project_points(3, points, out);
    EXPECT_EQ(out[0].x, 160);
    EXPECT_EQ(out[0].y, 100);
    EXPECT_EQ(out[0].depth, 0);
    EXPECT_EQ(out[1].x, INT32_MIN + 160);
    EXPECT_EQ(out[1].depth, INT32_MIN);
    EXPECT_EQ(out[2].x, 160);
}

// Entry i holds the angle i * 2 pi / 4095, so the last entry is a complete turn and repeats entry
// 0 to within rounding. A divisor of 4096 would move entry 1000 by about 0.0004 radians, enough to
// fail the last check.
TEST_F(Transform, AngleTablesStepAFourThousandNinetyFifthOfATurn)
{
    EXPECT_EQ(angle_sine[0], 0.0f);
    EXPECT_EQ(angle_cosine[0], 1.0f);
    EXPECT_NEAR(angle_sine[4095], 0.0f, 1e-6f);
    EXPECT_NEAR(angle_cosine[4095], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(angle_sine[1000], static_cast<float>(std::sin(1000 * 6.283185308 / 4095)));
}

TEST_F(Transform, AngleOf1024IsSlightlyMoreThanAQuarterTurn)
{
    Matrix4 m;
    rotation_matrix(0, 0, 1024, &m);
    Vector3 p = times({1, 0, 0}, m);
    EXPECT_EQ(p.x, angle_cosine[1024]);
    EXPECT_EQ(p.y, -angle_sine[1024]);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_NEAR(p.x, -0.00038f, 0.00001f);
    EXPECT_NEAR(p.y, -1.0f, 1e-6f);
}

// Multiples of 4096, negative ones too, mask to 0, while -1 masks to 4095. Since entry 4095 is a
// full turn, -1 gives almost no rotation rather than one step back.
TEST_F(Transform, AnglesAreReducedToTheirLowTwelveBits)
{
    Matrix4 zero, full_turn, minus_one, last;
    rotation_matrix(0, 0, 0, &zero);
    const Matrix4 expected_identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // EXPECT_EQ compares floats with ==, so an element that comes out as negative zero still
    // matches 0.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(zero.m[k], expected_identity.m[k]) << k;
    rotation_matrix(4096, -4096 * 3, 4096 * 100, &full_turn);
    rotation_matrix(-1, -1, -1, &minus_one);
    rotation_matrix(4095, 4095, 4095, &last);
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(full_turn.m[k], zero.m[k]) << k;
        EXPECT_EQ(minus_one.m[k], last.m[k]) << k;
    }
}

// About z by c, then y by b, then x by a, each written out as its own turn.
Vector3 turn_step_by_step(Vector3 p, int a, int b, int c)
{
    // The mask also brings negative and large angles into the tables: -77 & 4095 = 4019 and 5000 &
    // 4095 = 904.
    double sa = angle_sine[a & 4095], ca = angle_cosine[a & 4095];
    double sb = angle_sine[b & 4095], cb = angle_cosine[b & 4095];
    double sc = angle_sine[c & 4095], cc = angle_cosine[c & 4095];
    double x = p.x, y = p.y, z = p.z;
    // Each of these three lines turns two coordinates, passes the third through and feeds the next
    // line, so their order is the order of the turns.
    double x1 = x * cc + y * sc, y1 = -x * sc + y * cc, z1 = z;
    double x2 = x1 * cb + z1 * sb, y2 = y1, z2 = -x1 * sb + z1 * cb;
    double x3 = x2, y3 = y2 * ca + z2 * sa, z3 = -y2 * sa + z2 * ca;
    return Vector3{static_cast<float>(x3), static_cast<float>(y3), static_cast<float>(z3)};
}

// The first three cases turn about one axis each and expose a wrong sign or axis. The last two mix
// all three, where multiplying in another order would land on a different point.
TEST_F(Transform, RotationTurnsAboutZThenYThenX)
{
    const int angles[][3] = {{100, 0, 0}, {0, 700, 0}, {0, 0, 1500}, {300, 2000, 3900}, {-77, 5000, 1234}};
    const Vector3 point{3, -7, 11};
    for (const auto& a : angles) {
        Matrix4 m;
        rotation_matrix(a[0], a[1], a[2], &m);
        Vector3 got = times(point, m);
        Vector3 want = turn_step_by_step(point, a[0], a[1], a[2]);
        EXPECT_NEAR(got.x, want.x, 1e-4f) << a[0] << " " << a[1] << " " << a[2];
        EXPECT_NEAR(got.y, want.y, 1e-4f);
        EXPECT_NEAR(got.z, want.z, 1e-4f);
    }
}

// The matrix has to equal moving the pivot to the origin, turning, and moving back. The pivot then
// maps to itself, and q, which lies (10, 0, 5) away from it, lands at the turned offset plus the
// pivot.
TEST_F(Transform, PivotMatrixTurnsAboutThePivotAndKeepsItFixed)
{
    const Vector3 pivot{120, -40, 900};
    const MeshAngles angles[] = {{0, 0, 1024}, {512, 3000, 77}, {-9000, 4095, 1}};
    for (const MeshAngles& a : angles) {
        Matrix4 m, r;
        pivot_matrix(a, pivot, &m);
        rotation_matrix(a.x, a.y, a.z, &r);
        Vector3 fixed = times(pivot, m);
        EXPECT_NEAR(fixed.x, pivot.x, 1e-3f);
        EXPECT_NEAR(fixed.y, pivot.y, 1e-3f);
        EXPECT_NEAR(fixed.z, pivot.z, 1e-3f);
        const Vector3 q{130, -40, 905};
        Vector3 turned = times({q.x - pivot.x, q.y - pivot.y, q.z - pivot.z}, r);
        Vector3 got = times(q, m);
        EXPECT_NEAR(got.x, turned.x + pivot.x, 1e-3f);
        EXPECT_NEAR(got.y, turned.y + pivot.y, 1e-3f);
        EXPECT_NEAR(got.z, turned.z + pivot.z, 1e-3f);
    }
}

// The normal lies along the z axis, so a z turn leaves it unchanged and a difference could come
// only from the translation. With this pivot the translation is about 1000 in y, so adding it
// would show clearly.
TEST_F(Transform, NormalsTurnWithoutTranslation)
{
    Matrix4 m;
    pivot_matrix(MeshAngles{0, 0, 1024}, Vector3{500, 500, 500}, &m);
    Vector3 n{0, 0, -40}, out;
    rotate_normals(1, &n, &out, m);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, -40.0f);  // length kept, pivot ignored
}

// An object of one-vertex meshes at the origin, each with its own radius,
// seen by an identity camera with the pivots at the given depths.
struct SphereCase {
    // z is both the mesh's pivot depth and its vertex's depth, so with zero angles the view depth
    // of the vertex equals z.
    float z, radius;
    bool visible;
};

// A mesh is kept while z + radius >= 0 and z - radius <= 25000, limits included: -5 + 5 = 0
// passes, -5.001 + 5 does not, and 25010 - 10 = 25000 passes.
TEST_F(Transform, VisibilityIsASphereAgainstTheDepthRange)
{
    const SphereCase cases[] = {
        {-5, 5, true},           // touches the eye plane
        {-5.001f, 5, false},     // just behind it
        {25010, 10, true},       // touches the far distance
        {25010.01f, 10, false},  // just beyond
        {1000, 0, true},
    };
    auto object = std::make_unique<Object3D>();
    object->mesh_count = static_cast<uint16_t>(std::size(cases));
    Vector3 positions[std::size(cases)];
    MeshAngles angles[std::size(cases)] = {};
    for (size_t i = 0; i < std::size(cases); ++i) {
        Mesh& mesh = object->meshes[i];
        mesh.radius = cases[i].radius;
        mesh.vertex_count = 1;
        mesh.vertices = {Vector3{0, 0, cases[i].z}};
        positions[i] = Vector3{0, 0, cases[i].z};
    }
    const Matrix4 camera{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    transform_visible_meshes(*object, camera, positions, angles);
    // With one vertex per mesh this is also the buffer index of the next visible mesh, because a
    // culled mesh takes up no space.
    int drawn = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(object->meshes[i].visible, cases[i].visible ? 1 : 0) << cases[i].z;
        if (cases[i].visible) {
            // Visible meshes fill the buffers from the start, in mesh order.
            EXPECT_EQ(object->meshes[i].view_vertices, view_vertex_buffer.data() + drawn);
            EXPECT_EQ(object->meshes[i].screen_vertices, screen_vertex_buffer.data() + drawn);
            EXPECT_EQ(object->meshes[i].view_vertices[0].z, cases[i].z);
            ++drawn;
        }
    }
    EXPECT_EQ(screen_vertex_total, drawn);
}

// A mesh fits whole or is skipped whole, and a skipped one leaves the totals alone. Mesh 0 takes 6
// vertices and 2 normals, mesh 1 would make 12 vertices and is dropped, and mesh 2 brings the
// totals to exactly 10 and 4.
TEST_F(Transform, MeshesBeyondTheBufferCapacityAreNotDrawn)
{
    init_renderer(160, 100, 512, 512, 10, 4, 10, 25000);
    auto object = std::make_unique<Object3D>();
    object->mesh_count = 3;
    const int vertex_counts[] = {6, 6, 4};
    const int normal_counts[] = {2, 0, 2};
    for (int i = 0; i < 3; ++i) {
        Mesh& mesh = object->meshes[i];
        // A radius of 1 at depth 100 is well inside the depth range, so capacity alone decides
        // what is drawn.
        mesh.radius = 1;
        mesh.vertex_count = static_cast<uint16_t>(vertex_counts[i]);
        mesh.vertices.assign(vertex_counts[i], Vector3{0, 0, 100});
        mesh.normal_count = static_cast<uint16_t>(normal_counts[i]);
        mesh.normals.assign(normal_counts[i], Vector3{0, 0, -1});
    }
    Vector3 positions[3] = {{0, 0, 100}, {0, 0, 100}, {0, 0, 100}};
    MeshAngles angles[3] = {};
    const Matrix4 camera{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    transform_visible_meshes(*object, camera, positions, angles);
    EXPECT_EQ(object->meshes[0].visible, 1);
    EXPECT_EQ(object->meshes[1].visible, 0);  // 12 vertices would not fit 10
    EXPECT_EQ(object->meshes[2].visible, 1);  // 10 do, and 4 normals
    EXPECT_EQ(object->meshes[2].view_normals, view_normal_buffer.data() + 2);
    EXPECT_EQ(screen_vertex_total, 10);
}

// The two kinds of normal are tested in opposite senses: a face normal of -30 rejects the face,
// while vertex normals have to be -25 or lower to pass. The depth cases leave the facing flag off,
// and there one corner outside 0 to 25000 is enough to reject.
TEST_F(Transform, AcceptFaceTestsFacingThenDepth)
{
    struct Case {
        const char* what;
        uint16_t flags;
        float normal_z;  // every normal
        float corner_z;  // corner c's depth; a and b at 100
        bool accepted;
    };
    const Case cases[] = {
        {"per-face normal at -30 is rejected", mesh_facing_test, -30, 100, false},
        {"per-face normal at -25 passes", mesh_facing_test, -25, 100, true},
        {"per-face normal facing away passes", mesh_facing_test, 40, 100, true},
        {"vertex normals at -30 pass", mesh_facing_test | mesh_vertex_normals, -30, 100, true},
        {"vertex normals at -25 pass", mesh_facing_test | mesh_vertex_normals, -25, 100, true},
        {"vertex normals at -24.9 are rejected", mesh_facing_test | mesh_vertex_normals, -24.9f, 100, false},
        {"vertex normals alone do nothing", mesh_vertex_normals, 40, 100, true},
        {"no facing test", 0, -1000, 100, true},
        {"corner behind the eye", 0, 0, -0.01f, false},
        {"corner on the eye plane passes", 0, 0, 0, true},
        {"corner at the far distance passes", 0, 0, 25000, true},
        {"corner beyond it", 0, 0, 25000.01f, false},
    };
    for (const Case& c : cases) {
        Vector3 vertices[3] = {{0, 0, 100}, {1, 0, 100}, {0, 1, c.corner_z}};
        // All three normals are equal, so a case gives the same answer whether they are looked up
        // by corner or by face index.
        Vector3 normals[3] = {{0, 0, c.normal_z}, {0, 0, c.normal_z}, {0, 0, c.normal_z}};
        Face face{};
        face.corner[0] = 0, face.corner[1] = 1, face.corner[2] = 2;
        EXPECT_EQ(accept_face(vertices, normals, face, 1, c.flags), c.accepted) << c.what;
    }
}

// In the first call face index 0 would find -30, which passes for vertex normals, so the rejection
// proves that corner c's 10 was read. The other two calls differ only in the face index, which
// picks 10 and then -30.
TEST_F(Transform, VertexNormalsAreLookedUpByCornerAndFaceNormalsByFace)
{
    Vector3 vertices[3] = {{0, 0, 100}, {1, 0, 100}, {0, 1, 100}};
    Vector3 normals[3] = {{0, 0, -30}, {0, 0, -30}, {0, 0, 10}};
    Face face{};
    face.corner[0] = 0, face.corner[1] = 1, face.corner[2] = 2;
    EXPECT_FALSE(accept_face(vertices, normals, face, 0, mesh_facing_test | mesh_vertex_normals));  // corner c
    EXPECT_TRUE(accept_face(vertices, normals, face, 2, mesh_facing_test));                          // face 2
    EXPECT_FALSE(accept_face(vertices, normals, face, 0, mesh_facing_test));                         // face 0
}

}  // namespace
