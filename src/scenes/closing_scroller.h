// The closing scroller: the end text over a rippled, spot-lit picture.
//
// The shell calls setup_closing_scroller once, sets closing_animation_enabled
// and then draws with step_closing_scroller and presents until
// stop_requested; timer_tick moves the time-driven state with
// advance_closing_animation. All state is the scene's static storage, in
// closing_state.
#pragma once

#include <cstdint>

#include "core/checkpoint.h"
#include "data/pcx.h"
#include "data/show_assets.h"

// Loads both pictures, builds the tables and places the ripples. False,
// with the reason in load_failure(), when a picture cannot be loaded.
bool setup_closing_scroller();
// One tick of the time-driven state (from timer_tick); sets stop_requested
// when the text has passed.
void advance_closing_animation();
// Draws one frame into a 320x200 frame.
void step_closing_scroller(uint8_t* frame);

// The scene in the show: clears the colour table, sets up, lets the timer
// tick drive the animation, then draws and presents work_frame until
// stop_requested. False when set-up failed.
bool run_closing_scroller();
// True once the text has passed: the show is over.
bool closing_text_passed();

// --- the scene's state -------------------------------------------------------

constexpr int32_t field_width = 256;
constexpr int32_t field_height = 200;
constexpr int32_t ripple_count = 3;

struct Ripple {
    uint8_t x = 0;      // column of the centre
    uint8_t y = 0;      // row of the centre
    uint8_t phase = 0;  // 0..15
    uint8_t cycle = 0;  // 0..121
    int32_t amplitudes[130] = {};  // by distance; 0..120 are read
};

// Entry of distance_table: distance 0..120 from (column 128, row 100), rows
// weighing 1.2 columns, and the direction scaled to -10..10.
struct DistanceEntry {
    uint8_t distance;
    int8_t dir_x;
    int8_t dir_y;
};

// Everything the scene has, as static storage set up once: the pictures
// and tables loaded and built at set-up, the working picture and the
// displacement field made again for every frame, and the time-driven state
// the timer tick moves (counters at 0, except the ripples' staggered
// starts: see reset_closing_animation).
struct ClosingState {
    PcxPicture* closing_picture = nullptr;
    PcxPicture* scroll_picture = nullptr;
    // The picture drawn from: closing_picture's pixels, 65536 bytes,
    // restored from closing_backup and overlaid with the text every frame.
    uint8_t* closing_work = nullptr;
    // The text: rows of 256 bytes, scroll_height of them.
    const uint8_t* scroll_pixels = nullptr;
    int32_t scroll_height = 0;

    uint8_t closing_backup[closing_picture_bytes];
    DistanceEntry distance_table[field_height * field_width];
    int8_t wave_x_table[400];
    int8_t wave_y_table[400];
    uint8_t ripple_profile[32 * 64];  // row j, column k at j x 64 + k
    uint8_t shade_table[33 * 256];    // level d, colour j at d x 256 + j
    // Low byte: signed x displacement; high byte: signed y displacement.
    // Written whole by every frame before the ripples are added.
    uint16_t displacement_field[field_height * field_width];

    Ripple ripples[ripple_count];
    uint16_t wave_x_phase = 0;   // 0..39
    uint16_t wave_y_phase = 0;   // 0..129
    int32_t scroll_target = 200; // first working-picture row under the text
    int32_t scroll_source = 0;   // first text row shown
    int32_t scroll_rows = 0;
    int32_t scroll_steps = 0;
    int32_t animation_ticks = 0;
    int32_t spot_x = 0;
    int32_t spot_y = 0;
    // The tick divided by 3 (waves), 5 (scroll) and 2 (ripples).
    uint8_t wave_ticks = 0;
    uint8_t scroll_ticks = 0;
    uint8_t ripple_ticks = 0;
};
extern ClosingState closing_state;

// Its part of a checkpoint: the time-driven state.
extern const SceneState closing_scene_state;

// --- set-up ------------------------------------------------------------------

// The time-driven state as at process start: counters 0, ripple 2 at phase
// 13 and cycle 40, ripple 3 at phase 13 and cycle 80.
void reset_closing_animation();
// Six draws: ripple 1 x, y; ripple 2 x, y; ripple 3 y, x.
void place_ripples();
// Everything after the pictures are loaded: the backup of the picture, the
// tables, cleared amplitudes and the scroll start. picture: 65536 bytes;
// palette: its 768 bytes of 6-bit components; scroll: height rows of 256.
void prepare_closing_scene(uint8_t* picture, const uint8_t* palette, const uint8_t* scroll, int32_t height);
void build_distance_table();
void build_wave_tables();
void build_ripple_profile();
void build_shade_table(const uint8_t* palette);
// Drops both pictures (tests; the show keeps them to the end).
void release_closing_scroller();

// --- time --------------------------------------------------------------------

// One step of a ripple's life (every 2nd tick): phase, restart, amplitudes.
void advance_ripple(Ripple* ripple);
// One scroll step (every 5th tick); sets stop_requested when the text has
// passed.
void advance_scroll();
// The spotlight for the current animation_ticks.
void place_spotlight();

// --- drawing -----------------------------------------------------------------

void fill_wave_field();
// One rectangle of a ripple's stamp: source start row x 256 + column of
// distance_table, target start of displacement_field, size height x 256 +
// width.
void add_ripple_piece(int32_t source_start, int32_t target_start, int32_t size, const Ripple& ripple);
// Calls piece() for each rectangle of a stamp that lies inside the field.
using RipplePieceFn = void (*)(int32_t source_start, int32_t target_start, int32_t size, void* context);
void split_ripple_stamp(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h,
                        RipplePieceFn piece, void* context);
// Adds a ripple's stamp: split_ripple_stamp feeding add_ripple_piece.
void stamp_ripple(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h, const Ripple& ripple);
// Columns 0..31 and 287..319 of every row to 0.
void clear_side_bars(uint8_t* frame);
// Columns 32..287 of every row: displaced sample, lit by the spotlight at
// the given offsets (128 - spot_x, 100 - spot_y).
void render_closing_frame(uint8_t* frame, int16_t x_offset, int16_t y_offset);

// The two per-cell loops above come in a plain form, the reference, and a
// vector form (AVX-512 with VBMI) that gives the same bytes; the routines
// above take the vector one when the processor has it. The ripple piece
// must already lie inside both tables (add_ripple_piece checks that).
bool closing_vector_available();
void add_ripple_piece_plain(int32_t source_start, int32_t target_start, int32_t size, const int8_t* height);
void add_ripple_piece_vector(int32_t source_start, int32_t target_start, int32_t size, const int8_t* height);
void render_closing_frame_plain(uint8_t* frame, int16_t x_offset, int16_t y_offset);
void render_closing_frame_vector(uint8_t* frame, int16_t x_offset, int16_t y_offset);
