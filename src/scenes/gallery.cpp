// The photo gallery. A wide background scrolls from right to left; on each
// cue 5 the next photo rises out of it by additive blending while the one
// before melts away sideways; cue 4 fades everything to black.
#include "scenes/gallery.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/checkpoint.h"
#include "core/cue_wait.h"
#include "core/data_folder.h"
#include "core/error_box.h"
#include "core/failure.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/tick_count.h"
#include "data/gif.h"

GalleryState gallery_state;

namespace {

constexpr int32_t frame_bytes = 640 * 480;
constexpr int32_t photo_width = 320;
constexpr int32_t photo_height = 200;
constexpr int32_t photo_bytes = photo_width * photo_height;
// Rise and melt skip the photo's first row; the rise stops at 63360, the
// melt runs on to 63679, so that it reads at most byte 63680.
constexpr int32_t effect_first = 320;
constexpr int32_t raise_last = 63360;
constexpr int32_t melt_last = 63679;
constexpr int32_t background_bytes = gallery_background_bytes;
// The cue that brings in the next photo, and the marker that replaces it
// once it has been acted on.
constexpr uint8_t cue_next_photo = 5;
constexpr uint8_t cue_done_marker = 241;
constexpr uint8_t cue_end = 4;
// Background columns per hundredth of a second, in 1/256 of a column.
constexpr int64_t scroll_speed = 138;

const char* archive_name()
{
    static std::string path;
    path = data_file_path(archive_file_name);
    return path.c_str();
}

// A photo is read as 200 rows of 320 bytes and added as many rows and
// columns as it has: any other size would be read or written out of bounds.
bool photo_fits(const Picture* picture, const char* name)
{
    if (picture->width == photo_width && picture->height == photo_height)
        return true;
    set_load_failure("%s: \"%s\" is %dx%d; the gallery's photos are 320x200", archive_name(), name,
                     picture->width, picture->height);
    return false;
}

// 480 rows are read 2855 bytes apart from column 2215 at most: the
// background is 2855 wide, and of more rows the first 480 are read.
bool background_fits(const Picture* picture)
{
    if (picture->width == gallery_background_stride && picture->pixel_count >= background_bytes)
        return true;
    set_load_failure("%s: \"%s\" is %dx%d; the gallery needs it 2855 pixels wide and at least 480 rows high",
                     archive_name(), gallery_background_asset.name, picture->width, picture->height);
    return false;
}

bool allocate(uint8_t*& buffer, size_t bytes)
{
    buffer = static_cast<uint8_t*>(std::malloc(bytes));
    if (buffer)
        return true;
    set_load_failure("gallery: cannot allocate %zu bytes", bytes);
    return false;
}

bool load_photos()
{
    for (int i = 0; i < gallery_slot_count; ++i) {
        const ShowAsset& photo = gallery_photo_assets[i];
        Picture* picture = load_gif(photo.name, asset_limit(photo));
        if (!picture)
            return false;
        GallerySlot& slot = gallery_state.gallery_slots[i];
        slot.picture = picture;
        if (!photo_fits(picture, photo.name))
            return false;
        // Each slot's photo shows where its entry is laid.
        slot.x = photo.left;
        slot.y = photo.top;
    }
    return true;
}

bool load_background()
{
    Picture*& background = gallery_state.background_picture;
    background = load_gif(gallery_background_asset.name, asset_limit(gallery_background_asset));
    return background && background_fits(background);
}

bool allocate_buffers()
{
    GalleryState& s = gallery_state;
    if (!allocate(s.melt_front, photo_bytes) || !allocate(s.melt_back, photo_bytes) ||
        !allocate(s.photo_current, photo_bytes) || !allocate(s.photo_target, photo_bytes) ||
        !allocate(s.gallery_frame, frame_bytes))
        return false;
    std::memset(s.melt_front, 0, photo_bytes);
    std::memset(s.melt_back, 0, photo_bytes);
    std::memset(s.photo_current, 0, photo_bytes);
    std::memset(s.gallery_frame, 0, frame_bytes);
    return true;
}

// The scroll position for a clock in hundredths of a second. Its column is
// held at the last one whose 640 columns the background still has (the
// clock reaches column 2216 after about 41.1 s, later than the music's cue
// 4 is meant to come).
int32_t scroll_for(uint32_t clock)
{
    int64_t position = static_cast<int64_t>(clock) * scroll_speed;
    if ((position >> 8) > gallery_last_column)
        return gallery_last_column << 8;
    return static_cast<int32_t>(position);
}

// Hundredths of a second since `start`: the elapsed ms times the
// single-precision 0.001 and 100, formed in double and truncated.
uint32_t hundredths_since(uint32_t start)
{
    double product = static_cast<double>(tick_count() - start) * static_cast<double>(0.001f) * 100.0;
    return static_cast<uint32_t>(product);
}

// Cue 5: the rising photo starts to melt from the state it reached, and the
// next one starts to rise from nothing. The melt takes the risen state on
// every advance, so the cue after slot 10 melts the last photo as well.
// One cue moves one slot: our 5 is replaced by a marker, unless the music
// stored another value meanwhile.
void advance_slot()
{
    GalleryState& s = gallery_state;
    s.previous_slot = s.current_slot;
    s.current_slot = s.current_slot + 1;
    std::memcpy(s.melt_front, s.photo_current, photo_bytes);
    std::memcpy(s.melt_back, s.photo_current, photo_bytes);
    if (s.current_slot <= 10) {
        std::memcpy(s.photo_target, s.gallery_slots[s.current_slot].picture->pixels, photo_bytes);
        std::memset(s.photo_current, 0, photo_bytes);
    }
    uint8_t expected = cue_next_photo;
    music_sync.compare_exchange_strong(expected, cue_done_marker);
}

bool is_drawn_slot(int32_t slot)
{
    return slot >= 0 && slot <= 10;
}

// 64 fade steps, each once more than 10 ms have passed since the last.
void fade_in()
{
    uint32_t last = tick_count();
    for (int step = 0; step < 64; ++step) {
        while (tick_count() - last <= 10) {
        }
        fade_palette_step(palette_b, palette_a);
        set_palette(palette_b);
        present_hires_frame(gallery_state.gallery_frame, true_color_frame);
        last = tick_count();
    }
}

// 64 steps to black, paced by the presentation alone.
void fade_out()
{
    for (int step = 0; step < 64; ++step) {
        fade_palette_step(palette_a, palette_b);
        set_palette(palette_a);
        present_hires_frame(gallery_state.gallery_frame, true_color_frame);
    }
}

// Steps at least 17 ms apart, a frame on every pass, until cue 4 (faded
// out) or a stop request (not faded).
void play_gallery(GalleryState& s)
{
    if (stop_requested)
        return;
    for (;;) {
        scene_pass_point();
        demo_clock = hundredths_since(s.start);
        if (tick_count() - s.last > 16) {
            step_gallery();
            s.last = tick_count();
        }
        present_hires_frame(s.gallery_frame, true_color_frame);
        if (music_sync.load() == cue_end) {
            fade_out();
            note_scene_end("cue 4");
            return;
        }
        if (stop_requested)
            return;
    }
}

// The slots as the cues leave them: both -1 before the first, then the
// melting photo the one before the rising one.
bool slots_fit(const GalleryState& s)
{
    if (s.current_slot == -1)
        return s.previous_slot == -1;
    return s.current_slot >= 0 && s.previous_slot == s.current_slot - 1;
}

// The scene's part of a checkpoint: where the loop stands, the scroll, the
// slots, the presented frame (shown again by passes that make no step) and
// the photos' states. The melting pair is written as front, then back, so
// that a restore puts each in the role it had whichever buffer holds it.
// The target is not written: it is the rising slot's picture, copied again.
void save_gallery(StateWriter& writer)
{
    const GalleryState& s = gallery_state;
    state_put_value(writer, s.scroll_position);
    state_put_value(writer, s.current_slot);
    state_put_value(writer, s.previous_slot);
    state_put_value(writer, s.start);
    state_put_value(writer, s.last);
    state_put_buffer(writer, s.gallery_frame, frame_bytes);
    state_put_buffer(writer, s.photo_current, photo_bytes);
    state_put_buffer(writer, s.melt_front, photo_bytes);
    state_put_buffer(writer, s.melt_back, photo_bytes);
}

bool restore_gallery(StateReader& reader)
{
    GalleryState& s = gallery_state;
    state_get_value(reader, s.scroll_position);
    state_get_value(reader, s.current_slot);
    state_get_value(reader, s.previous_slot);
    state_get_value(reader, s.start);
    state_get_value(reader, s.last);
    if (reader.failed || !slots_fit(s) || !s.gallery_frame || !s.photo_target || !s.photo_current || !s.melt_front ||
        !s.melt_back)
        return false;
    if (!state_get_buffer(reader, s.gallery_frame, frame_bytes) ||
        !state_get_buffer(reader, s.photo_current, photo_bytes) ||
        !state_get_buffer(reader, s.melt_front, photo_bytes) || !state_get_buffer(reader, s.melt_back, photo_bytes))
        return false;
    if (is_drawn_slot(s.current_slot))
        std::memcpy(s.photo_target, s.gallery_slots[s.current_slot].picture->pixels, photo_bytes);
    return true;
}

}  // namespace

bool load_gallery()
{
    gallery_state.current_slot = -1;
    gallery_state.previous_slot = -1;
    if (!load_photos()) {
        release_gallery();
        return false;
    }
    gallery_state.scroll_position = 0;
    if (!load_background() || !allocate_buffers()) {
        release_gallery();
        return false;
    }
    std::memset(palette_b, 0, 768);
    std::memcpy(palette_a, gallery_state.background_picture->palette, 768);
    for (int y = 0; y < 480; ++y)
        row_offsets[y] = 640 * y;
    return true;
}

void release_gallery()
{
    GalleryState& s = gallery_state;
    for (GallerySlot& slot : s.gallery_slots) {
        delete_picture(slot.picture);
        slot.picture = nullptr;
    }
    delete_picture(s.background_picture);
    s.background_picture = nullptr;
    for (uint8_t** buffer : {&s.gallery_frame, &s.photo_target, &s.photo_current, &s.melt_front, &s.melt_back}) {
        std::free(*buffer);
        *buffer = nullptr;
    }
}

void draw_gallery_background(int32_t position)
{
    // The column is held inside the background; the show's positions are
    // never outside it, so this changes nothing there.
    int32_t column = position >> 8;
    if (column < 0)
        column = 0;
    if (column > gallery_last_column)
        column = gallery_last_column;
    const uint8_t* source = gallery_state.background_picture->pixels + column;
    for (int32_t row = 0; row < 480; ++row)
        std::memcpy(gallery_state.gallery_frame + row * 640, source + row * gallery_background_stride, 640);
}

void add_photo(int32_t slot, const uint8_t* source)
{
    const GallerySlot& place = gallery_state.gallery_slots[slot];
    const int32_t width = place.picture->width;
    const int32_t height = place.picture->height;
    for (int32_t r = 0; r < height; ++r) {
        // No clipping: a row that passes column 639 runs on into the next
        // frame row (slot 4), which is intended; every slot stays inside
        // the frame's bytes.
        uint8_t* row = gallery_state.gallery_frame + (place.y + r) * 640 + place.x;
        const uint8_t* from = source + r * photo_width;
        assert((place.y + r) * 640 + place.x >= 0 && (place.y + r) * 640 + place.x + width <= frame_bytes);
        for (int32_t c = 0; c < width; ++c) {
            // Summed in 9 bits and clamped, so a bright sum shows white
            // instead of wrapping round to dark.
            uint32_t sum = static_cast<uint32_t>(row[c]) + from[c];
            row[c] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
        }
    }
}

// The loops below store every byte, the unchanged ones as they were: a
// select instead of a conditional store, which the compiler vectorises.
void raise_photo(uint8_t* current, const uint8_t* target)
{
    for (int32_t j = effect_first; j <= raise_last; ++j) {
        // Signed: a target of 6 or less leaves the byte alone, and a byte
        // stops 1 to 6 below its target, never above it.
        uint8_t c = current[j];
        bool below = static_cast<int32_t>(c) < static_cast<int32_t>(target[j]) - 6;
        current[j] = below ? static_cast<uint8_t>(c + 6) : c;
    }
}

void melt_photo(const uint8_t* front, uint8_t* back)
{
    for (int32_t j = effect_first; j <= melt_last; ++j) {
        // The neighbours' sum is taken in 9 bits, so it does not wrap.
        uint32_t s = (static_cast<uint32_t>(front[j - 1]) + front[j + 1]) >> 1;
        // Where the average is 3 or less the byte keeps what back held (the
        // step before last): remains that linger are intended.
        uint8_t kept = back[j];
        back[j] = s > 3 ? static_cast<uint8_t>(s - 3) : kept;
    }
}

void step_gallery()
{
    GalleryState& s = gallery_state;
    // The background lags one step: it is drawn at the last step's position.
    draw_gallery_background(s.scroll_position);
    s.scroll_position = scroll_for(demo_clock);
    if (music_sync.load() == cue_next_photo)
        advance_slot();
    if (is_drawn_slot(s.current_slot)) {
        raise_photo(s.photo_current, s.photo_target);
        add_photo(s.current_slot, s.photo_current);
    }
    if (is_drawn_slot(s.previous_slot)) {
        melt_photo(s.melt_front, s.melt_back);
        add_photo(s.previous_slot, s.melt_front);
        std::swap(s.melt_front, s.melt_back);
    }
}

const SceneState gallery_scene_state = {save_gallery, restore_gallery};

bool run_gallery()
{
    if (!load_gallery()) {
        show_error_box(2);
        return false;
    }
    GalleryState& s = gallery_state;
    note_scene_waits_for(cue_end, 0);
    if (!resume_scene()) {
        draw_gallery_background(0);
        // Shown with the colours the title sequence left.
        present_hires_frame(s.gallery_frame, true_color_frame);
        fade_in();
        std::memset(s.photo_current, 0, photo_bytes);
        std::memset(palette_b, 0, 768);  // the black target of the fade-out
        demo_clock = 0;
        // The first step brings in photo 0 at once.
        music_sync.store(cue_next_photo);
        s.start = tick_count();
        s.last = s.start;
    }
    play_gallery(s);
    release_gallery();
    return !stop_requested;
}
