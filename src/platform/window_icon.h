// The program's icon for its window: a PNG built into the program, made by
// the asset tool from the logo (brovanel-assets --icons) when the program is
// built; a build without the asset pack carries none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The PNG's bytes (none: size 0); defined by the file the build generates.
extern const unsigned char window_icon_png[];
extern const size_t window_icon_png_size;

// The icon as size x size pixels of R, G, B, A bytes; false when there is
// none or it cannot be decoded. Called by the window's backend when it opens.
bool window_icon_rgba(std::vector<uint8_t>* rgba, int* size);
