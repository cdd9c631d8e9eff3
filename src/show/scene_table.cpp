#include "show/scene_table.h"

#include <cstdlib>
#include <cstring>

#include "core/present.h"
#include "core/state.h"
#include "data/show_assets.h"
#include "scenes/closing_scroller.h"
#include "scenes/gallery.h"
#include "scenes/glyph_tunnel.h"
#include "scenes/object_scene.h"
#include "scenes/rotating_texture.h"
#include "scenes/title_sequence.h"
#include "scenes/tunnel.h"
#include "scenes/window_scene.h"

namespace {

// The title's pictures are loaded by the shell before the music starts; a
// seek back into the title loads them again.
bool run_title()
{
    if (resume_armed() && !load_title_pictures())
        return false;
    return run_title_sequence();
}

bool run_tunnel_after_switch()
{
    // A seek into the tunnel gets its frames from the checkpoint.
    if (!resume_armed())
        switch_to_low_resolution();
    return run_tunnel();
}

bool run_object()
{
    return run_object_scene(object_background_asset.name, object_file_asset.name, false);
}

}  // namespace

void switch_to_low_resolution()
{
    std::memset(color_table, 0, sizeof color_table);
    std::memset(true_color_frame, 0, static_cast<size_t>(screen_width) * screen_height * 4);
    note_true_color_cleared();
    std::free(work_frame);
    // Cleared, so that pixels no scene draws start black.
    work_frame = static_cast<uint8_t*>(std::calloc(64000, 1));
    work_frame_bytes = work_frame ? 64000 : 0;
    for (int y = 0; y < 200; ++y)
        row_offsets[y] = 320 * y;
}

const ShowScene show_scenes[show_scene_count] = {
    {show_scene_names[0], run_title, &title_scene_state},
    {show_scene_names[1], run_gallery, &gallery_scene_state},
    {show_scene_names[2], run_tunnel_after_switch, &tunnel_scene_state},
    {show_scene_names[3], run_rotating_texture, &rotating_texture_scene_state},
    {show_scene_names[4], run_glyph_tunnel, &glyph_tunnel_scene_state},
    {show_scene_names[5], run_object, &object_scene_state},
    {show_scene_names[6], run_window_scene, &window_scene_state},
    {show_scene_names[7], run_closing_scroller, &closing_scene_state},
};
