// The title sequence: the logo revealed under a falling threshold, then the
// cued fades of the title pictures (640x480 frames).
#pragma once

#include <cstdint>

#include "data/show_assets.h"

struct Picture;

// Loads the four title pictures and allocates work_frame, true_color_frame
// and the frames of the scene; sets row_offsets for 640-byte rows. Called
// once by the shell before the music. False, with the reason recorded, when
// a picture or a buffer could not be had.
bool load_title_pictures();
// Plays the scene; false when stop_requested was set.
bool run_title_sequence();

// The scene's own 640x480 frames, from load_title_pictures until
// run_title_sequence releases them (tests and benchmarks look at them).
extern uint8_t* logo_frame;            // "logo1.GIF" at column 160, row 50
extern uint8_t* logo_threshold_frame;  // "logof.GIF" at the same place
extern uint8_t* reveal_frame;          // what the reveal has copied so far
extern uint8_t* backdrop_frame;        // "present.GIF"
// "presents.GIF", kept until run_title_sequence ends and deletes it.
extern Picture* title_picture;

// The reveal's level after `elapsed_ms`: 255 - trunc(elapsed x 0.2f).
int32_t reveal_level_after(uint32_t elapsed_ms);
