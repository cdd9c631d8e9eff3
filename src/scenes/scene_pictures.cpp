#include "scenes/scene_pictures.h"

#include <string>

#include "core/data_folder.h"
#include "core/failure.h"

Picture* load_scene_picture(const char* name, int32_t min_pixels, int32_t max_pixels, const char* scene)
{
    Picture* picture = load_gif(name, {max_pixels, std::string(scene) + " can use"});
    if (!picture)
        return nullptr;
    if (picture->pixel_count < min_pixels || !picture->pixels || !picture->palette) {
        set_load_failure("%s: \"%s\": the picture is %dx%d; %s needs at least %d pixels",
                         data_file_path("BROVANEL.DAT").c_str(), name, picture->width, picture->height, scene,
                         min_pixels);
        release_scene_picture(&picture);
        return nullptr;
    }
    return picture;
}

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
