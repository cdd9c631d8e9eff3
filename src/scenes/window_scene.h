// Drops running down a warped landscape behind a window.
//
// Every 320x200 buffer of the scene is addressed flat, offsets 0..63999, so
// a step past the end of a row goes on in the next row (intended). The
// buffers carry guard margins so that the few flat reads and writes that run
// past their ends stay inside memory.
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/gif.h"
#include "data/show_assets.h"

// One falling drop. Only the low 16 bits of fall take part in the 16-bit
// addition to position.
struct Drop {
    uint16_t position = 0;  // flat offset in a 320x200 buffer
    int32_t fall = 0;       // 320..1920: 1 to 6 rows in bytes
};

constexpr int32_t window_drop_count = 800;
constexpr int32_t drop_trail_cap = 30;

// Everything the scene has: its buffers, allocated by
// allocate_window_buffers and released by free_window_scene (each pointer
// is the buffer's first byte), the window picture, and what the steps
// carry from pass to pass (tests and benchmarks look at it).
struct WindowState {
    uint8_t* scenery_texture = nullptr;   // 640x200; 16 zero bytes before and after
    uint8_t* scenery_view = nullptr;      // 320x200
    uint8_t* window_frame = nullptr;      // 320x200, starts zero; 32 zero bytes after
    int8_t* displacement_map = nullptr;   // 320x200 cells 0..30, starts zero; 16 bytes after
    uint16_t* warp_table = nullptr;       // 320x200 offsets into scenery_view
    Drop* drops = nullptr;                // window_drop_count records
    Picture* window_picture = nullptr;    // 320x200, 255 is transparent
    uint16_t active_drops = 50;
    int32_t scenery_offset = 80;
    int32_t scenery_step = 2;
    uint32_t last = 0;  // the tick of the last step
};
extern WindowState window_state;

// Its part of a checkpoint (the drops, their trails, the frame's rows the
// warp leaves and the scenery's swing).
extern const SceneState window_scene_state;

// Loads both pictures, allocates the buffers, sets row_offsets and seeds the
// drops. False, with the reason in load_failure(), when something is missing.
bool load_window_scene();
// Plays the scene until cue 5; false when loading failed or stop_requested.
bool run_window_scene();

// The pieces, for the loader, the tests and the benchmarks.
bool allocate_window_buffers();
void free_window_scene();
// Three draws of next_random per drop: row 8..187, column, fall 1..6 rows.
void seed_drops();
// Rows 0..194 of the wave warp of the given amplitude.
void build_warp_table(uint16_t* table, int32_t amplitude);
// One in-place smoothing pass over rows 1..169, each cell read as a signed
// byte (the scene keeps them 0 to drop_trail_cap; a byte above 127 counts
// as negative).
void relax_displacement_map(int8_t* map);
// Raises the 13 cells around a drop, each capped at drop_trail_cap.
void raise_drop_trail(int8_t* map, uint16_t position);
// Moves a drop down and sideways; restarts it near the top past the bottom.
void move_drop(Drop* drop);
// The four whole-frame passes of a step.
void copy_scenery_view();
void warp_scenery();
void displace_view();
void overlay_window();
// One step of the scene without its timing and presentation: relax, drops,
// the four passes, the drop count and the scenery swing.
void window_scene_step();
