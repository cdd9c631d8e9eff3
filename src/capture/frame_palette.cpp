#include "capture/frame_palette.h"

#include <cstdlib>

namespace {

constexpr size_t colour_space = size_t{1} << 24;

// One entry per 24-bit colour: its index + 1 in the frame being indexed,
// 0 for a colour not met. Zeroed pages from calloc cost nothing until a
// colour touches them; after each frame only the entries it set are
// cleared, so a frame touches at most 256 of its pages.
struct ColourTable {
    uint16_t* entries = static_cast<uint16_t*>(std::calloc(colour_space, sizeof(uint16_t)));
    ~ColourTable() { std::free(entries); }
};

uint16_t* colour_table()
{
    thread_local ColourTable table;
    return table.entries;
}

uint32_t colour_at(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

void forget_colours(uint16_t* table, const FramePalette& palette)
{
    for (int i = 0; i < palette.count; ++i)
        table[colour_at(palette.rgb + 3 * i)] = 0;
}

}  // namespace

bool index_frame_colours(const uint8_t* rgb, size_t pixels, uint8_t* indices, FramePalette* palette)
{
    palette->count = 0;
    uint16_t* table = colour_table();
    if (!table)
        return false;
    bool fits = true;
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = rgb + 3 * i;
        uint16_t& entry = table[colour_at(p)];
        if (entry == 0) {
            if (palette->count == 256) {
                fits = false;
                break;
            }
            uint8_t* slot = palette->rgb + 3 * palette->count;
            slot[0] = p[0];
            slot[1] = p[1];
            slot[2] = p[2];
            entry = static_cast<uint16_t>(++palette->count);
        }
        indices[i] = static_cast<uint8_t>(entry - 1);
    }
    forget_colours(table, *palette);
    return fits;
}
