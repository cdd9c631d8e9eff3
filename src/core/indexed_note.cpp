/*
 * Passes on the indexed layout behind a true-colour frame, or null when there is none to give, and
 * only while one is wanted.
 */
#include "core/indexed_note.h"

#include "core/display.h"
#include "core/state.h"
#include "platform/indexed_frame.h"

void note_indexed_layout(const uint8_t* frame, int width, int height, const uint32_t* table, int scale, int top)
{
    if (!indexed_frame_wanted())
        return;
    if (!row_converter) {
        note_indexed_frame(nullptr);
        return;
    }
    // The colours as the row converter puts them into the back buffer.
    uint8_t colours[256 * 4];
    // The table is converted as one row of 256 pixels; 24-bit output fills 768 of the 1024 bytes.
    row_converter(table, colours, 256);
    IndexedFrame laid{};
    laid.pixels = frame;
    laid.width = width;
    laid.height = height;
    laid.scale = scale;
    laid.top = top;
    laid.display_width = display_width;
    laid.display_height = display_height;
    laid.colours = colours;
    // Both laid and colours are locals, so their pointers die on return.
    note_indexed_frame(&laid);
}

void note_not_indexed()
{
    if (indexed_frame_wanted())
        note_indexed_frame(nullptr);
}
