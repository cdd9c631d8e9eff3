// The frame on screen as a folder capture writes it. Where presentation
// says the back buffer holds one indexed picture through one colour table
// (platform/indexed_frame.h), and every pixel of the back buffer bears it
// out, the frame is kept as those indices with the colours they show: no
// RGB to make, no colours to find again, a third of the bytes to
// compress. Any other frame (a picture averaged down, a back buffer that
// changed since its picture was laid out) is decoded to RGB as before.
// Either way the file decodes to the pixels of the back buffer.
#pragma once

#include <memory>

#include "capture/png_queue.h"
#include "platform/display.h"

// Starts and stops listening to presentation; stopping lets go of the
// frames kept.
void png_frames_start();
void png_frames_stop();

// Takes the back buffer just flipped as the frame on screen: the same
// frame object as before when it shows the same picture.
void png_frames_update(const uint8_t* pixels, int pitch, const PixelFormatInfo& format, int width, int height);

// The frame on screen; before the first update, black at width x height.
std::shared_ptr<const PngFrame> png_frames_shown(int width, int height);
