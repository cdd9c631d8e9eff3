// The show's own object as the asset pack generates it: it loads, it is the
// same on every run, it uses what the renderer offers, and every frame of
// its camera track covers the whole drawable rectangle (the object frame
// is never cleared, so an uncovered pixel would leave a trail).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/object_assets.h"
#include "core/data_folder.h"
#include "core/failure.h"
#include "core/state.h"
#include "render3d/buckets.h"
#include "scenes/object_scene.h"
#include "render3d/transform.h"
#include "support_data.h"

namespace {

class ShowObject : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        members = new std::vector<ArchiveMember>(make_object_assets());
        folder = new std::string(support_data::make_scratch_folder());
        std::string error;
        ASSERT_TRUE(write_archive(*folder + "/BROVANEL.DAT", *members, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete members;
        delete folder;
    }
    void SetUp() override
    {
        set_data_folder(*folder);
        ASSERT_TRUE(setup_object_scene("Vorn.GIF", "Vorn.Y3D")) << load_failure();
    }
    void TearDown() override { set_data_folder(""); }

    static std::vector<ArchiveMember>* members;
    static std::string* folder;
};
std::vector<ArchiveMember>* ShowObject::members = nullptr;
std::string* ShowObject::folder = nullptr;

TEST_F(ShowObject, IsMadeTheSameOnEveryRun)
{
    std::vector<ArchiveMember> again = make_object_assets();
    ASSERT_EQ(again.size(), members->size());
    std::set<std::string> names;
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].name, (*members)[i].name);
        EXPECT_TRUE(again[i].data == (*members)[i].data) << again[i].name;
        names.insert(again[i].name);
    }
    EXPECT_TRUE(names.count("Vorn.GIF") && names.count("Vorn.Y3D"));
}

TEST_F(ShowObject, UsesTheRenderersFeatures)
{
    const Object3D& object = *object_state.scene_object;
    const int end = object_scene_end_frame(object);
    EXPECT_GE(end, 20 * 70);  // twenty to forty seconds
    EXPECT_LE(end, 40 * 70);
    EXPECT_GE(object.mesh_count, 5);
    uint16_t flags_used = 0;
    int turning = 0, moving_pivots = 0, vertices = 0, normals = 0;
    for (int i = 0; i < object.mesh_count; ++i) {
        const Mesh& mesh = object.meshes[i];
        flags_used |= mesh.flags;
        vertices += mesh.vertex_count;
        normals += mesh.normal_count;
        bool turns = false, moves = false;
        for (const MeshKey& key : mesh.keys) {
            turns |= std::memcmp(key.angle, mesh.keys[0].angle, sizeof key.angle) != 0;
            moves |= std::memcmp(&key.position.value, &mesh.keys[0].position.value, sizeof(Vector3)) != 0;
        }
        turning += turns;
        moving_pivots += moves;
    }
    EXPECT_EQ(flags_used & (mesh_facing_test | mesh_vertex_normals | mesh_depth_buffered),
              mesh_facing_test | mesh_vertex_normals | mesh_depth_buffered);
    EXPECT_GE(turning, 4);
    // All meshes at once fit the frame's buffers, whatever the view.
    EXPECT_LE(vertices, 10000);
    EXPECT_LE(normals, 10000);
    EXPECT_GE(moving_pivots, 1);
    for (int t = 0; t < object.texture_count; ++t) {
        EXPECT_EQ(object.textures[t].width, 256);
        EXPECT_EQ(object.textures[t].height, 256);
    }
}

TEST_F(ShowObject, EveryFrameCoversTheDrawableRectangle)
{
    const int end = object_scene_end_frame(*object_state.scene_object);
    for (int t = 0; t <= end + 1; t += 35) {
        std::memset(object_state.object_frame, 0, 64000);
        std::memset(depth_buffer, 0, 64000 * sizeof(int32_t));
        render_object_frame(*object_state.scene_object, static_cast<uint16_t>(t), object_state.object_frame);
        int uncovered = 0;
        for (int y = 5; y < 195; ++y)
            for (int x = 5; x < 315; ++x)
                uncovered += object_state.object_frame[y * 320 + x] == 0;  // no texel uses index 0
        EXPECT_EQ(uncovered, 0) << "tick " << t;
    }
}

// The frame is cleared once, to index 0, and no face reaches its outer
// rows and columns, so they show entry 0 of Vorn.GIF's palette for the
// whole scene: black, a frame round the picture. Column 4 alone may take
// texels (a face whose left vertex lies on column 5 starts a pixel early).
TEST_F(ShowObject, TheBorderStaysBlack)
{
    EXPECT_EQ(color_table[0], 0u) << "entry 0 of Vorn.GIF's palette";
    const int end = object_scene_end_frame(*object_state.scene_object);
    std::memset(object_state.object_frame, 0, 64000);
    for (int t = 0; t <= end + 1; t += 35) {
        std::memset(depth_buffer, 0, 64000 * sizeof(int32_t));
        render_object_frame(*object_state.scene_object, static_cast<uint16_t>(t), object_state.object_frame);
    }
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (y < 5 || y >= 195 || x < 4 || x >= 315)
                drawn += object_state.object_frame[y * 320 + x] != 0;
    EXPECT_EQ(drawn, 0);
}

// The dissolve takes a third of the pixels per frame, so while the camera
// pans each shown pixel holds a texel from one of the last few frames, a
// few pixels away from where it is now. Fine, high-contrast texture detail
// then turns into speckle; textures without it only blur a little. Played
// at 60 frames a second through the pans of the track's first shots, the
// shown frame must stay close in brightness to the frame just rendered.
TEST_F(ShowObject, DissolveDuringPansLeavesLittleSpeckle)
{
    auto brightness = [](uint8_t index) {
        uint32_t c = color_table[index];
        return 0.299 * ((c >> 16) & 255) + 0.587 * ((c >> 8) & 255) + 0.114 * (c & 255);
    };
    std::vector<uint8_t> shown(64000, 0);
    std::memset(object_state.object_frame, 0, 64000);
    double total = 0;
    int measured = 0;
    for (int frame = 0; frame <= 12 * 60; ++frame) {
        const uint16_t tick = static_cast<uint16_t>(frame * 70 / 60);
        std::memset(depth_buffer, 0, 64000 * sizeof(int32_t));
        render_object_frame(*object_state.scene_object, tick, object_state.object_frame);
        dissolve_frame(shown.data(), object_state.object_frame);
        if (frame < 60 || frame % 6 != 0)
            continue;  // the first second fades in from black
        double sum = 0;
        for (int y = 5; y < 195; ++y)
            for (int x = 5; x < 315; ++x)
                sum += std::abs(brightness(shown[y * 320 + x]) - brightness(object_state.object_frame[y * 320 + x]));
        total += sum / (190 * 310);
        ++measured;
    }
    // Textures with one-texel grooves, stars and inlays give about 15 (of
    // 255); broad, soft detail about 7.
    EXPECT_LT(total / measured, 10.0) << "mean difference in brightness between shown and rendered pixels";
}

}  // namespace
