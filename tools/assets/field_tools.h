// Operations on float fields shared by the pictures: blur, distance to a
// shape's edge, sampling, and conversion from text masks.
#pragma once

#include "assets/canvas.h"
#include "assets/text.h"

// Box blur of the given radius, `passes` times (three passes look
// Gaussian). `wrap` treats the field as tiling; otherwise edges clamp.
void blur(Field* field, int radius, int passes, bool wrap);

// For each cell inside the shape (value >= 0.5), the distance in pixels to
// the nearest cell outside; 0 outside. Chamfer 3-4 approximation.
Field inside_distance(const Field& shape);

// Bilinear sample with clamped edges.
float sample(const Field& field, float x, float y);

// Bilinear sample with wrapping edges.
float sample_wrapped(const Field& field, float x, float y);

// A text mask placed at (x, y) in a field of the given size, 0..1.
Field mask_field(const TextMask& mask, int width, int height, int x, int y);

// Gradient by central differences (clamped edges).
void gradient_at(const Field& field, int x, int y, float* dx, float* dy);
