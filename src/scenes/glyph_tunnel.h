// The rotozoom stretched to the frame with two zooming glyphs.
//
// A 256x256 texture is rotozoomed with a zoom that grows down the image,
// stretched onto the 320x200 frame, and two glyphs zoom over it from the
// centre, each in one cycling colour. Cue 9 ends the scene.
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/gif.h"
#include "data/show_assets.h"

// Everything the scene has: what load_glyph_tunnel loads and builds
// (released by release_glyph_tunnel), and where run_glyph_tunnel stands
// from pass to pass (tests read it through the clock listener).
struct GlyphTunnelState {
    // glyph_asset(0 .. glyph_count - 1): 150x150, pixel value 0 the shape.
    Picture* glyph_pictures[glyph_count] = {};
    // Row starts of a 150-byte-wide picture: entry j = 150 x j.
    uint16_t glyph_row_offsets[200] = {};
    // "TUNROTX1.GIF": the rotozoomed texture, whose palette is the scene's.
    Picture* glyph_scene_texture = nullptr;
    // 256x256, the rotozoom before it is stretched: written whole each
    // frame before it is read.
    uint8_t* rotozoom_buffer = nullptr;
    int32_t frame_count = 0;      // frames drawn, from 0
    uint8_t last_seen_sync = 0;
    uint32_t last = 0;            // the tick of the start or of the last presented frame
};
extern GlyphTunnelState glyph_tunnel_state;

// Its part of a checkpoint (the frame counter, the last cue seen, the tick).
extern const SceneState glyph_tunnel_scene_state;

// "<j>GLYPH.GIF" with the decimal digits of j, no leading zeros.
void glyph_picture_name(int32_t j, char name[16]);

// Clears color_table, loads the 49 pictures, allocates the buffer and sets
// the texture's palette; false (with the reason recorded) on failure.
bool load_glyph_tunnel();

// Rotozooms the 256x256 texture into the 256x256 destination. Positions
// pack V (high 16 bits) and U (low 16 bits) in 8.8; each row the column
// step grows by row_change. Each sample reads the texel whose index is the
// sum of its own and the previous sample's index, modulo 65535.
void rotozoom_texture(int32_t u_step, int32_t v_step, uint32_t row_change, const uint8_t* texture,
                      uint8_t* destination);

// Stretches the 256x256 source onto the 320x200 frame.
void stretch_to_frame(const uint8_t* source, uint8_t* frame);

// Draws the shape (bytes 0) of a 150x150 glyph scaled to size x size
// (1..256), centred, in one colour; never touches the frame's outer rows
// and columns.
void draw_zoomed_glyph(const uint8_t* glyph_pixels, int32_t size, uint8_t colour, uint8_t* frame);

// The glyph colour for demo_clock shifted right by 4 (first glyph) or 5
// (second): (signed low byte rem 16) + 1, as a byte.
uint8_t glyph_colour(uint32_t shifted_clock);

// Releases the 49 pictures and the buffer.
void release_glyph_tunnel();

// Plays the scene; true when it ended on cue 9, false when loading failed
// or stop_requested was set.
bool run_glyph_tunnel();
