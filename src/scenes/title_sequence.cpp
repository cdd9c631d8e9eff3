// The title sequence. The logo emerges pixel by pixel as a threshold falls
// while palette entry 1 dims from white to black; then the music's cues 1
// to 4 fade the logo out, fade the "presents" picture in, fade a full-screen
// picture in from black, and end the scene.
#include "scenes/title_sequence.h"

#include <cstdlib>
#include <cstring>

#include "core/checkpoint.h"
#include "core/cue_wait.h"
#include "core/data_folder.h"
#include "core/display.h"
#include "core/failure.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/tick_count.h"
#include "data/gif.h"

TitleState title_state;

namespace {

constexpr int32_t frame_bytes = 640 * 480;
// Where the logo (and its thresholds) and the caption are laid.
constexpr int32_t logo_x = title_logo_asset.left;
constexpr int32_t logo_y = title_logo_asset.top;
constexpr int32_t presents_x = title_picture_asset.left;
constexpr int32_t presents_y = title_picture_asset.top;
static_assert(title_threshold_asset.left == logo_x && title_threshold_asset.top == logo_y);
// A fade pass polls the clock this many times, stepping when due.
constexpr int fade_polls = 64;
// 64 steps of one unit bring any 6-bit palette to its target.
constexpr int fade_steps = 64;

// Releases a buffer of ours and takes a new one of `bytes`, or none.
template <typename T>
bool replace_buffer(T*& buffer, size_t bytes)
{
    std::free(buffer);
    buffer = static_cast<T*>(std::malloc(bytes));
    return buffer != nullptr;
}

bool allocation_failed(const char* what)
{
    set_load_failure("title sequence: cannot allocate %s", what);
    return false;
}

// Places a picture at (x, y) of a 640x480 frame, clipped to the frame.
void place_picture(const Picture* picture, int32_t x, int32_t y, uint8_t* frame)
{
    blit_clipped(x, y, picture->width, picture->height, picture->pixels, 0, 0, 640, 480, frame);
}

bool allocate_frames()
{
    if (!replace_buffer(true_color_frame, static_cast<size_t>(frame_bytes) * 4))
        return allocation_failed("true_color_frame");
    work_frame_bytes = 0;
    if (!replace_buffer(work_frame, frame_bytes))
        return allocation_failed("work_frame");
    work_frame_bytes = frame_bytes;
    if (!replace_buffer(title_state.logo_frame, frame_bytes) || !replace_buffer(title_state.logo_threshold_frame, frame_bytes) ||
        !replace_buffer(title_state.reveal_frame, frame_bytes) || !replace_buffer(title_state.backdrop_frame, frame_bytes))
        return allocation_failed("the title frames");
    std::memset(title_state.logo_frame, 0, frame_bytes);
    std::memset(title_state.logo_threshold_frame, 0, frame_bytes);
    std::memset(title_state.reveal_frame, 0, frame_bytes);
    std::memset(title_state.backdrop_frame, 0, frame_bytes);
    std::memset(work_frame, 0, frame_bytes);
    std::memset(true_color_frame, 0, static_cast<size_t>(frame_bytes) * 4);
    note_true_color_cleared();
    return true;
}

// The full-screen picture must hold a whole frame's pixels: fewer would be
// read past their end. Of more, the first 307200 are read.
bool backdrop_fits(const Picture* picture)
{
    if (picture->pixel_count >= frame_bytes)
        return true;
    set_load_failure("%s: \"%s\" is %dx%d; the title needs at least 640x480 pixels",
                     data_file_path(archive_file_name).c_str(), title_backdrop_asset.name, picture->width,
                     picture->height);
    return false;
}

// Entry 1 as a grey of red, green and blue `v` (8-bit components).
uint32_t grey_entry(uint32_t v)
{
    return v << 16 | v << 8 | v;
}

// The reveal: copy the pixels whose threshold the falling level has passed,
// present, then take the next level from the clock. Entry 1 stays white
// for the first half and then dims in steps of 4 towards black; it ends at
// the grey of the last level that was not negative (black, or the grey 4
// when that level was 2 or 3).
void reveal_logo(TitleState& s)
{
    do {
        scene_pass_point();
        copy_below_threshold(s.reveal_frame, s.logo_frame, s.logo_threshold_frame, s.reveal_level);
        uint32_t now = tick_count();
        present_hires_frame(s.reveal_frame, true_color_frame);
        s.reveal_level = reveal_level_after(now - s.start);
        if (s.reveal_level >= 0 && s.reveal_level < 128)
            color_table[1] = grey_entry(static_cast<uint32_t>(s.reveal_level >> 1) * 4);
    } while (!stop_requested && s.reveal_level >= 0);
}

// One fade pass: 64 polls of the clock, each making a step when more than
// 14 ms have passed since the last step of any phase.
void fade_pass(uint32_t& last, uint8_t* current, const uint8_t* target, const uint8_t* frame)
{
    for (int poll = 0; poll < fade_polls; ++poll) {
        uint32_t now = tick_count();
        if (now - last <= 14)
            continue;
        last = now;
        fade_palette_step(current, target);
        set_palette(current);
        present_hires_frame(frame, true_color_frame);
    }
}

// Cue 3: the full-screen picture from black, in exactly 64 steps at least
// 11 ms apart. The waits are busy and Escape is not looked at until the
// fade is done.
void fade_in_backdrop(uint32_t& last)
{
    std::memset(palette_b, 0, 768);
    set_palette(palette_b);
    present_hires_frame(title_state.backdrop_frame, true_color_frame);
    last = tick_count();
    for (int step = 0; step < fade_steps; ++step) {
        uint32_t now = tick_count();
        while (now - last <= 10)
            now = tick_count();
        last = now;
        fade_palette_step(palette_b, palette_c);
        set_palette(palette_b);
        present_hires_frame(title_state.backdrop_frame, true_color_frame);
    }
    // Only our own 3 is cleared: a cue the music stored meanwhile stays.
    uint8_t expected = 3;
    music_sync.compare_exchange_strong(expected, 0);
}

// The cued phases; every block looks at music_sync afresh, so one pass can
// run several of them when the value changes meanwhile.
void play_cues(TitleState& s)
{
    do {
        scene_pass_point();
        if (music_sync.load() == 1)
            fade_pass(s.last, palette_a, palette_b, s.reveal_frame);
        if (music_sync.load() == 2) {
            place_picture(s.title_picture, presents_x, presents_y, work_frame);
            present_hires_frame(work_frame, true_color_frame);
            fade_pass(s.last, palette_b, s.title_picture->palette, work_frame);
        }
        if (music_sync.load() == 3)
            fade_in_backdrop(s.last);
        // Shows the last converted frame again and pumps the events.
        show_true_color_frame(true_color_frame);
    } while (music_sync.load() != 4 && !stop_requested);
}

// The scene's part of a checkpoint: where it stands, and the revealed logo
// (the other frames are loaded again as they were).
void save_title(StateWriter& writer)
{
    const TitleState& s = title_state;
    state_put_value(writer, s.stage);
    state_put_value(writer, s.start);
    state_put_value(writer, s.reveal_level);
    state_put_value(writer, s.last);
    state_put_buffer(writer, s.reveal_frame, frame_bytes);
}

bool restore_title(StateReader& reader)
{
    TitleState& s = title_state;
    state_get_value(reader, s.stage);
    state_get_value(reader, s.start);
    state_get_value(reader, s.reveal_level);
    state_get_value(reader, s.last);
    return s.reveal_frame && state_get_buffer(reader, s.reveal_frame, frame_bytes) &&
           (s.stage == TitleStage::reveal || s.stage == TitleStage::cues);
}

void release_title_frames()
{
    std::free(title_state.logo_frame);
    std::free(title_state.logo_threshold_frame);
    std::free(title_state.reveal_frame);
    std::free(title_state.backdrop_frame);
    title_state.logo_frame = title_state.logo_threshold_frame = title_state.reveal_frame = title_state.backdrop_frame = nullptr;
}

}  // namespace

int32_t reveal_level_after(uint32_t elapsed_ms)
{
    // Formed in double, so the product is exact before it is truncated; the
    // single-precision 0.2 is a little above 0.2, so a multiple of 5 ms gives
    // a whole number.
    double product = static_cast<double>(elapsed_ms) * static_cast<double>(0.2f);
    return 255 - static_cast<int32_t>(product);
}

bool load_title_pictures()
{
    // A picture left by an earlier load that was not played goes first.
    delete_picture(title_state.title_picture);
    title_state.title_picture = nullptr;
    Picture* logo = load_gif(title_logo_asset.name, asset_limit(title_logo_asset));
    if (!logo)
        return false;
    for (int y = 0; y < 480; ++y)
        row_offsets[y] = 640 * y;
    if (!allocate_frames())
        return false;
    if (!replace_buffer(palette_a, 768) || !replace_buffer(palette_b, 768))
        return allocation_failed("the palettes");
    std::memcpy(palette_a, logo->palette, 768);
    set_palette(palette_a);
    place_picture(logo, logo_x, logo_y, title_state.logo_frame);
    delete_picture(logo);

    Picture* threshold = load_gif(title_threshold_asset.name, asset_limit(title_threshold_asset));
    if (!threshold)
        return false;
    place_picture(threshold, logo_x, logo_y, title_state.logo_threshold_frame);
    delete_picture(threshold);

    Picture* backdrop = load_gif(title_backdrop_asset.name, asset_limit(title_backdrop_asset));
    if (!backdrop)
        return false;
    if (!backdrop_fits(backdrop)) {
        delete_picture(backdrop);
        return false;
    }
    std::memcpy(title_state.backdrop_frame, backdrop->pixels, frame_bytes);
    std::memcpy(palette_c, backdrop->palette, 768);
    delete_picture(backdrop);

    title_state.title_picture = load_gif(title_picture_asset.name, asset_limit(title_picture_asset));
    return title_state.title_picture != nullptr;
}

const SceneState title_scene_state = {save_title, restore_title};

bool run_title_sequence()
{
    TitleState& s = title_state;
    note_scene_waits_for(4, 0);
    if (!resume_scene()) {
        s.start = tick_count();
        s.stage = TitleStage::reveal;
        s.reveal_level = 255;
        color_table[1] = 0x00FCFCFC;  // overrides the logo's own entry 1
    }
    if (s.stage == TitleStage::reveal) {
        reveal_logo(s);
        std::memset(palette_b, 0, 768);
        s.stage = TitleStage::cues;
        s.last = s.start;
    }
    if (!stop_requested) {
        play_cues(s);
        if (!stop_requested)
            note_scene_end("cue 4");
    }
    delete_picture(s.title_picture);
    s.title_picture = nullptr;
    release_title_frames();
    return !stop_requested;
}
