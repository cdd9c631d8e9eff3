#include "scenes/scene_pictures.h"

#include <cstdlib>
#include <string>

#include "core/data_folder.h"
#include "core/failure.h"

namespace {

// A picture larger than the part its scene reads keeps only the rows that
// hold that part, so that what the scene holds does not grow with the
// picture (the glyph tunnel holds 49 of them).
void keep_rows_read(const ShowAsset& asset, Picture* picture)
{
    if (asset.min_pixels <= 0 || picture->width <= 0 || picture->pixel_count <= asset.min_pixels)
        return;
    int32_t rows = (asset.min_pixels + picture->width - 1) / picture->width;
    if (rows >= picture->height)
        return;
    int32_t kept = rows * picture->width;
    // Shrinking keeps the bytes; where it cannot, the whole picture stays.
    auto* pixels = static_cast<uint8_t*>(std::realloc(picture->pixels, static_cast<size_t>(kept)));
    if (!pixels)
        return;
    picture->pixels = pixels;
    picture->height = rows;
    picture->pixel_count = kept;
}

}  // namespace

Picture* load_scene_picture(const ShowAsset& asset)
{
    Picture* picture = load_gif(asset.name, asset_limit(asset));
    if (!picture)
        return nullptr;
    if (picture->pixel_count < asset.min_pixels || !picture->pixels || !picture->palette) {
        set_load_failure("%s: \"%s\": the picture is %dx%d; %s needs at least %d pixels",
                         data_file_path(archive_file_name).c_str(), asset.name, picture->width, picture->height,
                         asset.scene, asset.min_pixels);
        release_scene_picture(&picture);
        return nullptr;
    }
    keep_rows_read(asset, picture);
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
