/*
 * Defines the variables the whole show shares, draws its pseudo-random numbers and puts the plain
 * values back between shows.
 */
#include "core/state.h"

#include <cstring>

int32_t screen_width = 640;
int32_t screen_height = 480;
uint8_t* palette_a = nullptr;
uint8_t* palette_b = nullptr;
uint8_t* palette_c = nullptr;
uint8_t* work_frame = nullptr;
uint32_t* true_color_frame = nullptr;
int32_t row_offsets[480] = {};
uint32_t color_table[256] = {};
uint8_t stop_requested = 0;
std::atomic<uint8_t> music_sync{0};
uint32_t demo_clock = 0;
uint8_t closing_animation_enabled = 0;
uint32_t random_state = 1;

uint32_t next_random()
{
    // Unsigned arithmetic wraps modulo 2^32. From state 1 the new state is 2745024, and the draw
    // is 41.
    random_state = random_state * 214013u + 2531011u;
    return (random_state >> 16) & 0x7FFFu;
}

// The palette and frame pointers are left as they are.
void reset_shared_state()
{
    screen_width = 640;
    screen_height = 480;
    std::memset(row_offsets, 0, sizeof row_offsets);
    std::memset(color_table, 0, sizeof color_table);
    stop_requested = 0;
    music_sync.store(0);
    demo_clock = 0;
    closing_animation_enabled = 0;
    random_state = 1;
}
