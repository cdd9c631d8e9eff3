/*
 * Keeps one record of how the true-colour frame was last filled, so that a display can be given
 * the indexed picture behind it. Presentation reports each lookup or clear; the indices and
 * colours are copied then, so later changes to the caller's buffers do not reach the record. A
 * query answers only while the frame's address, the sizes and some sampled pixels still agree. The
 * pointer it returns leads into the record, which the next report overwrites.
 */
#include "core/true_color_source.h"

#include <cstring>
#include <vector>

#include "core/display.h"
#include "core/state.h"
#include "platform/display.h"
#include "platform/indexed_source.h"

namespace {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

bool contains(const Rect& outer, const Rect& inner)
{
    // An empty inner rectangle lies inside any other. After a clear the known picture is empty, so
    // the first lookup keeps the outside black.
    return inner.width == 0 || inner.height == 0 ||
           (outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.width >= inner.x + inner.width &&
            outer.y + outer.height >= inner.y + inner.height);
}

struct Known {
    const uint32_t* true_color = nullptr;  // none: nothing known
    bool indexed = false;                  // false: all black
    std::vector<uint8_t> indices;
    uint32_t table[256] = {};
    uint8_t colours[256 * 4] = {};
    Rect picture;                          // where the indices landed
    bool outside_black = false;            // everything outside `picture` is 0
    // Points into indices and colours above, so it is rebuilt after each change to them; assigning
    // the vector may move its data.
    IndexedFrameSource source;
};
Known known;

}  // namespace

void note_true_color_looked_up(const uint32_t* true_color, const uint8_t* frame, int width, int height, int scale,
                               int x, int y, const uint32_t* table)
{
    if (!platform_display_takes_sources() || !row_converter) {
        known.true_color = nullptr;
        return;
    }
    Rect picture = {x, y, width * scale, height * scale};
    bool same_frame = known.true_color == true_color;
    // Worked out before the old picture is overwritten. The outside stays black only if the new
    // picture covers the old one: after 640x400 at (0, 40), a 320x200 picture at (160, 140) leaves
    // old pixels around it.
    known.outside_black = same_frame && known.outside_black && contains(picture, known.picture);
    if (picture.x == 0 && picture.y == 0 && picture.width == screen_width && picture.height == screen_height)
        known.outside_black = true;  // nothing is outside
    known.true_color = true_color;
    known.indexed = true;
    known.indices.assign(frame, frame + static_cast<size_t>(width) * height);
    std::memcpy(known.table, table, sizeof known.table);
    row_converter(known.table, known.colours, 256);
    known.picture = picture;
    known.source = {known.indices.data(), width, height, scale, x, y, known.colours, known.outside_black};
}

void note_true_color_black(const uint32_t* true_color)
{
    // Without a display that takes sources, or a converter, the address stays null and queries
    // find nothing.
    known.true_color = platform_display_takes_sources() && row_converter ? true_color : nullptr;
    known.indexed = false;
    known.picture = Rect();
    known.outside_black = true;
    // No picture: one index 0 of a black colour over the whole frame.
    known.indices.assign(1, 0);
    std::memset(known.table, 0, sizeof known.table);
    std::memset(known.colours, 0, sizeof known.colours);
    known.source = {known.indices.data(), 1, 1, 1, 0, 0, known.colours, true};
}

void note_true_color_unknown()
{
    known.true_color = nullptr;
}

const IndexedFrameSource* true_color_source(const uint32_t* true_color)
{
    if (!true_color || known.true_color != true_color || !row_converter || display_width != screen_width ||
        display_height != screen_height)
        return nullptr;
    // A cleared frame is checked by its first and last pixel only.
    if (!known.indexed)
        return true_color[0] == 0 && true_color[static_cast<size_t>(screen_width) * screen_height - 1] == 0
                   ? &known.source
                   : nullptr;
    // A few pixels spread over the picture, as a check that nobody wrote
    // into the frame since it was looked up.
    const IndexedFrameSource& s = known.source;
    for (int k = 0; k < 16; ++k) {
        // The steps wrap round the picture to spread the samples: in 320x200, k = 0 gives (5, 3)
        // and k = 4 gives (73, 47).
        int px = (k * 97 + 5) % s.width, py = (k * 61 + 3) % s.height;
        uint32_t want = known.table[s.indices[static_cast<size_t>(py) * s.width + px]];
        // The top left pixel of the index's block. With scale 2 at (0, 40) on a 640 wide frame,
        // (5, 3) lands in row 46, column 10, which is pixel 29450.
        size_t at = static_cast<size_t>(s.y + py * s.scale) * screen_width + s.x + px * s.scale;
        if (true_color[at] != want)
            return nullptr;
    }
    return &known.source;
}
