// The program's icon, made from the title's logo: PNG files of every size
// the desktop's hicolor theme asks for, and a web app's maskable one
// (brovanel-assets --icons DIR).
#pragma once

#include <string>
#include <vector>

#include "assets/canvas.h"

// The sizes written, in pixels.
const std::vector<int>& icon_sizes();

// The icon at size x size: R, G, B, A bytes a pixel. `logo` is the title's
// logo picture (entry 0 its background).
std::vector<uint8_t> make_icon(const Canvas& logo, int size);

// The icon for a web app's manifest that a desktop or phone cuts to its
// own shape ("maskable"): the tile square to the edges, the whole logo
// inside the middle circle of 80% of the size.
std::vector<uint8_t> make_maskable_icon(const Canvas& logo, int size);

// DIR/hicolor/NxN/apps/brovanel.png for every size, making the folders,
// and DIR/brovanel-maskable-512.png.
bool write_icons(const std::string& dir, std::string* error);

// The box [x0, x1) x [y0, y1) of the logo word's first letter alone,
// without the ring round the word; false when the logo has no such letter.
bool first_letter_box(const Canvas& logo, int* x0, int* y0, int* x1, int* y1);
