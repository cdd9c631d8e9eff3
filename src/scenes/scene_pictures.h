// Loading and releasing the pictures of the 320x200 scenes (tunnel, rotating
// texture, glyph tunnel, window), with the size check their effects need.
#pragma once

#include <cstdint>

#include "data/gif.h"

// A 256x256 texture: texel (column c, row r) at r x 256 + c, indexed by
// a 16-bit value, so every texture must hold this many bytes.
constexpr int32_t texture_bytes = 65536;

// The largest picture a scene reads only for its palette, or not at all:
// the largest frame of the show (the title's).
constexpr int32_t frame_picture_max_pixels = 640 * 480;

// load_gif for `scene` ("the tunnel", for messages): a picture that
// declares more than max_pixels pixels is refused before it is decoded, one
// holding fewer than min_pixels (which the effects would read past) after.
// None, with the reason recorded.
Picture* load_scene_picture(const char* name, int32_t min_pixels, int32_t max_pixels, const char* scene);

// Releases pixels, palette and the record; *picture becomes none. Harmless on none.
void release_scene_picture(Picture** picture);

// Records that memory for `what` could not be obtained.
void note_out_of_memory(const char* what);
