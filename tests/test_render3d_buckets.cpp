#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "render3d/buckets.h"
#include "data/object_file.h"
#include "render3d/transform.h"
#include "support_render3d.h"

namespace {

struct Triangle {
    Vector3 a, b, c;
    uint16_t material;
};

// An object seen by an identity camera (view space = world space), with one
// uniformly coloured texture per material: material i draws colour i + 1.
class Buckets : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_renderer();
        object = std::make_unique<Object3D>();
        object->camera_keys.resize(1);
        frame.assign(64000, 0);
        depths.assign(64000, 0);
        depth_buffer = depths.data();
        textures.reserve(40);
    }
    void TearDown() override { depth_buffer = nullptr; }

    void add_mesh(uint16_t flags, const std::vector<Triangle>& triangles)
    {
        Mesh& mesh = object->meshes[object->mesh_count++];
        mesh.flags = flags;
        for (const Triangle& t : triangles) {
            Face face{};
            for (int k = 0; k < 3; ++k)
                face.corner[k] = static_cast<uint16_t>(mesh.vertices.size() + k);
            face.material = t.material;
            mesh.vertices.insert(mesh.vertices.end(), {t.a, t.b, t.c});
            mesh.faces.push_back(face);
            while (object->material_count <= t.material)
                add_material();
        }
        mesh.vertex_count = static_cast<uint16_t>(mesh.vertices.size());
        mesh.face_count = static_cast<uint16_t>(mesh.faces.size());
        mesh.keys.resize(1);
    }

    void add_material()
    {
        uint16_t i = object->material_count++;
        textures.push_back(make_texture([&](int, int) { return i + 1; }));
        object->textures[i].pixels = textures.back().data();
        object->textures[i].width = object->textures[i].height = 256;
        object->materials[i] = Material{material_textured, static_cast<uint8_t>(i), {0, 0}};
        object->texture_count = object->material_count;
    }

    void project_and_bucket()
    {
        const Matrix4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        Vector3 positions[8] = {};
        MeshAngles angles[8] = {};
        transform_visible_meshes(*object, identity, positions, angles);
        project_points(screen_vertex_total, view_vertex_buffer.data(), screen_vertex_buffer.data());
        bucket_faces(*object);
    }

    void expect_empty_table()
    {
        EXPECT_EQ(nearest_bucket, bucket_count);
        EXPECT_EQ(farthest_bucket, 0);
        for (uint8_t count : bucket_table.count)
            ASSERT_EQ(count, 0);
    }

    uint8_t pixel(int x, int y) const { return frame[y * 320 + x]; }
    int32_t depth_at(int x, int y) const { return depths[y * 320 + x]; }
    int count_colour(uint8_t colour) const { return static_cast<int>(std::count(frame.begin(), frame.end(), colour)); }

    std::unique_ptr<Object3D> object;
    std::vector<std::vector<uint8_t>> textures;
    std::vector<uint8_t> frame;
    std::vector<int32_t> depths;
};

// A triangle at one depth around the view axis, `size` world units across.
Triangle flat_triangle(float z, float size, uint16_t material)
{
    return Triangle{{-size, -size, z}, {size, -size, z}, {0, size, z}, material};
}

// The bucket of a face with all three corners at depth z, computed from the
// definition: sqrt(3 z^2) x 0.4 (as a float), truncated.
int32_t key_at(float z)
{
    return static_cast<int32_t>(std::sqrt(3.0 * z * z) * static_cast<double>(0.4f));
}

TEST_F(Buckets, AFrameWithoutFacesDrawsNothing)
{
    add_mesh(0, {flat_triangle(-50, 100, 0)});  // behind the eye
    project_and_bucket();
    draw_buckets(*object, frame.data());
    expect_empty_table();
    EXPECT_EQ(count_colour(0), 64000);
}

TEST_F(Buckets, AFullBucketPassesTheTwentiethFaceToTheNextFartherOne)
{
    std::vector<Triangle> faces;
    for (uint16_t i = 0; i < 20; ++i)
        faces.push_back(flat_triangle(1000, 100, i));
    // The twentieth is larger, so some of its pixels stay visible.
    faces[19] = flat_triangle(1000, 150, 19);
    add_mesh(0, faces);
    project_and_bucket();
    const int32_t k = key_at(1000);
    EXPECT_EQ(k, 692);
    ASSERT_EQ(bucket_table.count[k], 19);
    for (int slot = 0; slot < 19; ++slot)
        EXPECT_EQ(bucket_table.entries[k][slot].face, slot);
    ASSERT_EQ(bucket_table.count[k + 1], 1);
    EXPECT_EQ(bucket_table.entries[k + 1][0].face, 19);
    EXPECT_EQ(nearest_bucket, k);
    EXPECT_EQ(farthest_bucket, k + 1);

    draw_buckets(*object, frame.data());
    expect_empty_table();
    // The first face added is drawn last, over the others; the twentieth is
    // drawn first, behind them all.
    EXPECT_EQ(pixel(160, 100), 1);
    EXPECT_GT(count_colour(20), 0);
    for (uint8_t colour = 2; colour < 20; ++colour)
        EXPECT_EQ(count_colour(colour), 0) << int(colour);
}

TEST_F(Buckets, EqualKeysEndWithTheLowestMeshOnTop)
{
    add_mesh(0, {flat_triangle(1000, 100, 0)});
    add_mesh(0, {flat_triangle(1000, 100, 1)});
    project_and_bucket();
    draw_buckets(*object, frame.data());
    EXPECT_EQ(pixel(160, 100), 1);
    EXPECT_EQ(count_colour(2), 0);
}

TEST_F(Buckets, FartherBucketsAreDrawnFirst)
{
    add_mesh(0, {flat_triangle(1000, 100, 0), flat_triangle(3000, 600, 1)});
    project_and_bucket();
    draw_buckets(*object, frame.data());
    EXPECT_EQ(pixel(160, 100), 1);  // the near face over the far one
    EXPECT_GT(count_colour(2), 0);
}

TEST_F(Buckets, KeysBeyondTheTableAreDroppedWithinTheFarDistance)
{
    EXPECT_EQ(key_at(14500), 10045);
    add_mesh(0, {flat_triangle(14500, 3000, 0), flat_triangle(14400, 2000, 1)});
    project_and_bucket();
    EXPECT_EQ(nearest_bucket, key_at(14400));
    EXPECT_EQ(farthest_bucket, key_at(14400));
    draw_buckets(*object, frame.data());
    EXPECT_EQ(count_colour(1), 0);
    EXPECT_GT(count_colour(2), 0);
}

TEST_F(Buckets, TheLastBucketTakesOnlyItsOwnKey)
{
    // Depths whose key is 9998 and 9999, found from the definition.
    float z9998 = 14431, z9999 = 14431;
    while (key_at(z9998) < 9998)
        z9998 += 0.25f;
    z9999 = z9998;
    while (key_at(z9999) < 9999)
        z9999 += 0.25f;
    ASSERT_EQ(key_at(z9998), 9998);
    ASSERT_EQ(key_at(z9999), 9999);
    std::vector<Triangle> faces;
    for (int i = 0; i < 20; ++i)
        faces.push_back(flat_triangle(z9998, 1000, 0));
    faces.push_back(flat_triangle(z9999, 1000, 1));
    add_mesh(0, faces);
    project_and_bucket();
    EXPECT_EQ(bucket_table.count[9998], 19);
    ASSERT_EQ(bucket_table.count[9999], 1);  // the twentieth key-9998 face was dropped
    EXPECT_EQ(bucket_table.entries[9999][0].face, 20);
    draw_buckets(*object, frame.data());
    expect_empty_table();
}

TEST_F(Buckets, FacesWithACornerOnTheEyePlaneAreNotDrawn)
{
    add_mesh(0, {Triangle{{0, 0, 0}, {100, 0, 500}, {0, 100, 500}, 0}, flat_triangle(800, 100, 1)});
    project_and_bucket();
    draw_buckets(*object, frame.data());
    EXPECT_EQ(count_colour(1), 0);
    EXPECT_GT(count_colour(2), 0);
}

// A flat face at depth 1000, and a slanted one that is nearer on its left
// side (z 600) and farther on its right (z 2000) and whose key puts it in a
// farther bucket, so the painter's order draws it first.
std::vector<Triangle> crossing_faces()
{
    return {Triangle{{-150, -100, 1000}, {150, -100, 1000}, {0, 150, 1000}, 0},
            Triangle{{-60, -60, 600}, {-60, 60, 600}, {200, 0, 2000}, 1}};
}

TEST_F(Buckets, TheDepthBufferSettlesWhatTheBucketOrderGetsWrong)
{
    add_mesh(mesh_depth_buffered, crossing_faces());
    project_and_bucket();
    draw_buckets(*object, frame.data());
    EXPECT_EQ(pixel(112, 60), 2);   // the slanted face in front
    EXPECT_EQ(pixel(195, 95), 1);   // the flat face in front
    EXPECT_EQ(depth_at(195, 95), 16777);  // 16777215 / 1000
    EXPECT_GT(depth_at(112, 60), 16777);  // the larger of the two
    EXPECT_EQ(depth_at(5, 5), 0);
}

TEST_F(Buckets, WithoutTheDepthBufferThePainterWins)
{
    add_mesh(0, crossing_faces());
    project_and_bucket();
    draw_buckets(*object, frame.data());
    EXPECT_EQ(pixel(112, 60), 1);
    EXPECT_EQ(pixel(195, 95), 1);
    for (int32_t d : depths)
        ASSERT_EQ(d, 0);  // faces drawn without it leave it alone
}

TEST_F(Buckets, OnlyTexturedMaterialsAreDrawn)
{
    add_mesh(0, {flat_triangle(1000, 100, 0)});
    add_mesh(mesh_depth_buffered, {flat_triangle(1200, 100, 1)});
    object->materials[0].type = 10;
    object->materials[1].type = 1;
    project_and_bucket();
    draw_buckets(*object, frame.data());
    EXPECT_EQ(count_colour(0), 64000);
    expect_empty_table();
}

}  // namespace
