// Where the finished picture goes on a screen or in a window of any size:
// scaled to fit with its aspect kept, centred between black bars. The
// backend scales in two steps: first up by whole factors with nearest
// neighbour into an intermediate picture, then once with linear filtering
// to the final rectangle, so that pixels stay crisp and evenly sized.
// Pure arithmetic, no platform calls.
#pragma once

#include "platform/display.h"

struct PictureFit {
    // The destination rectangle inside the output, in output pixels.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Whole factors of the nearest-neighbour step (columns, rows); the
    // intermediate picture is frame width x factor_x by frame height x factor_y.
    int factor_x = 1;
    int factor_y = 1;
};

// The height of one frame row relative to its width on the screen: 1.2 for
// 320x200 shown as 4:3, 1 for square pixels (and for 640x480, already 4:3).
double pixel_aspect(int frame_width, int frame_height, PictureAspect aspect);

// Fits a frame_width x frame_height frame into an output of output_width x
// output_height. With integer_scale the frame's columns and rows are
// repeated a whole number of times each (the rows as near the pixel aspect
// as whole numbers allow), falling back to a plain fit only when even one
// time does not fit.
PictureFit fit_picture(int frame_width, int frame_height, int output_width, int output_height,
                       PictureAspect aspect, bool integer_scale);

// The window size for --scale N: the frame scaled N times across, its
// rows by N times the pixel aspect (a whole number with integer_scale).
void window_size_for_scale(int frame_width, int frame_height, int scale, PictureAspect aspect,
                           bool integer_scale, int* width, int* height);
