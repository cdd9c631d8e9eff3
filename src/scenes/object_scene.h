// The textured 3D object dissolving into the frame: the scene's set-up, its
// frame loop and the per-frame pipeline of the object renderer.
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/object_file.h"
#include "data/show_assets.h"

// The scene's state: the object, allocated by the first set-up and kept;
// its 6-bit palette from the background picture; its own 320x200 frame,
// which is cleared once when the scene starts and never between frames, so
// that each frame paints over the last; and the tick the scene started at,
// from which every pass takes the demo clock.
struct ObjectState {
    Object3D* scene_object = nullptr;
    uint8_t scene_palette[768] = {};
    uint8_t* object_frame = nullptr;
    uint32_t start = 0;
};
extern ObjectState object_state;

// Its part of a checkpoint (the start and the frame painted so far).
extern const SceneState object_scene_state;

// Loads the background's palette and the object, sets up the renderer and
// the fillers for the 320x200 frame, prepares the tracks and sets the
// palette. False, with the reason recorded, when a load fails.
bool setup_object_scene(const char* background_name, const char* object_name);

// One frame of `object` at `time` (demo clock ticks, 1/70 s) into `frame`:
// camera and meshes, transform, projection, buckets, drawing.
void render_object_frame(Object3D& object, uint16_t time, uint8_t* frame);

// The dissolve's hand-over: each of the 64000 pixels takes `frame`'s value
// when its draw from the shared random sequence is a multiple of 3.
void dissolve_frame(uint8_t* shown, const uint8_t* frame);

// The frame of the camera track's key K - 1, after which the scene ends
// (key 0's frame for a track of one key).
uint16_t object_scene_end_frame(const Object3D& object);

// Called by the scene sequence with the names of object_background_asset
// and object_file_asset and false. With
// copy_whole each frame replaces work_frame; otherwise a third of its pixels,
// chosen by next_random, dissolve in. True when the camera track or cue 5
// ended it, false when a load failed or a stop was requested.
bool run_object_scene(const char* background_name, const char* object_name, bool copy_whole);
