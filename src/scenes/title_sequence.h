// The title sequence: the logo revealed under a falling threshold, then the
// cued fades of the title pictures (640x480 frames).
#pragma once

// Loads the four title pictures and allocates work_frame, true_color_frame
// and the frames of the scene. Called once by the shell before the music.
bool load_title_pictures();
// Plays the scene; false when stop_requested was set.
bool run_title_sequence();
