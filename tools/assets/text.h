// Text for the pictures, rendered with FreeType from the DejaVu fonts that
// Debian installs (fonts-dejavu-core): coverage masks of 0..255.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextMask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width x height, 0 (empty) .. 255 (inside)
    uint8_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0;
        return coverage[static_cast<size_t>(y) * width + x];
    }
};

// The full path of a font file of the DejaVu family, e.g. "DejaVuSans-Bold.ttf".
std::string dejavu_font(const char* file);

// One line of UTF-8 text at `pixel_size` (the em size in pixels), cropped
// to its inked box. `tracking` adds pixels between letters. False with a
// reason when the font cannot be opened or a character is missing.
bool render_text(const std::string& font_file, int pixel_size, const std::string& utf8, int tracking,
                 TextMask* out, std::string* error);
