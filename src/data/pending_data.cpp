// Placeholder until the decoders land: every load fails with a reason.
#include "data/gif.h"
#include "data/pcx.h"
#include "shell/data_folder.h"
#include "shell/failure.h"

Picture* load_gif(const char* name)
{
    set_load_failure("%s: \"%s\": the GIF decoder is not built yet", data_file_path("BROVANEL.DAT").c_str(),
                     name);
    return nullptr;
}

// Has nothing to release, because load_gif above never hands out a picture.
void free_picture(Picture*) {}

PcxPicture* load_pcx(const char* name)
{
    set_load_failure("%s: \"%s\": the PCX decoder is not built yet", data_file_path("BROVANEL.DAT").c_str(),
                     name);
    return nullptr;
}

// Leaves the colour table as it was, since load_pcx above yields no picture to take one from.
void set_palette_from_pcx(const PcxPicture*) {}
