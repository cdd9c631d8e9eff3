// The on-screen display's bitmap fonts: the printable ASCII characters in
// cells of 8 x 15 pixels, and of 6 x 12 in the small font for small
// windows, one bit a pixel (bit 7 the leftmost). The tables are generated
// by tools/font from DejaVu Sans Mono Bold.
#pragma once

#include <cstdint>

constexpr int osd_font_width = 8;
constexpr int osd_font_height = 15;
constexpr int osd_font_first = 32;
constexpr int osd_font_char_count = 95;  // ' ' to '~'

constexpr int osd_small_font_width = 6;
constexpr int osd_small_font_height = 12;

extern const uint8_t osd_font_rows[osd_font_char_count][osd_font_height];
extern const uint8_t osd_small_font_rows[osd_font_char_count][osd_small_font_height];

// The rows of character `c`; a '?' for anything outside the table.
inline int osd_glyph_index(char c)
{
    int i = static_cast<unsigned char>(c) - osd_font_first;
    return i < 0 || i >= osd_font_char_count ? '?' - osd_font_first : i;
}
inline const uint8_t* osd_glyph(char c)
{
    return osd_font_rows[osd_glyph_index(c)];
}
inline const uint8_t* osd_small_glyph(char c)
{
    return osd_small_font_rows[osd_glyph_index(c)];
}
