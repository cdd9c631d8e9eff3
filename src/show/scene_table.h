// The show's scenes in their order: each one's name, how it is played and
// its part of a checkpoint. The sequence plays them from any of them on,
// and a seek resumes one in the middle.
#pragma once

#include "core/checkpoint.h"
#include "show/sequence.h"

struct ShowScene {
    const char* name;          // as --start, --list-scenes and the logs name it
    bool (*run)();             // loads and plays it; false: stopped, failed or left for a seek
    const SceneState* state;   // none: no checkpoint is taken in it
};

extern const ShowScene show_scenes[show_scene_count];

// The switch from the 640x480 frames of the title and gallery to 320x200.
void switch_to_low_resolution();
