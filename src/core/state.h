// The show's shared state. Everything here lives for the whole process and
// belongs to the shell and the display; scenes read and write it but own
// only the buffers they allocate themselves.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct StateWriter;
struct StateReader;

// Display size chosen once at start-up: 640x480, or 320x200.
extern int32_t screen_width;
extern int32_t screen_height;

// Shared 768-byte palettes of 6-bit components (red, green, blue per entry).
// Allocated by build_tables; the title sequence replaces palette_a and
// palette_b by buffers of its own.
extern uint8_t* palette_a;
extern uint8_t* palette_b;
extern uint8_t* palette_c;

// The indexed frame the scenes present: 640x480 for the title and the
// gallery, 320x200 from the tunnel on (the shell switches it). Whoever
// allocates it says its size in work_frame_bytes.
extern uint8_t* work_frame;
extern size_t work_frame_bytes;

// 32-bit 0x00RRGGBB pixels, allocated for 640x480 in both display sizes.
extern uint32_t* true_color_frame;

// Start offset of each row of the indexed frame size in use.
extern int32_t row_offsets[480];

// 0x00RRGGBB per palette index; presentation converts frames through it.
extern uint32_t color_table[256];

// Set by Escape, the window's close request, the time limit and the
// closing scene; every scene loop tests it.
extern uint8_t stop_requested;

// Value of the last synchronisation command of the music. Written by the
// music thread and by the scenes; one atomic byte.
extern std::atomic<uint8_t> music_sync;

// Counter advanced by timer_tick and reset or overwritten by some scenes.
extern uint32_t demo_clock;

// Set once before the closing loop; makes every tick run the closing
// scene's animation step.
extern uint8_t closing_animation_enabled;

// The show's one pseudo-random sequence: state starts at 1 and is never
// reseeded; each draw returns bits 16..30 of the new state (0..32767).
extern uint32_t random_state;
uint32_t next_random();

// Puts the shared state back to how the process starts (tests, and the
// benchmarks, run several shows in one process).
void reset_shared_state();

// The shared state in a checkpoint: the palettes' and work_frame's bytes,
// the row offsets, the colour table, the flags, the sync byte, the demo
// clock and the generator. true_color_frame is presentation's (present.h).
// Restoring gives work_frame the size it had (a new buffer when that
// differs); false when the bytes do not fit this run (another size).
void save_shared_state(StateWriter& writer);
bool restore_shared_state(StateReader& reader);
