// Placeholder until the title sequence and the gallery land.
#include "scenes/gallery.h"
#include "scenes/title_sequence.h"
#include "shell/failure.h"

bool load_title_pictures()
{
    set_load_failure("the title sequence is not built yet");
    return false;
}

bool run_title_sequence()
{
    return false;
}

bool run_gallery()
{
    set_load_failure("the gallery is not built yet");
    return false;
}
