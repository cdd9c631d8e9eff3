// Placeholder until the window scene and the closing scroller land.
#include "scenes/closing_scroller.h"
#include "scenes/window_scene.h"
#include "shell/failure.h"

bool run_window_scene()
{
    set_load_failure("the window scene is not built yet");
    return false;
}

bool setup_closing_scroller()
{
    set_load_failure("the closing scroller is not built yet");
    return false;
}

void advance_closing_animation() {}

void step_closing_scroller(uint8_t*) {}
