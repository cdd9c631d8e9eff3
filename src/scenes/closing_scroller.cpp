// The closing scroller: a 256x200 window of the closing picture between
// black bars, displaced by small waves and three expanding ripples, lit by
// a spotlight on a Lissajous path, with the end text scrolling up over it.
// The timer tick moves the state; a frame shows whatever state it reached.
#include "scenes/closing_scroller.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <string>

#include "core/checkpoint.h"
#include "core/data_folder.h"
#include "core/failure.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/timer.h"
#include "data/pcx.h"

ClosingState closing_state;

namespace {

constexpr uint8_t ripple_last_cycle = 121;
constexpr uint8_t ripple_fed_cycles = 64;
constexpr uint8_t ripple_pause_cycle = 103;

// 2 pi / 4096: the spotlight's angles are 4096ths of a turn.
constexpr double spot_angle_unit = 0.0015339807878857422;

void release_pcx(PcxPicture*& picture)
{
    delete_pcx_picture(picture);
    picture = nullptr;
}

const char* archive_path()
{
    static std::string path;
    path = data_file_path(archive_file_name);
    return path.c_str();
}

// The closing picture is addressed as 256 rows of 256, and the text as rows
// of 256: anything narrower would be read past its end.
bool check_pictures()
{
    const ClosingState& s = closing_state;
    const PcxPicture* picture = s.closing_picture;
    if (picture->width != closing_picture_width || picture->pixel_count < closing_picture_bytes) {
        set_load_failure("%s: \"%s\": the closing picture must be 256 pixels wide and at least 256 rows high, it "
                         "is %ux%u",
                         archive_path(), closing_picture_asset.name, picture->width, picture->height);
        return false;
    }
    if (s.scroll_picture->width != closing_picture_width || s.scroll_picture->height == 0) {
        set_load_failure("%s: \"%s\": the scroll text must be 256 pixels wide, it is %ux%u", archive_path(),
                         scroll_picture_asset.name, s.scroll_picture->width, s.scroll_picture->height);
        return false;
    }
    return true;
}

// Moves every amplitude out by one distance unit; entry 0 gets `feed`.
// Fading lowers each non-zero value by 1 as it moves.
void shift_amplitudes(int32_t* amplitudes, int32_t feed, bool fading)
{
    for (int32_t i = 128; i >= 1; --i) {
        int32_t value = amplitudes[i - 1];
        amplitudes[i] = fading && value != 0 ? value - 1 : value;
    }
    amplitudes[0] = feed;
}

struct PieceContext {
    const Ripple* ripple;
};

void add_piece_of_ripple(int32_t source_start, int32_t target_start, int32_t size, void* context)
{
    add_ripple_piece(source_start, target_start, size, *static_cast<PieceContext*>(context)->ripple);
}

}  // namespace

void reset_closing_animation()
{
    ClosingState& s = closing_state;
    s.wave_ticks = s.scroll_ticks = s.ripple_ticks = 0;
    s.wave_x_phase = s.wave_y_phase = 0;
    s.scroll_target = 200;
    s.scroll_source = 0;
    s.scroll_rows = 0;
    s.scroll_steps = 0;
    s.animation_ticks = 0;
    s.spot_x = s.spot_y = 0;
    // Staggered lives: ripple 2 starts 40 steps in, ripple 3 80.
    const uint8_t start_phase[ripple_count] = {0, 13, 13};
    const uint8_t start_cycle[ripple_count] = {0, 40, 80};
    for (int32_t i = 0; i < ripple_count; ++i) {
        s.ripples[i].phase = start_phase[i];
        s.ripples[i].cycle = start_cycle[i];
    }
}

void place_ripples()
{
    ClosingState& s = closing_state;
    // Columns 0..254 here (a restart draws 0..255); ripple 3 draws y first.
    s.ripples[0].x = static_cast<uint8_t>(next_random() % 255);
    s.ripples[0].y = static_cast<uint8_t>(next_random() % 200);
    s.ripples[1].x = static_cast<uint8_t>(next_random() % 255);
    s.ripples[1].y = static_cast<uint8_t>(next_random() % 200);
    s.ripples[2].y = static_cast<uint8_t>(next_random() % 200);
    s.ripples[2].x = static_cast<uint8_t>(next_random() % 255);
}

void prepare_closing_scene(uint8_t* picture, const uint8_t* palette, const uint8_t* scroll, int32_t height)
{
    ClosingState& s = closing_state;
    s.closing_work = picture;
    s.scroll_pixels = scroll;
    s.scroll_height = height;
    std::memcpy(s.closing_backup, picture, closing_picture_bytes);
    build_distance_table();
    build_wave_tables();
    build_ripple_profile();
    for (Ripple& ripple : s.ripples)
        std::memset(ripple.amplitudes, 0, sizeof ripple.amplitudes);
    build_shade_table(palette);
    s.scroll_target = 200;
    s.scroll_source = 0;
}

bool setup_closing_scroller()
{
    ClosingState& s = closing_state;
    // Nothing has advanced the animation yet in a show; this only matters
    // when one process plays the scene more than once (tests).
    reset_closing_animation();
    release_closing_scroller();
    place_ripples();
    s.closing_picture = load_pcx(closing_picture_asset.name, asset_limit(closing_picture_asset));
    if (!s.closing_picture)
        return false;
    s.scroll_picture = load_pcx(scroll_picture_asset.name, asset_limit(scroll_picture_asset));
    if (!s.scroll_picture)
        return false;
    if (!check_pictures())
        return false;
    set_palette_from_pcx(s.closing_picture);
    prepare_closing_scene(s.closing_picture->pixels, s.closing_picture->palette, s.scroll_picture->pixels,
                          s.scroll_picture->height);
    return true;
}

void release_closing_scroller()
{
    ClosingState& s = closing_state;
    release_pcx(s.closing_picture);
    release_pcx(s.scroll_picture);
    s.closing_work = nullptr;
    s.scroll_pixels = nullptr;
    s.scroll_height = 0;
}

// --- time --------------------------------------------------------------------

void advance_ripple(Ripple* ripple)
{
    ripple->phase = ripple->phase == 0 ? 15 : static_cast<uint8_t>(ripple->phase - 1);
    if (ripple->cycle == ripple_last_cycle) {
        ripple->cycle = 0;
        std::memset(ripple->amplitudes, 0, sizeof ripple->amplitudes);
        ripple->phase = 15;
        ripple->x = static_cast<uint8_t>(next_random() % 256);
        ripple->y = static_cast<uint8_t>(next_random() % 200);
    } else {
        ripple->cycle = static_cast<uint8_t>(ripple->cycle + 1);
    }
    int32_t c = ripple->cycle;
    if (c < ripple_fed_cycles)
        shift_amplitudes(ripple->amplitudes, (64 - c) / 4, false);  // 16 at c = 0, down to 0
    else if (c < ripple_pause_cycle)
        shift_amplitudes(ripple->amplitudes, 0, false);
    else if (c > ripple_pause_cycle)
        shift_amplitudes(ripple->amplitudes, 0, true);
    // At the pause cycle the ring stands still for one step.
}

// The band of text grows up from the bottom for 200 steps, then moves up;
// from step H on it shrinks from the bottom until it is empty.
void advance_scroll()
{
    ClosingState& s = closing_state;
    if (s.scroll_target > 0) {
        s.scroll_target -= 1;
        s.scroll_rows += 1;
    } else {
        s.scroll_source += 1;
    }
    s.scroll_steps += 1;
    if (s.scroll_steps >= s.scroll_height) {
        s.scroll_rows -= 1;
        if (s.scroll_rows == 0) {
            stop_requested = 1;
            note_scene_end("text passed");
        }
    }
}

void place_spotlight()
{
    ClosingState& s = closing_state;
    // 10n and 12n are 32-bit products taken as unsigned.
    uint32_t n = static_cast<uint32_t>(s.animation_ticks);
    double angle_x = static_cast<double>(10u * n) * spot_angle_unit;
    double angle_y = static_cast<double>(12u * n) * spot_angle_unit;
    s.spot_x = static_cast<int32_t>(80.0 * std::sin(angle_x) + 128.0);  // truncates
    s.spot_y = static_cast<int32_t>(60.0 * std::sin(angle_y) + 100.0);
}

void advance_closing_animation()
{
    ClosingState& s = closing_state;
    if (++s.wave_ticks == 3) {
        s.wave_ticks = 0;
        s.wave_x_phase = static_cast<uint16_t>((s.wave_x_phase + 1) % 40);
        s.wave_y_phase = static_cast<uint16_t>((s.wave_y_phase + 1) % 130);
    }
    if (++s.scroll_ticks == 5) {
        s.scroll_ticks = 0;
        advance_scroll();
    }
    if (++s.ripple_ticks == 2) {
        s.ripple_ticks = 0;
        for (Ripple& ripple : s.ripples)
            advance_ripple(&ripple);
    }
    s.animation_ticks += 1;
    place_spotlight();
}

// --- drawing -----------------------------------------------------------------

void fill_wave_field()
{
    ClosingState& s = closing_state;
    // Indices stay inside the 400 entries: 39 + 199 for the phase lookup,
    // 10 + (-10..10) + 255 for the wave itself.
    for (int32_t y = 0; y < field_height; ++y) {
        int32_t x_base = 10 + s.wave_x_table[s.wave_x_phase + y];
        int32_t y_base = 10 + s.wave_y_table[s.wave_y_phase + y];
        uint16_t* row = s.displacement_field + y * field_width;
        for (int32_t x = 0; x < field_width; ++x) {
            uint8_t low = static_cast<uint8_t>(s.wave_x_table[x_base + x]);
            uint8_t high = static_cast<uint8_t>(s.wave_y_table[y_base + x]);
            row[x] = static_cast<uint16_t>(high << 8 | low);
        }
    }
}

void add_ripple_piece(int32_t source_start, int32_t target_start, int32_t size, const Ripple& ripple)
{
    int32_t w = size & 255;
    int32_t h = size >> 8;
    // The splitting keeps every piece inside both tables; a piece that is
    // not is dropped rather than read or written out of bounds.
    int32_t last = (h - 1) * field_width + w - 1;
    bool inside = w > 0 && h > 0 && source_start >= 0 && target_start >= 0 &&
                  source_start % field_width + w <= field_width && target_start % field_width + w <= field_width &&
                  source_start + last < field_height * field_width && target_start + last < field_height * field_width;
    assert(inside || w == 0 || h == 0);
    if (!inside)
        return;
    // The ring's height at each distance, p - 6 (0 where the amplitude is
    // 0, so that such cells add 0), once per piece rather than per cell.
    // Distances are 0..120; the rest of the 128 entries stay 0.
    int8_t height[128] = {};
    const uint8_t* profile = closing_state.ripple_profile;
    for (int32_t dist = 0; dist <= 120; ++dist) {
        int32_t k = ripple.amplitudes[dist];
        height[dist] = static_cast<int8_t>(k == 0 ? 0 : profile[((dist & 15) + ripple.phase) * 64 + k] - 6);
    }
    if (closing_vector_available())
        add_ripple_piece_vector(source_start, target_start, size, height);
    else
        add_ripple_piece_plain(source_start, target_start, size, height);
}

void add_ripple_piece_plain(int32_t source_start, int32_t target_start, int32_t size, const int8_t* height)
{
    ClosingState& s = closing_state;
    int32_t w = size & 255;
    int32_t h = size >> 8;
    for (int32_t i = 0; i < h; ++i) {
        const DistanceEntry* source = s.distance_table + source_start + i * field_width;
        uint16_t* target = s.displacement_field + target_start + i * field_width;
        for (int32_t j = 0; j < w; ++j) {
            int32_t p = height[source[j].distance];
            // Both products are -60..60; as one word, a borrow out of the
            // low byte runs into the high byte (intended).
            uint16_t word = static_cast<uint16_t>(static_cast<uint8_t>(source[j].dir_y * p) << 8 |
                                                  static_cast<uint8_t>(source[j].dir_x * p));
            target[j] = static_cast<uint16_t>(target[j] + word);
        }
    }
}

// Continuation pieces are laid at the same edge as the first piece, not
// wrapped to the opposite one: far parts of the ring come back near the edge
// and the opposite edge receives nothing (intended).
void split_ripple_stamp(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h,
                        RipplePieceFn piece, void* context)
{
    if (tx > 255)
        return;
    for (;;) {
        if (ty > 199 || tx + w < 0 || ty + h < 0 || w == 0 || h == 0)
            return;
        if (tx < 0) {
            split_ripple_stamp(sx - tx, sy, 0, ty, w + tx, h, piece, context);
            sx = tx + 256;
            w = -tx;
            tx = 0;
        } else if (ty < 0) {
            split_ripple_stamp(sx, sy - ty, tx, 0, w, h + ty, piece, context);
            sy = ty + 200;
            h = -ty;
            ty = 0;
        } else if (tx + w > 255) {
            split_ripple_stamp(sx, sy, tx, ty, 255 - tx, h, piece, context);
            sx = 0;
            w = tx;
            tx = 255 - tx;
        } else if (ty + h > 199) {
            split_ripple_stamp(sx, sy, tx, ty, w, 199 - ty, piece, context);
            sy = 0;
            h = ty;
            ty = 199 - ty;
        } else {
            piece(sy * field_width + sx, ty * field_width + tx, h * 256 + w, context);
            return;
        }
        if (tx > 255)
            return;
    }
}

void stamp_ripple(int32_t sx, int32_t sy, int32_t tx, int32_t ty, int32_t w, int32_t h, const Ripple& ripple)
{
    PieceContext context{&ripple};
    split_ripple_stamp(sx, sy, tx, ty, w, h, add_piece_of_ripple, &context);
}

void clear_side_bars(uint8_t* frame)
{
    for (int32_t y = 0; y < 200; ++y) {
        std::memset(frame + y * 320, 0, 32);
        std::memset(frame + y * 320 + 287, 0, 33);
    }
}

void render_closing_frame(uint8_t* frame, int16_t x_offset, int16_t y_offset)
{
    if (closing_vector_available())
        render_closing_frame_vector(frame, x_offset, y_offset);
    else
        render_closing_frame_plain(frame, x_offset, y_offset);
}

void render_closing_frame_plain(uint8_t* frame, int16_t x_offset, int16_t y_offset)
{
    const ClosingState& scene = closing_state;
    for (int32_t y = 0; y < field_height; ++y) {
        const uint16_t* field_row = scene.displacement_field + y * field_width;
        uint8_t* out = frame + y * 320 + 32;
        for (int32_t x = 0; x < field_width; ++x) {
            uint16_t d = field_row[x];
            int32_t dx = static_cast<int8_t>(d & 0xFF);
            int32_t dy = static_cast<int8_t>(d >> 8);
            // A negative x part, taken as a byte, also moves the sample one
            // row up (intended); the sum wraps within the 65536-byte picture.
            uint32_t shift = static_cast<uint32_t>((dy >> 4) * 256 + ((dx >> 4) & 255));
            uint32_t s = (static_cast<uint32_t>(y * 256 + x) - shift) & 0xFFFF;
            uint8_t colour = scene.closing_work[s];
            // 16-bit light position; outside the table it is as far as 120.
            int16_t xi = static_cast<int16_t>(dx + x + x_offset);
            int16_t yi = static_cast<int16_t>(dy + y + y_offset);
            uint8_t distance = scene.distance_table[0].distance;  // entry (0, 0): 120
            if (xi >= 0 && xi <= 255 && yi >= 0 && yi <= 199)
                distance = scene.distance_table[yi * field_width + xi].distance;
            out[x] = scene.shade_table[(32 - (distance >> 2)) * 256 + colour];
        }
    }
}

void step_closing_scroller(uint8_t* frame)
{
    ClosingState& s = closing_state;
    if (!s.closing_work)
        return;  // not set up: nothing to draw from
    fill_wave_field();
    // The centre (128, 100) of distance_table falls on the ripple's centre.
    for (const Ripple& ripple : s.ripples)
        stamp_ripple(0, 0, ripple.x - 128, ripple.y - 100, 256, 200, ripple);
    std::memcpy(s.closing_work, s.closing_backup, closing_picture_bytes);
    // Non-zero text pixels replace the picture's.
    const uint8_t* __restrict text = s.scroll_pixels + s.scroll_source * closing_picture_width;
    uint8_t* __restrict under = s.closing_work + s.scroll_target * closing_picture_width;
    int32_t count = s.scroll_rows * closing_picture_width;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t t = text[i];
        uint8_t u = under[i];
        under[i] = t != 0 ? t : u;  // a select: vectorises, no branch per pixel
    }
    clear_side_bars(frame);
    render_closing_frame(frame, static_cast<int16_t>(128 - s.spot_x), static_cast<int16_t>(100 - s.spot_y));
}

namespace {

// The scene's part of a checkpoint: the time-driven state, which the timer
// tick moves between frames. The pictures and tables are loaded and built
// again (the ripples' places drawn at set-up are overwritten here, and the
// generator is the shared state's); the working picture and the
// displacement field are made whole by every frame before they are read.
void save_closing(StateWriter& writer)
{
    const ClosingState& s = closing_state;
    state_put_value(writer, s.ripples);
    state_put_value(writer, s.wave_x_phase);
    state_put_value(writer, s.wave_y_phase);
    state_put_value(writer, s.scroll_target);
    state_put_value(writer, s.scroll_source);
    state_put_value(writer, s.scroll_rows);
    state_put_value(writer, s.scroll_steps);
    state_put_value(writer, s.animation_ticks);
    state_put_value(writer, s.spot_x);
    state_put_value(writer, s.spot_y);
    state_put_value(writer, s.wave_ticks);
    state_put_value(writer, s.scroll_ticks);
    state_put_value(writer, s.ripple_ticks);
}

bool ripple_fits(const Ripple& ripple)
{
    if (ripple.phase > 15 || ripple.cycle > ripple_last_cycle)
        return false;
    for (int32_t amplitude : ripple.amplitudes)
        if (amplitude < 0 || amplitude > 16)
            return false;
    return true;
}

// Read into a copy first: the frame drawn next indexes the text and the
// tables by these values, so nothing is taken unless all of it fits.
bool restore_closing(StateReader& reader)
{
    ClosingState& s = closing_state;
    Ripple ripples[ripple_count];
    uint16_t wave_x_phase = 0, wave_y_phase = 0;
    int32_t scroll_target = 0, scroll_source = 0, scroll_rows = 0, scroll_steps = 0;
    int32_t animation_ticks = 0, spot_x = 0, spot_y = 0;
    uint8_t wave_ticks = 0, scroll_ticks = 0, ripple_ticks = 0;
    state_get_value(reader, ripples);
    state_get_value(reader, wave_x_phase);
    state_get_value(reader, wave_y_phase);
    state_get_value(reader, scroll_target);
    state_get_value(reader, scroll_source);
    state_get_value(reader, scroll_rows);
    state_get_value(reader, scroll_steps);
    state_get_value(reader, animation_ticks);
    state_get_value(reader, spot_x);
    state_get_value(reader, spot_y);
    state_get_value(reader, wave_ticks);
    state_get_value(reader, scroll_ticks);
    state_get_value(reader, ripple_ticks);
    bool fits = !reader.failed && wave_x_phase < 40 && wave_y_phase < 130 && scroll_target >= 0 &&
                scroll_rows >= 0 && scroll_target + scroll_rows <= field_height && scroll_source >= 0 &&
                scroll_source + scroll_rows <= s.scroll_height && scroll_steps >= 0 && wave_ticks < 3 &&
                scroll_ticks < 5 && ripple_ticks < 2;
    for (const Ripple& ripple : ripples)
        fits = fits && ripple_fits(ripple);
    if (!fits)
        return false;
    std::memcpy(s.ripples, ripples, sizeof ripples);
    s.wave_x_phase = wave_x_phase;
    s.wave_y_phase = wave_y_phase;
    s.scroll_target = scroll_target;
    s.scroll_source = scroll_source;
    s.scroll_rows = scroll_rows;
    s.scroll_steps = scroll_steps;
    s.animation_ticks = animation_ticks;
    s.spot_x = spot_x;
    s.spot_y = spot_y;
    s.wave_ticks = wave_ticks;
    s.scroll_ticks = scroll_ticks;
    s.ripple_ticks = ripple_ticks;
    return true;
}

}  // namespace

const SceneState closing_scene_state = {save_closing, restore_closing};

bool run_closing_scroller()
{
    std::memset(color_table, 0, sizeof color_table);
    if (!setup_closing_scroller())
        return false;
    set_closing_animation_step(advance_closing_animation);
    if (!resume_scene())
        closing_animation_enabled = 1;
    // Tested first for a checkpoint that could not be applied; a fresh start
    // never finds it set (the show only gets here when the window scene ran
    // to its end).
    while (!stop_requested) {
        scene_pass_point();
        // Each frame is made from the scene's state alone: a fast-forward
        // far from its landing need not make it.
        if (!frame_may_go_undrawn())
            step_closing_scroller(work_frame);
        present_frame(work_frame, true_color_frame);
    }
    return true;
}

bool closing_text_passed()
{
    const ClosingState& s = closing_state;
    return s.scroll_height > 0 && s.scroll_steps >= s.scroll_height && s.scroll_rows == 0;
}
