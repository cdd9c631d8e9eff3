#include "render3d/tracks.h"

#include <cmath>

#include "render3d/fixed_math.h"

Vector3 mesh_positions[object_mesh_capacity];
MeshAngles mesh_angles[object_mesh_capacity];
Matrix4 camera_matrix;

namespace {

// Vectors in double precision for the per-frame arithmetic; stored as float.
struct Vec {
    double x, y, z;
};

Vec to_vec(const Vector3& v)
{
    return Vec{v.x, v.y, v.z};
}

Vector3 to_vector3(const Vec& v)
{
    return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

Vec operator-(const Vec& a, const Vec& b)
{
    return Vec{a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec operator*(double k, const Vec& a)
{
    return Vec{k * a.x, k * a.y, k * a.z};
}

Vec operator+(const Vec& a, const Vec& b)
{
    return Vec{a.x + b.x, a.y + b.y, a.z + b.z};
}

double dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec cross(const Vec& a, const Vec& b)
{
    return Vec{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Frame differences are signed integers before they become floating point.
int32_t frame_difference(uint16_t later, uint16_t earlier)
{
    return static_cast<int32_t>(later) - static_cast<int32_t>(earlier);
}

// 1.5 x (the end chord - d/2) + w x d: the end key's tangent from the chord
// to its neighbour and the span d over two segments.
Vec end_tangent(const Vec& chord, const Vec& d, double w)
{
    return 1.5 * (chord - 0.5 * d) + w * d;
}

// The segment of a track around time t: from key a to key b at s, or the
// single key a (a == b) before the first key and after the last.
struct Segment {
    int a, b;
    double s;
};

template <typename Key>
Segment find_segment(const Key* keys, int last, uint16_t t)
{
    for (int i = 0; i <= last; ++i) {
        if (keys[i].frame < t)
            continue;
        if (i == 0)
            return Segment{0, 0, 0.0};
        int32_t span = frame_difference(keys[i].frame, keys[i - 1].frame);
        return Segment{i - 1, i, static_cast<double>(frame_difference(t, keys[i - 1].frame)) / span};
    }
    // After the last key the track holds it (a mesh track may end before
    // the camera's).
    return Segment{last, last, 0.0};
}

Vector3 evaluate_track(const TrackVector& a, const TrackVector& b, const Segment& segment)
{
    return segment.a == segment.b ? a.value : hermite_value(a, b, segment.s);
}

// Linear and without wrapping: from 4000 to 100 the mesh turns back through
// 3900 steps. The difference wraps in 32 bits, the sum truncates toward zero.
int32_t interpolate_angle(int32_t a, int32_t b, int32_t elapsed, int32_t span)
{
    double difference = wrap_sub(b, a);
    return truncate_to_int32(a + difference * elapsed / span);
}

// Unit vector, or none when the length is zero or not finite.
bool normalise(const Vec& v, Vec* out)
{
    double length = std::sqrt(dot(v, v));
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    *out = (1.0 / length) * v;
    return true;
}

// The world axis least aligned with f: never parallel to it.
Vec axis_across(const Vec& f)
{
    double ax = std::fabs(f.x), ay = std::fabs(f.y), az = std::fabs(f.z);
    if (ax <= ay && ax <= az)
        return Vec{1, 0, 0};
    if (ay <= az)
        return Vec{0, 1, 0};
    return Vec{0, 0, 1};
}

// The tangents of one animated vector of a track whose last key is `last`.
template <typename Key>
void prepare_vector_track(Key* keys, int last, TrackVector Key::*vector)
{
    if (last <= 1)
        return;  // one or two keys: the tangents stay as stored
    // Key last - 1 keeps its stored tangents too.
    for (int j = 1; j <= last - 2; ++j)
        interior_tangents(keys[j - 1].*vector, keys[j - 1].frame, keys[j].*vector, keys[j].frame,
                          keys[j + 1].*vector, keys[j + 1].frame);
    first_key_tangent(keys[0].*vector, keys[0].frame, keys[1].*vector, keys[1].frame, keys[2].*vector,
                      keys[2].frame);
    last_key_tangent(keys[last - 2].*vector, keys[last - 2].frame, keys[last - 1].*vector, keys[last - 1].frame,
                     keys[last].*vector, keys[last].frame);
}

}  // namespace

void interior_tangents(const TrackVector& previous, uint16_t previous_frame, TrackVector& key, uint16_t frame,
                       const TrackVector& next, uint16_t next_frame)
{
    // (N - P) scaled by each side's share of the frames from P to N, formed
    // as l x (N - C) + l x (C - P) with l rounded to a float.
    double g = 1.0 / (frame_difference(next_frame, previous_frame) * 0.5);
    double l = static_cast<float>(g * frame_difference(frame, previous_frame) * 0.5);
    double m = g * frame_difference(next_frame, frame) * 0.5;
    Vec p = to_vec(previous.value), c = to_vec(key.value), n = to_vec(next.value);
    key.incoming = to_vector3(l * (n - c) + l * (c - p));
    key.outgoing = to_vector3(m * (n - c) + m * (c - p));
}

void first_key_tangent(TrackVector& key0, uint16_t frame0, const TrackVector& key1, uint16_t frame1,
                       const TrackVector& key2, uint16_t frame2)
{
    Vec p0 = to_vec(key0.value), p1 = to_vec(key1.value), p2 = to_vec(key2.value);
    double w = 0.25 - static_cast<double>(frame_difference(frame1, frame0)) /
                          (2.0 * frame_difference(frame2, frame0)) + 0.5;
    key0.outgoing = to_vector3(end_tangent(p1 - p0, p2 - p0, w));
}

void last_key_tangent(const TrackVector& before_previous, uint16_t frame_before_previous,
                      const TrackVector& previous, uint16_t previous_frame, TrackVector& last, uint16_t last_frame)
{
    Vec pa = to_vec(before_previous.value), pb = to_vec(previous.value), pn = to_vec(last.value);
    double w = 0.25 - static_cast<double>(frame_difference(last_frame, previous_frame)) /
                          (2.0 * frame_difference(last_frame, frame_before_previous)) + 0.5;
    last.incoming = to_vector3(end_tangent(pn - pb, pn - pa, w));
}

void prepare_tracks(Object3D& object)
{
    for (int i = 0; i < object.mesh_count; ++i) {
        Mesh& mesh = object.meshes[i];
        prepare_vector_track(mesh.keys.data(), mesh.key_count, &MeshKey::position);
    }
    int last = object.camera_key_count;
    CameraKey* keys = object.camera_keys.data();
    prepare_vector_track(keys, last, &CameraKey::eye);
    prepare_vector_track(keys, last, &CameraKey::up);
    prepare_vector_track(keys, last, &CameraKey::target);
}

Vector3 hermite_value(const TrackVector& a, const TrackVector& b, double s)
{
    // The tangents are used as stored: the tangent rules already scaled them
    // by the frame spacing.
    double s2 = s * s, s3 = s2 * s;
    double h00 = 2 * s3 - 3 * s2 + 1;
    double h10 = s3 - 2 * s2 + s;
    double h01 = 3 * s2 - 2 * s3;
    double h11 = s3 - s2;
    return to_vector3(h00 * to_vec(a.value) + h10 * to_vec(a.outgoing) + h01 * to_vec(b.value) +
                      h11 * to_vec(b.incoming));
}

void animate_meshes(uint16_t time, const Object3D& object, Vector3* positions, MeshAngles* angles)
{
    for (int i = 0; i < object.mesh_count; ++i) {
        const Mesh& mesh = object.meshes[i];
        const MeshKey* keys = mesh.keys.data();
        Segment segment = mesh.key_count == 0 ? Segment{0, 0, 0.0} : find_segment(keys, mesh.key_count, time);
        const MeshKey& a = keys[segment.a];
        const MeshKey& b = keys[segment.b];
        positions[i] = evaluate_track(a.position, b.position, segment);
        if (segment.a == segment.b) {
            angles[i] = MeshAngles{a.angle[0], a.angle[1], a.angle[2]};
            continue;
        }
        int32_t elapsed = frame_difference(time, a.frame);
        int32_t span = frame_difference(b.frame, a.frame);
        angles[i] = MeshAngles{interpolate_angle(a.angle[0], b.angle[0], elapsed, span),
                               interpolate_angle(a.angle[1], b.angle[1], elapsed, span),
                               interpolate_angle(a.angle[2], b.angle[2], elapsed, span)};
    }
}

void evaluate_camera(uint16_t time, uint16_t last_key, const CameraKey* keys, Matrix4* out)
{
    Segment segment = last_key == 0 ? Segment{0, 0, 0.0} : find_segment(keys, last_key, time);
    const CameraKey& a = keys[segment.a];
    const CameraKey& b = keys[segment.b];
    Vec eye = to_vec(evaluate_track(a.eye, b.eye, segment));
    Vec up = to_vec(evaluate_track(a.up, b.up, segment));
    Vec target = to_vec(evaluate_track(a.target, b.target, segment));

    // A camera whose eye is its target looks along +z; an up vector along
    // the viewing direction is replaced by the world axis most across it.
    Vec f{};
    if (!normalise(target - eye, &f))
        f = Vec{0, 0, 1};
    Vec side_raw = cross(f, up);
    Vec s{};
    if (!normalise(side_raw, &s)) {
        side_raw = cross(f, axis_across(f));
        normalise(side_raw, &s);
    }
    Vec v{};
    if (!normalise(cross(side_raw, f), &v))
        v = Vec{0, 1, 0};
    float* m = out->m;
    m[0] = static_cast<float>(s.x), m[1] = static_cast<float>(v.x), m[2] = static_cast<float>(f.x), m[3] = 0;
    m[4] = static_cast<float>(s.y), m[5] = static_cast<float>(v.y), m[6] = static_cast<float>(f.y), m[7] = 0;
    m[8] = static_cast<float>(s.z), m[9] = static_cast<float>(v.z), m[10] = static_cast<float>(f.z), m[11] = 0;
    m[12] = static_cast<float>(-dot(s, eye));
    m[13] = static_cast<float>(-dot(v, eye));
    m[14] = static_cast<float>(-dot(f, eye));
    m[15] = 1;
}
