// Key-frame tracks: the tangents computed once after loading, and each
// frame the mesh pivots and angles and the camera's view matrix at the
// demo clock (ticks of 1/70 s).
#pragma once

#include <cstdint>

#include "data/geometry.h"
#include "data/object_file.h"
#include "render3d/transform.h"

// Written every frame.
extern Vector3 mesh_positions[object_mesh_capacity];
extern MeshAngles mesh_angles[object_mesh_capacity];
extern Matrix4 camera_matrix;

// Tangents of an interior key C from its neighbours P and N.
void interior_tangents(const TrackVector& previous, uint16_t previous_frame, TrackVector& key, uint16_t frame,
                       const TrackVector& next, uint16_t next_frame);
// Outgoing tangent of key 0 from keys 0, 1, 2.
void first_key_tangent(TrackVector& key0, uint16_t frame0, const TrackVector& key1, uint16_t frame1,
                       const TrackVector& key2, uint16_t frame2);
// Incoming tangent of the last key n from keys n - 2, n - 1, n.
void last_key_tangent(const TrackVector& before_previous, uint16_t frame_before_previous,
                      const TrackVector& previous, uint16_t previous_frame, TrackVector& last,
                      uint16_t last_frame);

// Called once after load_object: the tangents of every mesh position track,
// then of the camera's eye, up and target.
void prepare_tracks(Object3D& object);

// The value at s (0..1) of the Hermite segment from key a to key b.
Vector3 hermite_value(const TrackVector& a, const TrackVector& b, double s);

void animate_meshes(uint16_t time, const Object3D& object, Vector3* positions, MeshAngles* angles);

// The view matrix of the camera track (last_key + 1 keys) at `time`.
void evaluate_camera(uint16_t time, uint16_t last_key, const CameraKey* keys, Matrix4* out);
