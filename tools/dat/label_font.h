// Text labels for the contact sheet, rendered with FreeType from an
// installed font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGB image, 3 bytes per pixel, row-major.
struct RgbCanvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Loads the font at `path` at `pixel_size`; false with a reason.
bool open_label_font(const char* path, int pixel_size, std::string* error);
void close_label_font();

// Draws `text` with its baseline at y, starting at x, in 0xRRGGBB, clipped
// to columns below max_x and to the canvas. Does nothing without a font.
void draw_label(RgbCanvas* canvas, int x, int y, int max_x, const std::string& text, uint32_t color);
