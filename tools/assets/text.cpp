/*
 * Decodes a line of UTF-8, renders each character with FreeType and merges the glyphs into one
 * coverage mask. It takes two passes: the first copies every glyph's bitmap with its place
 * relative to the pen and grows a box round the inked ones, the second paints the copies into a
 * mask of that box's size. The mask can only be allocated once the last glyph is known. FreeType
 * is started and shut down within each call, so no state is kept between calls.
 */
#include "assets/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>

std::string dejavu_font(const char* file)
{
    return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}

namespace {

// Decodes UTF-8 (the strings are ours, so well formed).
std::vector<uint32_t> code_points(const std::string& s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        int extra = 0;
        if (c >= 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        }
        // The lead byte gives the top bits and each following byte six more: C3 A9 starts as 3,
        // then 3 << 6 | 29 (hex) gives E9.
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
        out.push_back(cp);
    }
    return out;
}

struct Placed {
    int x, y, w, h;
    std::vector<uint8_t> bits;
};

}  // namespace

bool render_text(const std::string& font_file, int pixel_size, const std::string& utf8, int tracking,
                 TextMask* out, std::string* error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "cannot start FreeType";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, font_file.c_str(), 0, &face) != 0) {
        *error = font_file + ": cannot open the font (is fonts-dejavu-core installed?)";
        FT_Done_FreeType(library);
        return false;
    }
    // A width of 0 tells FreeType to use the height for both.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));

    std::vector<Placed> placed;
    int pen = 0;
    int min_x = INT_MAX, min_y = INT_MAX, max_x = INT_MIN, max_y = INT_MIN;
    bool ok = true;
    for (uint32_t cp : code_points(utf8)) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 is the font's missing-glyph box, which must not end up in a picture unnoticed.
        if (index == 0 && cp != ' ') {
            *error = font_file + ": no glyph for character U+" + std::to_string(cp);
            ok = false;
            break;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            *error = font_file + ": cannot render character U+" + std::to_string(cp);
            ok = false;
            break;
        }
        FT_GlyphSlot slot = face->glyph;
        // The slot is reused by the next FT_Load_Glyph, so the bitmap has to be copied out now.
        Placed p;
        p.x = pen + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline, while rows here count downwards with the
        // baseline at 0.
        p.y = -slot->bitmap_top;
        p.w = static_cast<int>(slot->bitmap.width);
        p.h = static_cast<int>(slot->bitmap.rows);
        p.bits.resize(static_cast<size_t>(p.w) * p.h);
        for (int r = 0; r < p.h; ++r)
            for (int c = 0; c < p.w; ++c)
                p.bits[static_cast<size_t>(r) * p.w + c] = slot->bitmap.buffer[r * slot->bitmap.pitch + c];
        // A blank glyph such as a space only moves the pen; it must not widen the box.
        if (p.w > 0 && p.h > 0) {
            min_x = std::min(min_x, p.x);
            min_y = std::min(min_y, p.y);
            max_x = std::max(max_x, p.x + p.w);
            max_y = std::max(max_y, p.y + p.h);
        }
        placed.push_back(std::move(p));
        // The advance is in 64ths of a pixel: 640 moves the pen by 10, plus the tracking.
        pen += static_cast<int>(slot->advance.x >> 6) + tracking;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok)
        return false;
    // Still at their starting values: nothing was inked, which gives an empty mask and counts as
    // success.
    if (min_x > max_x) {
        *out = TextMask{};
        return true;
    }
    out->width = max_x - min_x;
    out->height = max_y - min_y;
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
    for (const Placed& p : placed) {
        for (int r = 0; r < p.h; ++r) {
            for (int c = 0; c < p.w; ++c) {
                uint8_t& dst = out->coverage[static_cast<size_t>(p.y - min_y + r) * out->width + (p.x - min_x + c)];
                // Neighbouring boxes may overlap, so the larger coverage wins and an empty corner
                // cannot erase a letter.
                dst = std::max(dst, p.bits[static_cast<size_t>(r) * p.w + c]);
            }
        }
    }
    return true;
}
