// Placeholder until the object scene lands.
#include "render3d/object_scene.h"
#include "shell/failure.h"

bool run_object_scene(const char*, const char*, bool)
{
    set_load_failure("the object scene is not built yet");
    return false;
}
