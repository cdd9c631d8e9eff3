// The tunnel through per-pixel tables, with cued phases and white flashes.
//
// load_tunnel loads the two pictures and builds the tables; run_tunnel plays
// six phases, each ended by its music cue (9 to 14), drawing every pass with
// one of the four variants of render_tunnel.
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/gif.h"

// One value per 320x200 frame pixel (row x 320 + column), built once by
// build_tunnel_tables and freed by release_tunnel.
struct TunnelGeometry {
    int32_t* distance = nullptr;         // distance from the centre, x squeezed by sqrt(3/4)
    int32_t* distance_plus_7 = nullptr;  // distance + 7: the divisor of the depth
    int32_t* angle = nullptr;            // atan(y / x) in 256ths of a half turn, -128..128
    // The depth every frame reads: distance x 1024 / (distance + 7),
    // truncated; -1 for the centre pixels (distance at most 1), never drawn.
    int32_t* depth = nullptr;
};

// 768 rows of 256 bytes each: rows 0..511 are the wave rows (different in
// the two tables), rows 512..767 the fold rows (the same in both).
constexpr int tunnel_wave_rows = 512;
constexpr int tunnel_table_rows = 768;

// The scene's parameters; all zero when the scene starts and changed only
// by the phases' steps.
struct TunnelParameters {
    int32_t wobble_phase = 0;
    uint8_t wobble_amplitude = 0;  // 0..100 whenever a step sets it
    uint16_t texture_scroll = 0;   // added to the combined 16-bit texel index
    uint8_t depth_fold = 0;
    uint8_t angle_fold = 0;
    int32_t t1 = 0;  // wave counters of phases 1 to 5
    int32_t t2 = 0;
};

// Everything the scene has: what load_tunnel loads and builds (released by
// release_tunnel), its parameters, and where run_tunnel stands from pass
// to pass (tests read it through the clock listener).
struct TunnelState {
    TunnelGeometry tunnel_geometry;
    uint8_t* wave_table_a = nullptr;
    uint8_t* wave_table_b = nullptr;
    // "TUNNEL01.GIF", of which only the palette is used, and "TUNNEL02.GIF",
    // whose 65536 pixels are the texture (high byte of the index the row).
    Picture* tunnel_palette_picture = nullptr;
    Picture* tunnel_texture_picture = nullptr;
    const uint8_t* tunnel_texture = nullptr;
    TunnelParameters parameters;
    int32_t phase = -1;          // the phase playing (0..5), -1 outside the scene
    bool phase_started = false;  // the phase's start (flash, counters) is behind it
    uint32_t last = 0;           // the tick of the last step
    uint16_t m = 11;             // phase 0's scroll factor
    uint8_t ending = 0;          // the cue that ended the last phase
};
extern TunnelState tunnel_state;

// Its part of a checkpoint (the parameters and the phases' progress).
extern const SceneState tunnel_scene_state;

// Loads both pictures and builds the tables; false (with the reason
// recorded) when a picture is missing, damaged or too small, or memory runs out.
bool load_tunnel();

// Allocates and fills tunnel_geometry and the two wave tables; false when
// memory runs out.
bool build_tunnel_tables();

// Draws the tunnel with variant 1..4 into a 320x200 frame; the 11 pixels
// around the centre are left as they are.
void render_tunnel(int32_t variant, uint8_t* frame);

// One step of a phase (0..5) with the phase-0 scroll factor m.
void step_tunnel(int32_t phase, uint16_t m);

// Shows two white frames, then puts the tunnel's palette back.
void flash_white();

// Releases both pictures and frees the three tables.
void release_tunnel();

// Plays the scene; true when it ended on cue 14, false when loading failed
// or stop_requested was set.
bool run_tunnel();
