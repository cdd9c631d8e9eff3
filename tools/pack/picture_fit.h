// Fitting a pack maker's picture to the size its scene reads: scaled and
// cropped to fill (never stretched), or scaled down to fit inside a bound
// when the scene takes any size. Area averaging when shrinking, linear
// interpolation when enlarging, both in linear light with premultiplied
// alpha, so that edges against transparency do not darken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture_input.h"

enum class FitKind {
    fill,    // exactly width x height: scaled to cover it, the rest cropped evenly
    within,  // at most width x height: scaled down (never up) to fit, aspect kept
    width,   // exactly `width` wide, as high as the aspect makes it (at most `height` rows)
};

struct FitRule {
    FitKind kind = FitKind::fill;
    int width = 0;
    int height = 0;
};

// A fitted picture in linear light: r, g, b premultiplied by alpha, and
// alpha, 0..1, four floats a pixel.
struct LinearPicture {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;

    const float* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Fits `input` by `rule`; *what says what was done ("scaled 1920x1080 to
// 356x200, cropped 18 columns each side", "kept at 320x200").
void fit_picture(const InputPicture& input, const FitRule& rule, LinearPicture* out, std::string* what);

// True when the rule keeps the picture as it is (its size already fits), so
// that its pixels can be taken one for one.
bool fit_keeps_size(const InputPicture& input, const FitRule& rule);

// The fitted picture over black as 8-bit sRGB, three bytes a pixel.
std::vector<uint8_t> srgb_over_black(const LinearPicture& picture);
