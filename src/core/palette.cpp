#include "core/palette.h"

#include <cstring>

#include "core/state.h"

namespace {

// The 6-bit VGA components become 8 bits here: the whole 0x00RRGGBB value is
// shifted by 2, so a component above 63 carries its top bits into the next
// one up (intended: it is what the palettes were made against).
uint32_t table_entry(uint8_t red, uint8_t green, uint8_t blue)
{
    return (static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue) << 2;
}

}  // namespace

void set_palette(const uint8_t* palette)
{
    for (int i = 0; i < 256; ++i)
        color_table[i] = table_entry(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

void set_palette_entry(int index, uint8_t red, uint8_t green, uint8_t blue)
{
    color_table[index & 255] = table_entry(red, green, blue);
}

void fade_palette_step(uint8_t* current, const uint8_t* target)
{
    // Components compare as signed bytes; for 0..63 that is the same as unsigned.
    for (int i = 0; i < 256; ++i) {
        int8_t* c = reinterpret_cast<int8_t*>(current + 3 * i);
        const int8_t* t = reinterpret_cast<const int8_t*>(target + 3 * i);
        for (int k = 0; k < 3; ++k) {
            if (c[k] > t[k])
                c[k] = static_cast<int8_t>(c[k] - 1);
        }
        for (int k = 0; k < 3; ++k) {
            if (c[k] < t[k])
                c[k] = static_cast<int8_t>(c[k] + 1);
        }
    }
}

void blit_clipped(int32_t x, int32_t y, int32_t width, int32_t height, const uint8_t* source,
                  int32_t clip_x, int32_t clip_y, int32_t clip_width, int32_t clip_height,
                  uint8_t* destination)
{
    int32_t right = clip_x + clip_width;
    int32_t bottom = clip_y + clip_height;
    if (x >= right || y >= bottom || x + width < clip_x || y + height < clip_y)
        return;
    int32_t skip_x = 0, skip_y = 0;
    int32_t visible_width = width, visible_height = height;
    if (x < clip_x) {
        skip_x = clip_x - x;
        visible_width = width - skip_x;
        x = clip_x;
    }
    if (y < clip_y) {
        skip_y = clip_y - y;
        visible_height = height - skip_y;
        y = clip_y;
    }
    if (x + visible_width >= right)
        visible_width = right - x;
    if (y + visible_height >= bottom)
        visible_height = bottom - y;
    if (visible_width <= 0 || visible_height <= 0)
        return;
    // row_offsets has 480 rows; a clip rectangle reaching past them is not
    // something the show passes, and nothing is written for such rows.
    if (y < 0 || y >= 480)
        return;
    const uint8_t* from = source + static_cast<ptrdiff_t>(skip_y) * width + skip_x;
    uint8_t* to = destination + row_offsets[y] + x;
    for (int32_t row = 0; row < visible_height; ++row) {
        std::memcpy(to, from, static_cast<size_t>(visible_width));
        from += width;
        to += clip_width;
    }
}

void copy_below_threshold(uint8_t* destination, const uint8_t* source, const uint8_t* threshold,
                          int32_t bias)
{
    constexpr int count = 640 * 480;
    // Bytes are 0..255: from a bias of 256 up no pixel passes, from -256
    // down every pixel does.
    if (bias >= 256)
        return;
    if (bias <= -256) {
        std::memcpy(destination, source, count);
        return;
    }
    // source < threshold - bias, as source + bias < threshold: both sides
    // are -255..510, exact in 16 bits. Written as a select that stores every
    // byte (a pixel that does not pass gets its own value back), so that the
    // loop runs on whole vectors instead of a branch per pixel.
    const int16_t b = static_cast<int16_t>(bias);
    for (int i = 0; i < count; ++i) {
        int16_t moved = static_cast<int16_t>(source[i] + b);
        destination[i] = moved < static_cast<int16_t>(threshold[i]) ? source[i] : destination[i];
    }
}
