// FreeType glyph rendering onto an RGB canvas, blended by coverage.
#include "label_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Null means not open. Both handles outlive the calls, so open_label_font and draw_label share
// them until close_label_font.
FT_Library library = nullptr;
FT_Face face = nullptr;

// Does no bounds check: the caller keeps x and y on the canvas. Coverage runs from 0 to 255. A
// channel of 100 under a label channel of 200 at coverage 128 becomes (100 * 127 + 200 * 128) /
// 255 = 150.
void blend_pixel(RgbCanvas* canvas, int x, int y, uint32_t color, int coverage)
{
    uint8_t* p = &canvas->rgb[(static_cast<size_t>(y) * canvas->width + x) * 3];
    const int channel[3] = {static_cast<int>(color >> 16 & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                            static_cast<int>(color & 0xFF)};
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<uint8_t>((p[i] * (255 - coverage) + channel[i] * coverage) / 255);
}

}  // namespace

bool open_label_font(const char* path, int pixel_size, std::string* error)
{
    // The library stays up after a failed font load, so another attempt starts at the face.
    if (!library && FT_Init_FreeType(&library) != 0) {
        *error = "FreeType does not start";
        return false;
    }
    if (FT_New_Face(library, path, 0, &face) != 0) {
        *error = std::string(path) + ": cannot load the font";
        face = nullptr;
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size));
    return true;
}

void close_label_font()
{
    // The face goes first, because ending the library also frees the faces it still owns.
    if (face)
        FT_Done_Face(face);
    if (library)
        FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
}

void draw_label(RgbCanvas* canvas, int x, int y, int max_x, const std::string& text, uint32_t color)
{
    if (!face)
        return;
    int limit = max_x < canvas->width ? max_x : canvas->width;
    int pen = x;
    for (char c : text) {
        // The cast keeps bytes from 128 up from becoming negative character codes. A glyph that
        // fails to load leaves the pen where it is.
        if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        int left = pen + glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while rows grow downwards: baseline 20 with
        // bitmap_top 9 starts at row 11.
        int top = y - glyph->bitmap_top;
        // This also keeps px below the canvas width, so the inner loop tests just the left side.
        if (left + static_cast<int>(bitmap.width) > limit)
            break;  // the label is cut at the cell's edge
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            int py = top + static_cast<int>(row);
            if (py < 0 || py >= canvas->height)
                continue;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                int px = left + static_cast<int>(column);
                if (px < 0)
                    continue;
                int coverage = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column];
                if (coverage)
                    blend_pixel(canvas, px, py, color, coverage);
            }
        }
        // The advance is in 1/64 pixel: 640 moves the pen by 10.
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
}
