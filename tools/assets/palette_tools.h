// Palettes for the pictures: colour ramps laid over a range of entries,
// ordered dithering between ramp levels, and a median-cut reduction of a
// rendered picture to a range of entries.
#pragma once

#include <vector>

#include "assets/canvas.h"

struct RampStop {
    float at;   // 0..1 along the ramp
    Rgb color;
};

// Entries first .. first + count - 1 take the colours of the stops,
// interpolated linearly (stops sorted by `at`, first at 0, last at 1).
void set_ramp(Canvas* canvas, int first, int count, const std::vector<RampStop>& stops);

// The colour of a ramp at t (0..1), as set_ramp computes it.
Rgb ramp_color(const std::vector<RampStop>& stops, float t);

// A 4x4 Bayer threshold for pixel (x, y), in 0..1 (exclusive).
float bayer4(int x, int y);

// The entry of a `count`-entry ramp at `first` for level t (0..1), with
// ordered dithering between the two nearest entries.
int ramp_index(float t, int first, int count, int x, int y);

// Reduces `image` to `count` colours placed at entries first.. of the
// canvas palette (median cut, refined by a few k-means passes), then maps
// every pixel to the nearest of them, with error diffusion when `dither`.
// Pixels where `mask` is given and 0 are left alone.
void reduce_colors(const FloatImage& image, Canvas* canvas, int first, int count, bool dither,
                   const std::vector<uint8_t>* mask = nullptr);

// The two halves of reduce_colors: choose `count` colours for entries
// first.. from a training picture (which may hold more than the picture
// mapped later, such as brightened copies of it), then map a picture to
// the nearest of them.
void choose_colors(const FloatImage& training, Canvas* canvas, int first, int count);
void map_colors(const FloatImage& image, Canvas* canvas, int first, int count, bool dither,
                const std::vector<uint8_t>* mask = nullptr);

// Like map_colors with error diffusion, but pixel i never takes an entry
// whose brightness (as the show displays it, 0..63) lies within `step` of
// the entries of the `apart[i]` pixels just left of it (0, 1 or 2): a
// smooth tone comes out as a fine alternation of a darker and a brighter
// entry around it, which any sideways shift of a pixel or two changes.
// Where no entry is that far, the pixel takes the nearest.
void map_colors_apart(const FloatImage& image, Canvas* canvas, int first, int count, double step,
                      const std::vector<uint8_t>& apart);

// Maps one colour to the nearest entry among first .. first + count - 1.
int nearest_entry(const Canvas& canvas, Rgb c, int first, int count);
