// Placeholder until the tunnel, the rotating texture and the glyph tunnel land.
#include "scenes/glyph_tunnel.h"
#include "scenes/rotating_texture.h"
#include "scenes/tunnel.h"
#include "shell/failure.h"

bool run_tunnel()
{
    set_load_failure("the tunnel scene is not built yet");
    return false;
}

bool run_rotating_texture()
{
    set_load_failure("the rotating texture scene is not built yet");
    return false;
}

bool run_glyph_tunnel()
{
    set_load_failure("the glyph tunnel scene is not built yet");
    return false;
}
