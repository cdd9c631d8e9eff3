// Painter's order without sorting: accepted faces go into 10000 depth
// buckets by a key from their corners' depths, and are drawn from the
// farthest bucket to the nearest, which also empties the table.
#pragma once

#include <cstdint>

#include "data/object_file.h"

constexpr int32_t bucket_count = 10000;
constexpr int bucket_slots = 19;

struct BucketEntry {
    uint16_t face;  // index within its mesh
    uint8_t mesh;   // index in the object
};

// Bucket 0 is the nearest, 9999 the farthest. Each holds up to 19 faces in
// the order they were added. The counts sit apart from the entries so that
// the walk over the occupied range reads 10000 bytes, not every bucket.
struct BucketTable {
    uint8_t count[bucket_count];
    BucketEntry entries[bucket_count][bucket_slots];
};
extern BucketTable bucket_table;
// The lowest and highest bucket that received a face this frame; 10000 and
// 0 between frames.
extern int32_t nearest_bucket;
extern int32_t farthest_bucket;

// 64000 per-pixel depths of the object frame for the depth-tested filler;
// allocated and cleared before every frame by the object scene.
extern int32_t* depth_buffer;

// Called by init_renderer.
void clear_bucket_table();

// After the projection: every accepted face of the visible meshes into its
// bucket.
void bucket_faces(const Object3D& object);

// Draws the bucketed faces into `frame` (the 320x200 object frame), farthest
// first and, within a bucket, the face added last first; leaves the table
// empty.
void draw_buckets(const Object3D& object, uint8_t* frame);
