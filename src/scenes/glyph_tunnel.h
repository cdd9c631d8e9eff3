// The rotozoom stretched to the frame with two zooming glyphs.
#pragma once

bool run_glyph_tunnel();
