// Writes a picture of the pack as an 8-bit paletted PNG, for looking at
// the generated pictures while working on them (brovanel-assets --png).
#pragma once

#include <string>

#include "assets/canvas.h"

bool write_png(const std::string& path, const Canvas& canvas, std::string* error);
