// The kept settings under the command line: each setting counts only where
// no option of the command line says otherwise.
#include "core/settings.h"
#include "show/options.h"

void apply_settings(const Settings& settings, Options* options)
{
    const auto given = [options](const char* name) { return options->given.count(name) != 0; };
    if (options->show.headless)
        return;
    if (!given("--size"))
        options->show.size = settings.size;
    if (!given("--window") && !given("--fullscreen"))
        options->display.fullscreen = settings.fullscreen;
    if (!given("--aspect"))
        options->display.aspect = settings.aspect;
    if (!given("--integer-scale"))
        options->display.integer_scale = settings.integer_scale;
    // The window as the last run left it, unless --scale sizes it.
    if (!given("--scale")) {
        options->display.window_width = settings.window_width;
        options->display.window_height = settings.window_height;
    }
    options->display.window_placed = settings.window_placed;
    options->display.window_x = settings.window_x;
    options->display.window_y = settings.window_y;
}
