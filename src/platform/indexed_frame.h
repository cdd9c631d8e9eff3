// What the next frame in the back buffer is made of when it is one indexed
// picture seen through one colour table: presentation says so as it lays
// the picture out, and a recording of the frames (the capture) may keep
// the indices and colours instead of the converted pixels. Only a hint:
// whoever uses it checks it against the back buffer, since the true-colour
// frame may change after the picture was laid into it.
#pragma once

#include <cstdint>

struct IndexedFrame {
    const uint8_t* pixels = nullptr;  // width x height indices, rows packed
    int width = 0;
    int height = 0;
    // Each index covers scale x scale display pixels, from display row
    // `top` on, across the display's whole width; rows above and below it
    // are left as they were.
    int scale = 1;
    int top = 0;
    int display_width = 0;
    int display_height = 0;
    // The 256 colours as back-buffer pixels in the display's format,
    // packed as a row of 256 pixels (at most 1024 bytes): colour i is what
    // index i becomes.
    const uint8_t* colours = nullptr;
};

// Called with each picture laid out, and with null when the frame now
// being made is not one picture through one table (a picture averaged down
// to a smaller size). The listener copies what it keeps. One at a time;
// null ends it.
using IndexedFrameListener = void (*)(const IndexedFrame* frame);
void set_indexed_frame_listener(IndexedFrameListener listener);

// Whether a listener wants to hear of pictures (presentation converts the
// colours only then).
bool indexed_frame_wanted();
void note_indexed_frame(const IndexedFrame* frame);
