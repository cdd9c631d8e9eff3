/*
 * Turns raw pointer input into timeline seeks and motion events, with the state of the drag held
 * in the caller's TimelinePointer. A press on the bar and the release that ends its drag are
 * reported at once by timeline_pointer_input. Moves only leave a mark there, which
 * timeline_pointer_pending collects later, so many moves in one pump cost one event.
 */
#include "platform/timeline_pointer.h"

#include "platform/osd.h"

namespace {

PlatformEvent seek_event(uint32_t ms, bool final)
{
    PlatformEvent event;
    event.kind = PlatformEventKind::timeline_seek;
    event.seek_ms = ms;
    event.seek_final = final;
    return event;
}

}  // namespace

bool timeline_pointer_input(TimelinePointer* pointer, const PointerInput& input, uint64_t now_ms,
                            PlatformEvent* event)
{
    switch (input.action) {
    case PointerAction::press: {
        uint32_t ms = 0;
        // Only a press is tested against the bar; once dragging, a move or release counts by its x
        // alone, even off the bar.
        if (pointer->dragging ||
            !osd_timeline_time_at(now_ms, input.x, input.y, input.width, input.height, &ms))
            return false;
        pointer->dragging = true;
        pointer->seek_pending = false;
        // Kept so that timeline_pointer_end has a position even if no move follows.
        pointer->seek_ms = ms;
        *event = seek_event(ms, false);
        return true;
    }
    case PointerAction::move:
        if (pointer->dragging) {
            pointer->seek_pending = true;
            // Each move overwrites the last: three moves before a report give one seek, to the
            // third position.
            pointer->seek_ms = osd_timeline_time_along(input.x, input.width, input.height);
        } else {
            pointer->moved = true;
        }
        return false;
    case PointerAction::release:
        if (!pointer->dragging)
            return false;
        pointer->dragging = false;
        // An unreported move is dropped, or a non-final seek would follow the final one.
        pointer->seek_pending = false;
        *event = seek_event(osd_timeline_time_along(input.x, input.width, input.height), true);
        return true;
    }
    return false;
}

bool timeline_pointer_pending(TimelinePointer* pointer, PlatformEvent* event)
{
    if (pointer->seek_pending) {
        pointer->seek_pending = false;
        *event = seek_event(pointer->seek_ms, false);
        return true;
    }
    // Reached only when no seek waits; with both waiting, the motion comes out on the next call.
    if (pointer->moved) {
        pointer->moved = false;
        *event = PlatformEvent();
        event->kind = PlatformEventKind::pointer_moved;
        return true;
    }
    return false;
}

bool timeline_pointer_end(TimelinePointer* pointer, PlatformEvent* event)
{
    if (!pointer->dragging)
        return false;
    pointer->dragging = false;
    pointer->seek_pending = false;
    *event = seek_event(pointer->seek_ms, true);
    return true;
}

bool timeline_pointer_dragging(const TimelinePointer& pointer)
{
    return pointer.dragging;
}
