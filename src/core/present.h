// Presenting indexed frames: look each pixel up in color_table, fit it to
// the display size into true_color_frame, then show it.
#pragma once

#include <cstdint>

struct StateWriter;
struct StateReader;

// A 320x200 frame: doubled into rows 40..439 on a 640x480 display.
void present_frame(const uint8_t* frame, uint32_t* true_color);
// A 640x480 frame: rows 40..439 averaged 2x2 on a 320x200 display.
void present_hires_frame(const uint8_t* frame, uint32_t* true_color);

// The colour-table look-ups alone, without showing (benchmarks, tests).
void expand_frame(const uint8_t* frame, uint32_t* true_color);
void expand_hires_frame(const uint8_t* frame, uint32_t* true_color);

// --- the frame last presented ---------------------------------------------
// While kept (checkpoints are taken, or a seek fast-forwards), each present
// copies its indexed frame and the colour table it was shown with.
void keep_presented_frames(bool keep);
bool presented_frame_kept();
// Called by the display once the frame handed to the present going on is
// the frame presented (a landing may first show the one before); it is
// kept when frames are kept, or when `needed` (a landing is near).
void take_presented_frame(bool needed = false);
// Called by the display after the kept frame's flip: the show's time from
// which it was on screen.
void note_presented_frame_shown(uint64_t samples);
uint64_t presented_frame_shown_samples();
// Called by whoever clears true_color_frame between presents (the switch to
// 320x200 frames, the title's set-up).
void note_true_color_cleared();
// The kept frame, its size and colours; none before the first present.
const uint8_t* presented_frame_pixels(int32_t* width, int32_t* height, const uint32_t** table);
// The scene that presented the kept frame.
const char* presented_frame_scene();
// Looks the kept frame up into a true-colour frame as its present did
// (black where it does not reach; all black when none is kept).
void expand_presented_frame(uint32_t* true_color);
// While fast-forwarding far from a landing, with no frame kept (no
// checkpoint wants one): the frame about to be drawn is never shown nor
// read, so a scene whose frames depend on nothing but its state may leave
// it undrawn (it still presents, for the time and the ticks).
bool frame_may_go_undrawn();
// The next present expands its frame whatever the last one was.
void forget_expanded_frame();

// In a checkpoint: the kept frame; restoring makes true_color_frame again
// from it (false when the bytes do not fit).
void save_presentation(StateWriter& writer);
bool restore_presentation(StateReader& reader);
