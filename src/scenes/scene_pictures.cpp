/*
 * Gives scenes a picture with enough pixels or null; the caller owns it until
 * release_scene_picture takes it back.
 */
#include "scenes/scene_pictures.h"

#include <string>

#include "core/data_folder.h"
#include "core/failure.h"

Picture* load_scene_picture(const ShowAsset& asset)
{
    Picture* picture = load_gif(asset.name, asset_limit(asset));
    if (!picture)
        return nullptr;
    if (picture->pixel_count < asset.min_pixels || !picture->pixels || !picture->palette) {
        // Formed before the release below, because it reads the picture's width and height.
        set_load_failure("%s: \"%s\": the picture is %dx%d; %s needs at least %d pixels",
                         data_file_path(archive_file_name).c_str(), asset.name, picture->width, picture->height,
                         asset.scene, asset.min_pixels);
        release_scene_picture(&picture);
        return nullptr;
    }
    return picture;
}

// Takes the pointer's address to null the caller's copy, so a second release through it does
// nothing.
void release_scene_picture(Picture** picture)
{
    if (!*picture)
        return;
    delete_picture(*picture);
    *picture = nullptr;
}

void note_out_of_memory(const char* what)
{
    set_load_failure("out of memory for %s", what);
}
