// The rotozoomed height field lit by a moving point light.
//
// Each frame the texture is rotozoomed into height_frame; what is shown is
// only the light computed from that height field, through a colour ramp.
// The music changes the ramp and the texture (cues 1 to 3) and ends the
// scene (cue 4).
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/gif.h"

// The scene's wave counters, in 512ths of a turn.
struct RotatingTextureCounters {
    int32_t p = 0;
    int32_t q = 0;
    int32_t r = 0;
    int32_t s = 0;
};

// What one frame is drawn with, computed from the counters.
struct RotatingTextureFrame {
    int32_t angle_index = 0;  // 0..511
    int32_t zoom = 0;
    int32_t light_dx = 0;
    int32_t light_dy = 0;
    int32_t step_x = 0;  // 8.8 fixed point
    int32_t step_y = 0;
};

// Everything the scene has: what load_rotating_texture loads and builds
// (released by release_rotating_texture), and where run_rotating_texture
// stands from pass to pass (tests read it through the clock listener).
struct RotatingTextureState {
    // "ROTEX1.GIF", "ROTEX2.GIF", "ROTEX3.GIF": 256x256 textures, their own
    // palettes unused; the third is loaded and released but never drawn.
    Picture* rotating_texture_pictures[3] = {};
    // 320x200, written whole by draw_rotozoom each frame before it is read.
    uint8_t* height_frame = nullptr;
    // 256x256: entry (row r, column c) = min((r x c) >> 6, 255). The shading
    // works its entries out (tests hold it to the table).
    uint8_t* light_table = nullptr;
    RotatingTextureCounters counters;
    int32_t phase = 0;          // 1 or 2 while the scene runs, 0 outside it
    int32_t texel_offset = 0;   // 0, 1 or 2
    // The pixels of the first or the second picture.
    const uint8_t* texture = nullptr;
    int32_t light_drift = 160;  // u of the second phase
    uint32_t frames_drawn = 0;
    uint32_t last = 0;          // the tick of the last drawn frame, or of cue 2
};
extern RotatingTextureState rotating_texture_state;

// Its part of a checkpoint (the counters, the cues' effects and the phase).
extern const SceneState rotating_texture_scene_state;

// Loads the three pictures, allocates height_frame, builds the light table
// and sets the first ramp; false (with the reason recorded) on failure.
bool load_rotating_texture();

// Allocates and fills light_table; false only when memory runs out.
bool build_light_table();

// Rotozooms a 256x256 texture into a 320x200 destination: steps in 8.8
// fixed point, each sample showing texels k + offset and k + offset + 1.
void draw_rotozoom(int32_t step_x, int32_t step_y, int32_t offset, const uint8_t* texture,
                   uint8_t* destination);

// Lights the height frame from (light_x, light_y) into the inner 318x198
// pixels of the destination.
void shade_height_frame(int32_t light_x, int32_t light_y, const uint8_t* height, uint8_t* destination);

// The three colour ramps (1, 2, 3) into color_table.
void set_color_ramp(int32_t ramp);

// The values of the next frame of phase 1 or 2; advances the counters.
RotatingTextureFrame next_rotating_texture_frame(RotatingTextureCounters* counters, int32_t phase);

// Releases the three pictures, height_frame and light_table.
void release_rotating_texture();

// Plays the scene; true when it ended on cue 4, false when loading failed
// or stop_requested was set.
bool run_rotating_texture();
