/*
 * Checks how key tracks become positions, angles and a camera matrix, using short tracks whose
 * results can be worked out by hand. prepare_tracks fills in tangents from the values and frames
 * of neighbouring keys; animate_meshes and evaluate_camera then find the segment for a given time
 * and interpolate in it. Tangents are scaled to the length of their segment, so the curve runs on
 * a parameter from 0 to 1. Key counts here are the index of the last key, so 0 means one key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "data/object_file.h"
#include "render3d/tracks.h"
#include "render3d/transform.h"

namespace {

// Leaves y and z at zero, so that a nonzero result there would reveal mixed-up axes.
TrackVector on_x(float value, float incoming = 0, float outgoing = 0)
{
    return TrackVector{{value, 0, 0}, {incoming, 0, 0}, {outgoing, 0, 0}};
}

TEST(Tangents, FollowTheWorkedExample)
{
    // Keys at frames 0, 10, 30 with positions 0, 10, 40 on x.
    TrackVector k0 = on_x(0), k1 = on_x(10), k2 = on_x(40);
    // The middle key takes the step between its neighbours, 40 over 30 frames, and shares it out
    // by segment length: 10 frames give 13.33 and 20 give 26.67.
    interior_tangents(k0, 0, k1, 10, k2, 30);
    EXPECT_NEAR(k1.incoming.x, 40.0 * 10 / 30, 1e-4);   // 13.33
    EXPECT_NEAR(k1.outgoing.x, 40.0 * 20 / 30, 1e-4);   // 26.67
    // An end tangent is one and a half times the step of its own segment less half the middle
    // key's tangent on that side: 15 - 6.67 at the first key, 45 - 13.33 at the last.
    first_key_tangent(k0, 0, k1, 10, k2, 30);
    EXPECT_NEAR(k0.outgoing.x, 1.5 * 10 - 40.0 * 10 / 60, 1e-4);  // 8.33
    last_key_tangent(k0, 0, k1, 10, k2, 30);
    EXPECT_NEAR(k2.incoming.x, 1.5 * 30 - 40.0 * 20 / 60, 1e-4);  // 31.67
    EXPECT_EQ(k0.value.y, 0.0f);
    EXPECT_EQ(k1.incoming.y, 0.0f);
}

TEST(Tangents, FramesWrapAsUnsignedSixteenBitValues)
{
    // Differences are formed as signed integers: 65535 - 65525 is 10.
    TrackVector k0 = on_x(0), k1 = on_x(10), k2 = on_x(40);
    // The gaps are again 10 and 20 frames, so the tangent must equal that of the worked example
    // although the frames are near the top of the 16-bit range.
    interior_tangents(k0, 65505, k1, 65515, k2, 65535);
    EXPECT_NEAR(k1.incoming.x, 40.0 * 10 / 30, 1e-4);
}

// Needs at least one key, as the count is the size less one and would wrap to 65535 for an empty
// list. The camera gets a key too, so that its track is not empty when prepare_tracks goes through
// the object.
std::unique_ptr<Object3D> one_mesh_track(std::initializer_list<MeshKey> keys)
{
    auto object = std::make_unique<Object3D>();
    object->mesh_count = 1;
    object->meshes[0].keys = keys;
    object->meshes[0].key_count = static_cast<uint16_t>(keys.size() - 1);
    object->camera_keys.resize(1);
    return object;
}

MeshKey mesh_key(uint16_t frame, float x, float incoming, float outgoing, int32_t ax = 0, int32_t ay = 0,
                 int32_t az = 0)
{
    return MeshKey{on_x(x, incoming, outgoing), frame, {ax, ay, az}};
}

// The end formulas need three keys, so a track of two has to rely on the tangents from the file.
TEST(PrepareTracks, TwoKeysKeepTheirStoredTangents)
{
    auto object = one_mesh_track({mesh_key(0, 0, 7, 8), mesh_key(10, 10, 9, 11)});
    prepare_tracks(*object);
    const auto& keys = object->meshes[0].keys;
    EXPECT_EQ(keys[0].position.incoming.x, 7);
    EXPECT_EQ(keys[0].position.outgoing.x, 8);
    EXPECT_EQ(keys[1].position.incoming.x, 9);
    EXPECT_EQ(keys[1].position.outgoing.x, 11);
}

// The first tangent is 8.33 although the middle key keeps its stored 9: it is worked out from the
// positions, since half of 9 taken from 15 would give 10.5.
TEST(PrepareTracks, ThreeKeysComputeOnlyTheEndTangents)
{
    auto object = one_mesh_track({mesh_key(0, 0, 7, 8), mesh_key(10, 10, 9, 11), mesh_key(30, 40, 12, 13)});
    prepare_tracks(*object);
    const auto& keys = object->meshes[0].keys;
    EXPECT_EQ(keys[0].position.incoming.x, 7);
    EXPECT_NEAR(keys[0].position.outgoing.x, 8.3333, 1e-3);
    EXPECT_EQ(keys[1].position.incoming.x, 9);  // key n - 1 keeps its own
    EXPECT_EQ(keys[1].position.outgoing.x, 11);
    EXPECT_NEAR(keys[2].position.incoming.x, 31.6667, 1e-3);
    EXPECT_EQ(keys[2].position.outgoing.x, 13);
}

// The last index n is 3, so key 1 is computed and key 2, at n - 1, keeps its stored tangents.
TEST(PrepareTracks, InteriorKeysUpToNMinusTwo)
{
    auto object = one_mesh_track({mesh_key(0, 0, 1, 1), mesh_key(10, 10, 1, 1), mesh_key(30, 40, 1, 1),
                                  mesh_key(40, 50, 1, 1)});
    prepare_tracks(*object);
    const auto& keys = object->meshes[0].keys;
    EXPECT_NEAR(keys[1].position.incoming.x, 13.3333, 1e-3);
    EXPECT_NEAR(keys[1].position.outgoing.x, 26.6667, 1e-3);
    EXPECT_EQ(keys[2].position.incoming.x, 1);
    EXPECT_EQ(keys[2].position.outgoing.x, 1);
}

// Each vector moves along an axis of its own, and the target at twice the distance, so its
// tangents double to 16.67 and 63.33 and no vector can pass with another's result.
TEST(PrepareTracks, CameraVectorsEachGetTheirTangents)
{
    auto object = std::make_unique<Object3D>();
    object->camera_key_count = 2;
    object->camera_keys.resize(3);
    const uint16_t frames[] = {0, 10, 30};
    const float values[] = {0, 10, 40};
    for (int k = 0; k < 3; ++k) {
        CameraKey& key = object->camera_keys[k];
        key.frame = frames[k];
        key.eye = on_x(values[k]);
        key.up = TrackVector{{0, values[k], 0}, {}, {}};
        key.target = TrackVector{{0, 0, 2 * values[k]}, {}, {}};
    }
    prepare_tracks(*object);
    EXPECT_NEAR(object->camera_keys[0].eye.outgoing.x, 8.3333, 1e-3);
    EXPECT_NEAR(object->camera_keys[0].up.outgoing.y, 8.3333, 1e-3);
    EXPECT_NEAR(object->camera_keys[0].target.outgoing.z, 16.6667, 1e-3);
    EXPECT_NEAR(object->camera_keys[2].target.incoming.z, 63.3333, 1e-3);
}

// At s = 0.25 the four terms are 2.53125, 2.8125, 1.71875 and 0.28125, which add up to 7.34375.
// Only the outgoing tangent of the first key and the incoming one of the second take part.
TEST(Hermite, PassesThroughBothKeysAndFollowsTheBasis)
{
    TrackVector a = on_x(3, 0, 20), b = on_x(11, -6, 0);
    EXPECT_EQ(hermite_value(a, b, 0).x, 3);
    EXPECT_EQ(hermite_value(a, b, 1).x, 11);
    double s = 0.25;
    double expected = (2 * s * s * s - 3 * s * s + 1) * 3 + (s * s * s - 2 * s * s + s) * 20 +
                      (3 * s * s - 2 * s * s * s) * 11 + (s * s * s - s * s) * -6;
    EXPECT_FLOAT_EQ(hermite_value(a, b, s).x, static_cast<float>(expected));
}

TEST(AnimateMeshes, AnglesAreIntegersInterpolatedWithoutWrapping)
{
    struct Case {
        // The first key is at frame 0 and the second at frame span; at is the time asked for.
        int32_t from, to;
        uint16_t span, at;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 4096, 100, 50, 2048},
        {0, -10, 4, 1, -2},        // -2.5 truncated toward zero
        {0, 10, 4, 1, 2},          // 2.5
        {4000, 100, 100, 50, 2050},  // backwards through 3900 steps
        {7, 7, 10, 3, 7},
        {0, 4096, 100, 100, 4096},
    };
    for (const Case& c : cases) {
        auto object = one_mesh_track({mesh_key(0, 0, 0, 0, c.from, 0, c.from), mesh_key(c.span, 0, 0, 0, c.to, 1, c.to)});
        Vector3 positions[1];
        MeshAngles angles[1];
        animate_meshes(c.at, *object, positions, angles);
        EXPECT_EQ(angles[0].x, c.expected) << c.from << "->" << c.to << " at " << c.at;
        EXPECT_EQ(angles[0].z, c.expected);
    }
}

TEST(AnimateMeshes, SegmentsStartAfterTheFirstKeyAndHoldTheLast)
{
    auto object = one_mesh_track({mesh_key(20, 5, 0, 0, 100), mesh_key(40, 10, 0, 0, 200),
                                  mesh_key(80, 20, 0, 0, 400)});
    prepare_tracks(*object);
    struct Case {
        uint16_t time;
        float x;
        int32_t angle;
    };
    // Times up to the first key hold its values and times after the last key hold the last. At 60,
    // halfway from 40 to 80, the angle is 300; the -1 marks a position that is not compared, as it
    // depends on the tangents.
    const Case cases[] = {{0, 5, 100}, {20, 5, 100}, {40, 10, 200}, {60, -1, 300}, {80, 20, 400}, {81, 20, 400},
                          {65535, 20, 400}};
    for (const Case& c : cases) {
        Vector3 positions[1];
        MeshAngles angles[1];
        animate_meshes(c.time, *object, positions, angles);
        if (c.x >= 0) {
            EXPECT_EQ(positions[0].x, c.x) << c.time;
        }
        EXPECT_EQ(angles[0].x, c.angle) << c.time;
    }
}

// With a single key there is no segment to interpolate in, so even a time far past its frame must
// return the stored values.
TEST(AnimateMeshes, OneKeyHoldsItsValues)
{
    auto object = one_mesh_track({mesh_key(50, 9, 0, 0, -3, 4, 5)});
    Vector3 positions[1];
    MeshAngles angles[1];
    animate_meshes(1000, *object, positions, angles);
    EXPECT_EQ(positions[0].x, 9);
    EXPECT_EQ(angles[0].x, -3);
    EXPECT_EQ(angles[0].y, 4);
    EXPECT_EQ(angles[0].z, 5);
}

// All tangents start at zero; a test that needs steady motion sets them itself.
CameraKey camera_key(uint16_t frame, Vector3 eye, Vector3 up, Vector3 target)
{
    return CameraKey{{eye, {}, {}}, {up, {}, {}}, {target, {}, {}}, frame};
}

Vector3 view_of(const Matrix4& m, Vector3 p)
{
    Vector3 out;
    transform_points(1, &p, &out, m);
    return out;
}

TEST(EvaluateCamera, EyeAtTheOriginLookingAlongZ)
{
    CameraKey key = camera_key(0, {0, 0, 0}, {0, 1, 0}, {0, 0, 10});
    Matrix4 m;
    evaluate_camera(0, 0, &key, &m);
    Vector3 v = view_of(m, {1, 2, 5});
    // The side axis is forward x up, here z x y = -x, so a point at world x = 1 appears at -1.
    EXPECT_FLOAT_EQ(v.x, -1);
    EXPECT_FLOAT_EQ(v.y, 2);
    EXPECT_FLOAT_EQ(v.z, 5);
}

// The up vector is neither of unit length nor at right angles to the view, so the camera has to
// correct it to keep distances.
TEST(EvaluateCamera, ViewCoordinatesAreProjectionsOnSideUpAndForward)
{
    // Eye (100, 50, -300) towards (0, 0, 0), up slanted: the eye maps to the
    // origin, the target onto +z at its distance, and distances are kept.
    CameraKey key = camera_key(0, {100, 50, -300}, {0.3f, 2, 0}, {0, 0, 0});
    Matrix4 m;
    evaluate_camera(0, 0, &key, &m);
    Vector3 eye = view_of(m, {100, 50, -300});
    Vector3 target = view_of(m, {0, 0, 0});
    double distance = std::sqrt(100.0 * 100 + 50 * 50 + 300 * 300);
    EXPECT_NEAR(eye.x, 0, 1e-3);
    EXPECT_NEAR(eye.y, 0, 1e-3);
    EXPECT_NEAR(eye.z, 0, 1e-3);
    EXPECT_NEAR(target.x, 0, 1e-3);
    EXPECT_NEAR(target.y, 0, 1e-3);
    EXPECT_NEAR(target.z, distance, 1e-2);
    // The side axis is F x U: world +x seen from in front and to the right.
    Vector3 p = view_of(m, {10, 0, 0});
    // The point lies 10 from the target in the world, so the squared distance in view space must
    // be 100.
    EXPECT_NEAR(p.x * p.x + p.y * p.y + (p.z - target.z) * (p.z - target.z), 100, 1e-2);
}

TEST(EvaluateCamera, FollowsItsTrackAndEndsOnTheLastKey)
{
    CameraKey keys[2] = {camera_key(0, {0, 0, 0}, {0, 1, 0}, {0, 0, 10}),
                         camera_key(70, {0, 0, 100}, {0, 1, 0}, {0, 0, 110})};
    // Tangents equal to the whole step of 100 make the motion even, so frame 35 of 70 gives
    // exactly 50. The target moves along with the eye, which keeps the view direction fixed.
    keys[0].eye.outgoing = Vector3{0, 0, 100};
    keys[1].eye.incoming = Vector3{0, 0, 100};
    keys[0].target.outgoing = Vector3{0, 0, 100};
    keys[1].target.incoming = Vector3{0, 0, 100};
    Matrix4 m;
    const uint16_t times[] = {35, 70, 200};
    const float eye_z[] = {50, 100, 100};
    for (int k = 0; k < 3; ++k) {
        evaluate_camera(times[k], 1, keys, &m);
        // The camera looks along +z, so the world origin lies behind it by as much as the eye has
        // advanced.
        EXPECT_NEAR(view_of(m, {0, 0, 0}).z, -eye_z[k], 1e-3) << times[k];
    }
}

// Each of these leaves a direction or a cross product of length zero, and dividing by that length
// would fill the matrix with values that are not finite.
TEST(EvaluateCamera, DegenerateCamerasStillGiveARigidMatrix)
{
    const CameraKey keys[] = {
        camera_key(0, {5, 5, 5}, {0, 1, 0}, {5, 5, 5}),   // eye on the target
        camera_key(0, {0, 0, 0}, {0, 0, 3}, {0, 0, 10}),  // up along the view
        camera_key(0, {0, 0, 0}, {0, 0, 0}, {0, 7, 0}),   // no up at all
    };
    for (const CameraKey& key : keys) {
        Matrix4 m;
        evaluate_camera(0, 0, &key, &m);
        for (float value : m.m)
            EXPECT_TRUE(std::isfinite(value));
        // The three columns are unit vectors, at right angles.
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                // A column's elements are four apart in the array. Its product with itself must be
                // 1 and with another column 0.
                double d = m.m[a] * m.m[b] + m.m[4 + a] * m.m[4 + b] + m.m[8 + a] * m.m[8 + b];
                EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-5);
            }
    }
}

}  // namespace
