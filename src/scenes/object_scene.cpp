#include "scenes/object_scene.h"

#include <cstdlib>
#include <cstring>

#include "core/checkpoint.h"
#include "core/palette.h"
#include "core/present.h"
#include "core/scene_log.h"
#include "core/state.h"
#include "core/tick_count.h"
#include "data/gif.h"
#include "render3d/buckets.h"
#include "render3d/fillers.h"
#include "render3d/tracks.h"
#include "render3d/transform.h"

ObjectState object_state;

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;
constexpr int frame_pixels = frame_width * frame_height;
constexpr uint8_t end_cue = 5;

// The demo clock runs at 70 ticks per second; 0.001 is the single-precision
// constant (0.0010000000474974513), the product is truncated.
uint32_t ticks_since(uint32_t start)
{
    uint32_t elapsed = tick_count() - start;  // unsigned: wraps with the clock
    return static_cast<uint32_t>(elapsed * static_cast<double>(0.001f) * 70.0);
}

void set_filler_globals()
{
    // Faces keep about five pixels from the frame's edges.
    clip_bounds = ClipBounds{5, 315, 5, 195};
    filler_pitch = frame_width;
    for (int y = 0; y < frame_height; ++y)
        filler_row_offsets[y] = y * frame_width;
}

}  // namespace

// A third of the pixels per frame: the object fades in over the last
// picture and leaves a grainy trail as it moves. The shared generator
// (next_random) is stepped here in place, on a local copy of its state:
// 64000 calls into another file cost as much as the rest of the frame.
void dissolve_frame(uint8_t* shown, const uint8_t* frame)
{
    uint32_t state = random_state;
    for (int i = 0; i < frame_pixels; ++i) {
        state = state * 214013u + 2531011u;
        // Chosen by a mask, not a branch: a random branch would be
        // mispredicted a third of the time.
        const uint8_t take = static_cast<uint8_t>(-static_cast<int>(((state >> 16) & 0x7FFFu) % 3 == 0));
        shown[i] = static_cast<uint8_t>((frame[i] & take) | (shown[i] & ~take));
    }
    random_state = state;
}

bool setup_object_scene(const char* background_name, const char* object_name)
{
    for (int y = 0; y < frame_height; ++y)
        row_offsets[y] = y * frame_width;
    // Only the background's palette is used; its pixels are never shown.
    Picture* background = load_gif(background_name, asset_limit(object_background_asset));
    if (!background)
        return false;
    std::memcpy(object_state.scene_palette, background->palette, sizeof object_state.scene_palette);
    delete_picture(background);

    if (!object_state.object_frame)
        object_state.object_frame = static_cast<uint8_t*>(std::calloc(frame_pixels, 1));
    if (!object_state.scene_object)
        object_state.scene_object = new Object3D{};
    if (!load_object(object_name, object_state.scene_object))
        return false;
    init_renderer(160, 100, 512, 512, 10000, 10000, 10000, 25000);
    if (!depth_buffer)
        depth_buffer = static_cast<int32_t*>(std::calloc(frame_pixels, sizeof(int32_t)));
    set_filler_globals();
    prepare_tracks(*object_state.scene_object);
    set_palette(object_state.scene_palette);
    return true;
}

void render_object_frame(Object3D& object, uint16_t time, uint8_t* frame)
{
    evaluate_camera(time, object.camera_key_count, object.camera_keys.data(), &camera_matrix);
    animate_meshes(time, object, mesh_positions, mesh_angles);
    transform_visible_meshes(object, camera_matrix, mesh_positions, mesh_angles);
    project_points(screen_vertex_total, view_vertex_buffer.data(), screen_vertex_buffer.data());
    bucket_faces(object);
    draw_buckets(object, frame);
}

uint16_t object_scene_end_frame(const Object3D& object)
{
    // A track of one key has no key K - 1: it ends at its only key.
    int end_key = object.camera_key_count == 0 ? 0 : object.camera_key_count - 1;
    return object.camera_keys[end_key].frame;
}

namespace {

// The scene's part of a checkpoint: the tick it started at and the frame it
// has painted so far (never cleared between frames, so it carries every
// earlier frame). The palette and the object are loaded again, and the
// tracks prepared again from them. The renderer's own globals carry
// nothing from one pass to the next: the depth buffer is cleared before
// every frame, the camera matrix, the mesh pivots and angles, each mesh's
// visibility and buffer slices, and the view and screen vertices are
// written whole by every frame before they are read, draw_buckets leaves
// the bucket table empty, and the projection constants, angle tables and
// the fillers' bounds and rows are set by the set-up.
void save_object(StateWriter& writer)
{
    const ObjectState& s = object_state;
    state_put_value(writer, s.start);
    state_put_buffer(writer, s.object_frame, frame_pixels);
}

bool restore_object(StateReader& reader)
{
    ObjectState& s = object_state;
    state_get_value(reader, s.start);
    return s.object_frame && state_get_buffer(reader, s.object_frame, frame_pixels);
}

}  // namespace

const SceneState object_scene_state = {save_object, restore_object};

bool run_object_scene(const char* background_name, const char* object_name, bool copy_whole)
{
    if (!setup_object_scene(background_name, object_name))
        return false;
    ObjectState& s = object_state;
    if (!resume_scene()) {
        music_sync.store(0);
        demo_clock = 1;
        s.start = tick_count();
        std::memset(s.object_frame, 0, frame_pixels);
    }
    if (stop_requested)
        return false;
    const uint32_t end_frame = object_scene_end_frame(*s.scene_object);
    for (;;) {
        scene_pass_point();
        demo_clock = ticks_since(s.start);
        std::memset(depth_buffer, 0, frame_pixels * sizeof(int32_t));
        render_object_frame(*s.scene_object, static_cast<uint16_t>(demo_clock), s.object_frame);
        if (copy_whole)
            std::memcpy(work_frame, s.object_frame, frame_pixels);
        else
            dissolve_frame(work_frame, s.object_frame);
        // The last frame is drawn and handed over but not shown.
        const uint8_t cue = music_sync.load();
        if (demo_clock > end_frame || cue == end_cue) {
            if (demo_clock > end_frame)
                note_scene_end("camera track ended");
            else
                note_scene_end("cue %d", end_cue);
            return !stop_requested;
        }
        present_frame(work_frame, true_color_frame);
        if (stop_requested)
            return false;
    }
}
