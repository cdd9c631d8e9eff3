// The window scene: drops run down a wave-warped scenery that drifts to and
// fro behind a window picture; each drop leaves a trail in a displacement
// map that shifts the view sideways and fades. Ends on cue 5.
#include "scenes/window_scene.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/checkpoint.h"
#include "core/cue_wait.h"
#include "core/failure.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/tick_count.h"
#include "scenes/scene_pictures.h"

WindowState window_state;

namespace {

// The scenery copy reads up to 12 bytes before the texture (row 0 at a
// negative offset) and up to 12 after it (row 199 at offset 332).
constexpr int32_t scenery_guard = 16;
// The displacement pass reads up to 30 bytes past the end of the frame.
constexpr int32_t frame_guard = 32;
// A drop at 63360 raises the cell at 63360 + 640, one past the map.
constexpr int32_t map_guard = 16;
// The warp writes window_frame from offset 10 up to row 180; the bytes
// before and after keep what the last overlay made them.
constexpr int32_t warp_first = 10;
constexpr int32_t warp_end = 57600;

constexpr int32_t row_bytes = 320;
constexpr uint32_t step_interval_ms = 10;  // a step needs more than this
constexpr uint8_t end_cue = 5;

// Allocation blocks: the exported pointers point past their front guards.
uint8_t* scenery_block = nullptr;

bool load_scenery()
{
    // Too small a picture would make the scenery copy read past it.
    Picture* scenery = load_scene_picture(window_scenery_asset);
    if (!scenery)
        return false;
    std::memcpy(window_state.scenery_texture, scenery->pixels, scenery_texture_size);
    std::memcpy(palette_a, scenery->palette, 768);
    release_scene_picture(&scenery);
    return true;
}

bool load_window()
{
    // The overlay reads 64000 of its pixels.
    window_state.window_picture = load_scene_picture(window_frame_asset);
    return window_state.window_picture != nullptr;
}

// Raises one cell of the map, capping it at drop_trail_cap.
inline void raise_cell(int8_t* cell, int32_t raise)
{
    int32_t value = *cell + raise;
    *cell = static_cast<int8_t>(value > drop_trail_cap ? drop_trail_cap : value);
}

}  // namespace

bool allocate_window_buffers()
{
    scenery_block = static_cast<uint8_t*>(std::calloc(scenery_texture_size + 2 * scenery_guard, 1));
    WindowState& s = window_state;
    s.scenery_view = static_cast<uint8_t*>(std::calloc(window_frame_size, 1));
    s.window_frame = static_cast<uint8_t*>(std::calloc(window_frame_size + frame_guard, 1));
    s.displacement_map = static_cast<int8_t*>(std::calloc(window_frame_size + map_guard, 1));
    // Zero-filled: rows 195..199 are never built (and never read).
    s.warp_table = static_cast<uint16_t*>(std::calloc(window_frame_size, sizeof(uint16_t)));
    s.drops = static_cast<Drop*>(std::calloc(window_drop_count, sizeof(Drop)));
    s.scenery_texture = scenery_block ? scenery_block + scenery_guard : nullptr;
    if (!scenery_block || !s.scenery_view || !s.window_frame || !s.displacement_map || !s.warp_table || !s.drops) {
        set_load_failure("the window scene's buffers could not be allocated");
        return false;
    }
    return true;
}

void free_window_scene()
{
    std::free(scenery_block);
    WindowState& s = window_state;
    std::free(s.scenery_view);
    std::free(s.window_frame);
    std::free(s.displacement_map);
    std::free(s.warp_table);
    std::free(s.drops);
    scenery_block = nullptr;
    s.scenery_texture = nullptr;
    s.scenery_view = nullptr;
    s.window_frame = nullptr;
    s.displacement_map = nullptr;
    s.warp_table = nullptr;
    s.drops = nullptr;
    release_scene_picture(&s.window_picture);
}

void seed_drops()
{
    for (int32_t i = 0; i < window_drop_count; ++i) {
        uint32_t row = next_random() % 180 + 8;
        uint32_t column = next_random() % 320;
        Drop& drop = window_state.drops[i];
        drop.position = static_cast<uint16_t>(row * row_bytes + column);
        drop.fall = static_cast<int32_t>(next_random() % 6 + 1) * row_bytes;
    }
}

bool load_window_scene()
{
    std::memset(color_table, 0, sizeof color_table);
    if (!allocate_window_buffers())
        return false;
    if (!load_scenery())
        return false;
    if (!load_window())
        return false;
    for (int32_t y = 0; y < 200; ++y)
        row_offsets[y] = row_bytes * y;
    seed_drops();
    return true;
}

// Rows 5..194 are the wave warp proper. Rows 0..4 are read by the warp pass
// too (offsets 10..1599); they get the same formula, which continues the
// warp smoothly to the top and, like every entry, lands in 0..63999.
void build_warp_table(uint16_t* table, int32_t amplitude)
{
    for (int32_t y = 0; y < 195; ++y) {
        int32_t c = y + 15;
        double s1 = std::sin(0.031415000000000005 * c);
        double s2 = std::sin(0.015707500000000003 * c);
        for (int32_t x = 0; x < 320; ++x) {
            // Each product truncates toward zero.
            int32_t dy = static_cast<int32_t>(std::sin(0.009817187500000001 * x) * amplitude * s1);
            int32_t dx = static_cast<int32_t>(std::sin(0.019634375000000003 * x) * s2 * amplitude);
            // A truncating remainder: source rows 200..209 wrap to 0..9.
            int32_t source_row = (c - dy) % 200;
            int32_t offset = source_row * row_bytes + x - dx;
            // Low 16 bits, then into the frame; with amplitude 30 neither
            // changes the value.
            table[y * row_bytes + x] = static_cast<uint16_t>(static_cast<uint16_t>(offset) % 64000);
        }
    }
}

namespace {

// The cells the relax pass reads: rows 0 to 169 as neighbours above, rows
// 2 to 170 below.
constexpr int32_t relax_read_end = 54400 + 320;

bool relax_reads_a_negative(const int8_t* map)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(map);
    uint64_t high = 0;
    int32_t i = 0;
    for (; i + 8 <= relax_read_end; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, bytes + i, 8);
        high |= eight;
    }
    for (; i < relax_read_end; ++i)
        high |= bytes[i];
    return (high & 0x8080808080808080u) != 0;
}

// The pass as it is defined, one cell after the other.
void relax_one_by_one(int8_t* map)
{
    int32_t left = map[319];
    for (int32_t k = 320; k < 54400; ++k) {
        left = (int32_t{map[k - 320]} + map[k + 320] + map[k + 1] + left) / 6;
        map[k] = static_cast<int8_t>(left);
    }
}

}  // namespace

// In place and in increasing order: the cells above and to the left are
// already relaxed when a cell is computed (intended). Each cell is a signed
// byte and becomes (up + down + left + right) / 6, the division truncating
// towards zero (two thirds of the mean).
//
// The new left neighbour makes one long chain of divisions. Where no cell
// is negative (always in the show, whose cells stay 0..30), four cells are
// taken at once instead: with a_j = up + down + right of cell k + j (none
// of them waits for the chain) and m the cell before k, nested divisions of
// numbers that are never negative merge, ((a + y / 6) / 6 == (6a + y) / 36),
// so cell k + j is (a_0 + 6 a_1 + ... + 6^j a_j + m) / 6^(j+1), and only the
// last of the four feeds the next four. A truncating division does not
// merge across the sign, so a map with a negative cell is relaxed one cell
// after the other.
void relax_displacement_map(int8_t* map)
{
    if (relax_reads_a_negative(map)) {
        relax_one_by_one(map);
        return;
    }
    const uint8_t* cells = reinterpret_cast<const uint8_t*>(map);
    auto outer = [cells](int32_t k) {
        return static_cast<uint32_t>(cells[k - 320]) + cells[k + 320] + cells[k + 1];
    };
    uint32_t left = cells[319];
    static_assert((54400 - 320) % 4 == 0);
    for (int32_t k = 320; k < 54400; k += 4) {
        uint32_t p0 = outer(k);
        uint32_t p1 = p0 + 6 * outer(k + 1);
        uint32_t p2 = p1 + 36 * outer(k + 2);
        uint32_t p3 = p2 + 216 * outer(k + 3);
        map[k] = static_cast<int8_t>((p0 + left) / 6);
        map[k + 1] = static_cast<int8_t>((p1 + left) / 36);
        map[k + 2] = static_cast<int8_t>((p2 + left) / 216);
        left = (p3 + left) / 1296;
        map[k + 3] = static_cast<int8_t>(left);
    }
}

void raise_drop_trail(int8_t* map, uint16_t position)
{
    // Positions are 641..63360 here, so every cell lies in 0..64000; 64000
    // is the guard cell past the map, which nothing reads.
    assert(position >= 641 && position <= 63360);
    int8_t* p = map + position;
    raise_cell(p, 3);
    raise_cell(p - 1, 2);
    raise_cell(p + 1, 2);
    raise_cell(p - 320, 2);
    raise_cell(p + 320, 2);
    raise_cell(p - 2, 1);
    raise_cell(p + 2, 1);
    raise_cell(p - 640, 1);
    raise_cell(p + 640, 1);
    raise_cell(p - 319, 1);
    raise_cell(p + 319, 1);
    raise_cell(p - 321, 1);
    raise_cell(p + 321, 1);
}

void move_drop(Drop* drop)
{
    // 16-bit arithmetic: the low 16 bits of fall, the sideways step -1..1.
    int32_t sideways = static_cast<int32_t>(next_random() % 3) - 1;
    uint16_t position = static_cast<uint16_t>(drop->position + sideways + drop->fall);
    // Past the bottom: back to rows 8..110 (the draw is at most 32767).
    if (position > 63360)
        position = static_cast<uint16_t>((next_random() % 64000 + 2560) % 63360);
    // Keeps the trail's two rows above the drop inside the map.
    if (position < 641)
        position = static_cast<uint16_t>(position + 640);
    drop->position = position;
}

// Row r of the view from row r of the texture, starting at scenery_offset.
// At -12 and 332 the edge columns come from the texture row above or below
// (intended); row 0 and row 199 then reach into the zero guards.
void copy_scenery_view()
{
    const WindowState& s = window_state;
    assert(s.scenery_offset >= -scenery_guard && s.scenery_offset <= 640 - 320 + scenery_guard);
    for (int32_t r = 0; r < 200; ++r) {
        const uint8_t* source = s.scenery_texture + r * 640 + s.scenery_offset;
        std::memcpy(s.scenery_view + r * row_bytes, source, row_bytes);
    }
}

// Offsets 10..57599 only: the first 10 bytes and rows 180..199 of the frame
// keep what the previous step's overlay left there (intended).
// The buffers are read through locals: a byte stored through a global
// pointer could be that pointer, as far as the compiler knows, and every
// pixel would read the pointers again.
void warp_scenery()
{
    uint8_t* frame = window_state.window_frame;
    const uint8_t* view = window_state.scenery_view;
    const uint16_t* table = window_state.warp_table;
    for (int32_t k = warp_first; k < warp_end; ++k)
        frame[k] = view[table[k]];
}

// Where a trail lies the view comes from up to 30 pixels further right;
// the last pixels of the frame reach into its zero guard.
void displace_view()
{
    uint8_t* view = window_state.scenery_view;
    const uint8_t* frame = window_state.window_frame;
    const int8_t* map = window_state.displacement_map;
    for (int32_t j = 0; j < window_frame_size; ++j) {
        assert(map[j] >= 0 && map[j] <= drop_trail_cap);
        view[j] = frame[j + map[j]];
    }
}

void overlay_window()
{
    const uint8_t* window = window_state.window_picture->pixels;
    uint8_t* frame = window_state.window_frame;
    const uint8_t* view = window_state.scenery_view;
    // Both bytes are read whatever the window's is: a select of two loads,
    // which vectorises, where a load only under a condition would not.
    for (int32_t j = 0; j < window_frame_size; ++j) {
        uint8_t w = window[j];
        uint8_t v = view[j];
        frame[j] = w != 255 ? w : v;
    }
}

void window_scene_step()
{
    WindowState& s = window_state;
    relax_displacement_map(s.displacement_map);
    for (int32_t i = 0; i < s.active_drops; ++i) {
        raise_drop_trail(s.displacement_map, s.drops[i].position);
        move_drop(&s.drops[i]);
    }
    copy_scenery_view();
    warp_scenery();
    displace_view();
    overlay_window();
    // 50, 52, ..., 798, then 760 again: drops 798 and 799 never fall.
    s.active_drops = static_cast<uint16_t>(s.active_drops + 2);
    if (s.active_drops > 799)
        s.active_drops = 760;
    // The value that crossed the bound (332 or -12) is used once (intended).
    s.scenery_offset += s.scenery_step;
    if (s.scenery_offset > 330 || s.scenery_offset < -10)
        s.scenery_step = -s.scenery_step;
}

namespace {

bool drops_fit(const WindowState& s)
{
    for (int32_t i = 0; i < window_drop_count; ++i) {
        const Drop& drop = s.drops[i];
        if (drop.position < 641 || drop.position > 63360 || drop.fall < row_bytes || drop.fall > 6 * row_bytes)
            return false;
    }
    return true;
}

// The swing and the count as the steps leave them.
bool scalars_fit(const WindowState& s)
{
    return s.active_drops >= 50 && s.active_drops <= 798 && s.active_drops % 2 == 0 && s.scenery_offset >= -12 &&
           s.scenery_offset <= 332 && (s.scenery_step == 2 || s.scenery_step == -2);
}

// The scene's part of a checkpoint: the count, the swing, the last step's
// tick, the drops, their trails and the frame's bytes the warp leaves (the
// next step's displacement reads them; the rest it writes first). The
// pictures, the scenery and the warp table are loaded and built again;
// scenery_view is copied whole from the scenery at every step.
void save_window(StateWriter& writer)
{
    const WindowState& s = window_state;
    state_put_value(writer, s.active_drops);
    state_put_value(writer, s.scenery_offset);
    state_put_value(writer, s.scenery_step);
    state_put_value(writer, s.last);
    state_put_buffer(writer, s.drops, sizeof(Drop) * window_drop_count);
    state_put_buffer(writer, s.displacement_map, window_frame_size);
    state_put_buffer(writer, s.window_frame, warp_first);
    state_put_buffer(writer, s.window_frame + warp_end, window_frame_size - warp_end);
}

bool restore_window(StateReader& reader)
{
    WindowState& s = window_state;
    state_get_value(reader, s.active_drops);
    state_get_value(reader, s.scenery_offset);
    state_get_value(reader, s.scenery_step);
    state_get_value(reader, s.last);
    if (reader.failed || !scalars_fit(s) || !s.drops || !s.displacement_map || !s.window_frame)
        return false;
    return state_get_buffer(reader, s.drops, sizeof(Drop) * window_drop_count) && drops_fit(s) &&
           state_get_buffer(reader, s.displacement_map, window_frame_size) &&
           state_get_buffer(reader, s.window_frame, warp_first) &&
           state_get_buffer(reader, s.window_frame + warp_end, window_frame_size - warp_end);
}

// What the scene sets before it loads.
void start_window_scene(WindowState& s)
{
    s.last = tick_count();
    demo_clock = 0;
    s.scenery_offset = 80;
    s.scenery_step = 2;
    s.active_drops = 50;
    music_sync.store(0);
}

}  // namespace

const SceneState window_scene_state = {save_window, restore_window};

bool run_window_scene()
{
    WindowState& s = window_state;
    // A seek into the scene has all of this in its checkpoint.
    if (!resume_armed())
        start_window_scene(s);
    if (!load_window_scene()) {
        // What was obtained is released too: nothing outlives the scene.
        free_window_scene();
        return false;
    }
    build_warp_table(s.warp_table, 30);
    if (!resume_scene())
        set_palette(palette_a);

    bool cued = false;
    note_scene_waits_for(end_cue, 0);
    if (!stop_requested) {
        do {
            scene_pass_point();
            if (tick_count() - s.last > step_interval_ms) {
                window_scene_step();
                s.last = tick_count();
                present_frame(s.window_frame, true_color_frame);
            }
            cued = music_sync.load() == end_cue;
        } while (!cued && !stop_requested);
    }

    free_window_scene();
    if (cued && !stop_requested)
        note_scene_end("cue %d", end_cue);
    return !stop_requested;
}
