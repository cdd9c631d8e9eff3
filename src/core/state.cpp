/*
 * Holds the globals that the shell, the scenes and the timer share, and moves them into and out of
 * a checkpoint. Saving writes them one after another and restoring reads them in the same order,
 * so a value added to one side must go at the same place in the other. The buffers are only
 * pointed to from here: a reset leaves them alone, and a restore replaces work_frame alone.
 */
#include "core/state.h"

#include <cstdlib>
#include <cstring>

#include "platform/state_stream.h"

int32_t screen_width = 640;
int32_t screen_height = 480;
uint8_t* palette_a = nullptr;
uint8_t* palette_b = nullptr;
uint8_t* palette_c = nullptr;
uint8_t* work_frame = nullptr;
size_t work_frame_bytes = 0;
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
    random_state = random_state * 214013u + 2531011u;
    // Unsigned arithmetic wraps at 2^32, as the sequence needs. From state 1 the first new state
    // is 2745024, and its bits 16..30 give 41.
    return (random_state >> 16) & 0x7FFFu;
}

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

namespace {

void put_palette(StateWriter& writer, const uint8_t* palette)
{
    state_put_buffer(writer, palette, 768);
}

bool get_palette(StateReader& reader, uint8_t* palette)
{
    // An empty record matches a palette that is not allocated here, and is still read so that the
    // stream moves on. A saved palette with no buffer to go into fails.
    size_t size = state_peek_buffer_size(reader);
    if (size == 0 && !palette)
        return state_get_buffer(reader, nullptr, 0);
    return palette && state_get_buffer(reader, palette, 768);
}

}  // namespace

void save_shared_state(StateWriter& writer)
{
    state_put_value(writer, screen_width);
    state_put_value(writer, screen_height);
    put_palette(writer, palette_a);
    put_palette(writer, palette_b);
    put_palette(writer, palette_c);
    state_put_buffer(writer, work_frame, work_frame_bytes);
    state_put_value(writer, row_offsets);
    state_put_value(writer, color_table);
    state_put_value(writer, stop_requested);
    state_put_value(writer, music_sync.load());
    state_put_value(writer, demo_clock);
    state_put_value(writer, closing_animation_enabled);
    state_put_value(writer, random_state);
}

bool restore_shared_state(StateReader& reader)
{
    int32_t width = 0, height = 0;
    state_get_value(reader, width);
    state_get_value(reader, height);
    // Compared before any global is written, so a checkpoint of another display size leaves the
    // state as it was.
    if (reader.failed || width != screen_width || height != screen_height)
        return false;
    if (!get_palette(reader, palette_a) || !get_palette(reader, palette_b) || !get_palette(reader, palette_c))
        return false;
    size_t bytes = state_peek_buffer_size(reader);
    if (reader.failed)
        return false;
    // A buffer of the right size is kept, so pointers to it stay valid; going from 307200 bytes to
    // 64000 frees it. Since free is used here, whoever allocates work_frame must use malloc.
    if (bytes != work_frame_bytes || !work_frame) {
        std::free(work_frame);
        work_frame = bytes > 0 ? static_cast<uint8_t*>(std::malloc(bytes)) : nullptr;
        work_frame_bytes = work_frame ? bytes : 0;
        if (bytes > 0 && !work_frame)
            return false;
    }
    // The atomic is filled through a plain byte, and stored only once the whole read has
    // succeeded.
    uint8_t sync = 0;
    state_get_buffer(reader, work_frame, work_frame_bytes);
    state_get_value(reader, row_offsets);
    state_get_value(reader, color_table);
    state_get_value(reader, stop_requested);
    state_get_value(reader, sync);
    state_get_value(reader, demo_clock);
    state_get_value(reader, closing_animation_enabled);
    state_get_value(reader, random_state);
    if (reader.failed)
        return false;
    music_sync.store(sync);
    return true;
}
