/*
 * Holds one listener for the whole process and hands it each noted frame, null included.
 */
#include "platform/indexed_frame.h"

namespace {
IndexedFrameListener listener = nullptr;
}

void set_indexed_frame_listener(IndexedFrameListener new_listener)
{
    listener = new_listener;
}

bool indexed_frame_wanted()
{
    return listener != nullptr;
}

void note_indexed_frame(const IndexedFrame* frame)
{
    if (listener)
        listener(frame);
}
