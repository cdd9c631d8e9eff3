#include "platform/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace {

// Rows per frame row for `factor` columns per frame column, in whole
// numbers: the nearest to factor x aspect, at least 1.
int whole_row_factor(int factor, double aspect)
{
    return std::max(1, static_cast<int>(std::lround(factor * aspect)));
}

int ceil_div(int a, int b)
{
    return (a + b - 1) / b;
}

}  // namespace

double pixel_aspect(int frame_width, int frame_height, PictureAspect aspect)
{
    if (aspect == PictureAspect::square || frame_width <= 0 || frame_height <= 0)
        return 1.0;
    // The picture as a whole is 4:3: each row is as tall as 4:3 needs.
    return (3.0 * frame_width) / (4.0 * frame_height);
}

PictureFit fit_picture(int frame_width, int frame_height, int output_width, int output_height,
                       PictureAspect aspect, bool integer_scale)
{
    PictureFit fit;
    if (frame_width <= 0 || frame_height <= 0 || output_width <= 0 || output_height <= 0)
        return fit;
    double row_aspect = pixel_aspect(frame_width, frame_height, aspect);
    if (integer_scale) {
        int best = 0;
        for (int n = 1; frame_width * n <= output_width; ++n) {
            if (frame_height * whole_row_factor(n, row_aspect) <= output_height)
                best = n;
        }
        if (best > 0) {
            fit.factor_x = best;
            fit.factor_y = whole_row_factor(best, row_aspect);
            fit.width = frame_width * fit.factor_x;
            fit.height = frame_height * fit.factor_y;
            fit.x = (output_width - fit.width) / 2;
            fit.y = (output_height - fit.height) / 2;
            return fit;
        }
    }
    // The largest rectangle of the picture's shape that fits, rounded to
    // whole output pixels.
    double shown_height = frame_height * row_aspect;
    double scale = std::min(output_width / static_cast<double>(frame_width), output_height / shown_height);
    fit.width = std::clamp(static_cast<int>(std::lround(frame_width * scale)), 1, output_width);
    fit.height = std::clamp(static_cast<int>(std::lround(shown_height * scale)), 1, output_height);
    fit.x = (output_width - fit.width) / 2;
    fit.y = (output_height - fit.height) / 2;
    // Nearest neighbour up to the next whole factor at or above the final
    // size, so that the linear step only ever shrinks a little.
    fit.factor_x = std::max(1, ceil_div(fit.width, frame_width));
    fit.factor_y = std::max(1, ceil_div(fit.height, frame_height));
    return fit;
}

void window_size_for_scale(int frame_width, int frame_height, int scale, PictureAspect aspect,
                           bool integer_scale, int* width, int* height)
{
    double row_aspect = pixel_aspect(frame_width, frame_height, aspect);
    *width = frame_width * scale;
    if (integer_scale)
        *height = frame_height * whole_row_factor(scale, row_aspect);
    else
        *height = static_cast<int>(std::lround(frame_height * row_aspect * scale));
}
