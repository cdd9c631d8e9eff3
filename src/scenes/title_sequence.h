// The title sequence: the logo revealed under a falling threshold, then the
// cued fades of the title pictures (640x480 frames).
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/show_assets.h"

struct Picture;

// Loads the four title pictures and allocates work_frame, true_color_frame
// and the frames of the scene; sets row_offsets for 640-byte rows. Called
// once by the shell before the music. False, with the reason recorded, when
// a picture or a buffer could not be had.
bool load_title_pictures();
// Plays the scene; false when stop_requested was set.
bool run_title_sequence();

enum class TitleStage : int32_t { reveal, cues };

// The scene's state: its own 640x480 frames and the picture, from
// load_title_pictures until run_title_sequence releases them (tests and
// benchmarks look at them), and where the scene stands from pass to pass.
struct TitleState {
    uint8_t* logo_frame = nullptr;            // "logo1.GIF" at column 160, row 50
    uint8_t* logo_threshold_frame = nullptr;  // "logof.GIF" at the same place
    uint8_t* reveal_frame = nullptr;          // what the reveal has copied so far
    uint8_t* backdrop_frame = nullptr;        // "present.GIF"
    // "presents.GIF", kept until run_title_sequence ends and deletes it.
    Picture* title_picture = nullptr;
    TitleStage stage = TitleStage::reveal;
    uint32_t start = 0;          // the tick the scene started at
    int32_t reveal_level = 255;  // the reveal's threshold level
    uint32_t last = 0;           // the tick of the last fade step
};
extern TitleState title_state;

// Its part of a checkpoint.
extern const SceneState title_scene_state;

// The reveal's level after `elapsed_ms`: 255 - trunc(elapsed x 0.2f).
int32_t reveal_level_after(uint32_t elapsed_ms);
