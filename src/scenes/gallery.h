// The photo gallery over the scrolling background (640x480 frames). On each
// cue 5 the next of eleven photos rises out of the background while the one
// before it melts away; cue 4 fades the scene to black and ends it.
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/show_assets.h"

struct Picture;

// One photo and the position of its top-left corner in the 640x480 frame.
struct GallerySlot {
    int32_t x = 0;
    int32_t y = 0;
    Picture* picture = nullptr;
};

constexpr int gallery_slot_count = gallery_photo_count;
// The last scroll column whose 640 columns lie inside the background.
constexpr int32_t gallery_last_column = gallery_background_stride - 640;

// Everything the scene has: what load_gallery loads and allocates (released
// by release_gallery), the scroll and the slots, and where the stepping loop
// stands from pass to pass (tests and benchmarks look at it).
struct GalleryState {
    GallerySlot gallery_slots[gallery_slot_count];
    Picture* background_picture = nullptr;  // "battle2.gif"; its palette is the scene's
    uint8_t* gallery_frame = nullptr;       // 640x480, presented
    uint8_t* photo_target = nullptr;        // 64000: the rising photo's pixels
    uint8_t* photo_current = nullptr;       // 64000: the rising photo as it is now
    uint8_t* melt_front = nullptr;          // 64000: the melting photo as it is now
    uint8_t* melt_back = nullptr;           // 64000: receives the next melt step
    int32_t scroll_position = 0;            // 24.8 fixed point, in columns
    int32_t current_slot = -1;              // the rising photo, -1 before the first cue
    int32_t previous_slot = -1;             // the melting photo
    uint32_t start = 0;                     // the tick the stepping loop started at
    uint32_t last = 0;                      // the tick of the last step
};
extern GalleryState gallery_state;

// Its part of a checkpoint (the slots, the scroll and the photos' buffers).
extern const SceneState gallery_scene_state;

// Plays the scene (loading it first); false when loading failed, with the
// error box number 2, or when stop_requested was set.
bool run_gallery();

// Loads the twelve pictures and allocates the buffers; fills palette_a
// with the background's palette and palette_b with black; row_offsets for
// 640-byte rows. False with the reason recorded; what was had is released.
bool load_gallery();
// Releases the pictures and the buffers.
void release_gallery();

// Copies 480 rows of 640 background columns into gallery_frame, starting at
// column position >> 8.
void draw_gallery_background(int32_t position);
// Adds a 320-wide source into gallery_frame at the slot's position,
// saturating at 255.
void add_photo(int32_t slot, const uint8_t* source);
// One step of the rise: every byte of rows 1..198 below its target by more
// than 6 goes up by 6.
void raise_photo(uint8_t* current, const uint8_t* target);
// One step of the melt from front into back: the average of each byte's
// left and right neighbours, less 3.
void melt_photo(const uint8_t* front, uint8_t* back);

// One step of the loop: background at the last step's position, the new
// position from demo_clock, the advance on cue 5, the rise and the melt.
void step_gallery();
