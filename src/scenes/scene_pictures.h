// Loading and releasing the pictures of the 320x200 scenes (tunnel, rotating
// texture, glyph tunnel, window), with the size check their effects need.
#pragma once

#include <cstdint>

#include "data/gif.h"
#include "data/show_assets.h"

// load_gif for the asset: a picture that declares more than its max_pixels
// is refused before it is decoded, one holding fewer than its min_pixels
// (which the effects would read past) after. None, with the reason
// recorded. Of a larger picture only the rows holding its first min_pixels
// pixels (the part the scene reads) are kept: the record says so in its
// height and pixel_count.
Picture* load_scene_picture(const ShowAsset& asset);

// Releases pixels, palette and the record; *picture becomes none. Harmless on none.
void release_scene_picture(Picture** picture);

// Records that memory for `what` could not be obtained.
void note_out_of_memory(const char* what);
