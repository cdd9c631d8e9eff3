/*
 * Scales and crops a picture to the size a rule asks for. The rule first settles the output size
 * and the rectangle of the source it covers; that rectangle is then resampled along columns and
 * along rows with per-axis weight lists. The work is done on linear light premultiplied by alpha,
 * which is also the form of the result, and a last step turns such a picture into sRGB bytes. A
 * text for the user describes what was done.
 */
#include "picture_fit.h"

#include <algorithm>
#include <cmath>

#include "colour.h"
#include "core/format_text.h"

namespace {

// One weighted source pixel. The weights for an output pixel add up to about 1, so brightness is
// kept.
struct Tap {
    int source;
    float weight;
};

// For each of `count` outputs along one axis, the source pixels it takes
// from the span [start, start + span) of a source `size` pixels long.
std::vector<std::vector<Tap>> axis_taps(int size, double start, double span, int count)
{
    // Shrinking 5 pixels to 2 gives a scale of 2.5: output 0 covers 0 to 2.5 and takes pixels 0, 1
    // and 2 with weights 0.4, 0.4 and 0.2.
    std::vector<std::vector<Tap>> taps(static_cast<size_t>(count));
    double scale = span / count;  // source pixels per output pixel
    for (int i = 0; i < count; ++i) {
        std::vector<Tap>& t = taps[static_cast<size_t>(i)];
        if (scale >= 1.0) {
            // Area averaging: each source pixel weighs as much as it overlaps.
            double from = start + i * scale, to = from + scale;
            for (int j = static_cast<int>(std::floor(from)); j < static_cast<int>(std::ceil(to)); ++j) {
                double overlap = std::min(to, j + 1.0) - std::max(from, static_cast<double>(j));
                // Drops slivers that come from rounding when an edge falls on a pixel boundary.
                if (overlap > 1e-9)
                    t.push_back({std::clamp(j, 0, size - 1), static_cast<float>(overlap / scale)});
            }
        } else {
            // Enlarging blends the two nearest pixel centres. From 2 pixels to 4, output 1 has its
            // centre at 0.25, so it takes 0.75 of pixel 0 and 0.25 of pixel 1. Output 0 lies at
            // -0.25, and the clamp makes both taps pixel 0.
            double centre = start + (i + 0.5) * scale - 0.5;
            int j = static_cast<int>(std::floor(centre));
            float f = static_cast<float>(centre - j);
            t.push_back({std::clamp(j, 0, size - 1), 1.0f - f});
            t.push_back({std::clamp(j + 1, 0, size - 1), f});
        }
    }
    return taps;
}

std::string crop_text(int scaled_width, int scaled_height, int width, int height)
{
    std::string text;
    int columns = scaled_width - width, rows = scaled_height - height;
    if (columns > 1)
        text += format_text(", cropped %d columns each side", columns / 2);
    else if (columns == 1)
        text += ", cropped 1 column";
    if (rows > 1)
        text += format_text(", cropped %d rows at the top and at the bottom", rows / 2);
    else if (rows == 1)
        text += ", cropped 1 row";
    return text;
}

}  // namespace

// For `within` and `width`, a picture smaller than the limit passes as it is, so the former never
// enlarges and the latter accepts any lower height.
bool fit_keeps_size(const InputPicture& input, const FitRule& rule)
{
    switch (rule.kind) {
    case FitKind::fill:
        return input.width == rule.width && input.height == rule.height;
    case FitKind::within:
        return input.width <= rule.width && input.height <= rule.height;
    case FitKind::width:
        return input.width == rule.width && input.height <= rule.height;
    }
    return false;
}

void fit_picture(const InputPicture& input, const FitRule& rule, LinearPicture* out, std::string* what)
{
    const int w = input.width, h = input.height;
    int out_w = w, out_h = h;
    double x0 = 0, y0 = 0, span_w = w, span_h = h;
    if (fit_keeps_size(input, rule)) {
        *what = format_text("kept at %dx%d", w, h);
    } else if (rule.kind == FitKind::fill) {
        // The larger ratio makes the picture cover the whole target. For 800x600 into 320x200, s
        // is 0.4, the span is 800x500 and y0 is 50: the picture scales to 320x240 and loses 20
        // rows at each end.
        double s = std::max(static_cast<double>(rule.width) / w, static_cast<double>(rule.height) / h);
        out_w = rule.width;
        out_h = rule.height;
        span_w = rule.width / s;
        span_h = rule.height / s;
        x0 = (w - span_w) / 2;
        y0 = (h - span_h) / 2;
        // Used for the message only; the max keeps rounding from reporting a size below the
        // target.
        int scaled_w = std::max(out_w, static_cast<int>(std::lround(w * s)));
        int scaled_h = std::max(out_h, static_cast<int>(std::lround(h * s)));
        *what = format_text("scaled %dx%d to %dx%d", w, h, scaled_w, scaled_h) +
                crop_text(scaled_w, scaled_h, out_w, out_h);
    } else if (rule.kind == FitKind::within) {
        double s = std::min(static_cast<double>(rule.width) / w, static_cast<double>(rule.height) / h);
        // The lower bound keeps a very thin picture from rounding to nothing: 1000x1 within
        // 100x100 would otherwise get a height of 0.
        out_w = std::clamp(static_cast<int>(std::lround(w * s)), 1, rule.width);
        out_h = std::clamp(static_cast<int>(std::lround(h * s)), 1, rule.height);
        *what = format_text("scaled %dx%d down to %dx%d", w, h, out_w, out_h);
    } else {
        double s = static_cast<double>(rule.width) / w;
        out_w = rule.width;
        int scaled_h = std::max(1, static_cast<int>(std::lround(h * s)));
        out_h = std::min(scaled_h, rule.height);
        // y0 stays 0, so any cut comes off the bottom. For 640x600 at width 320 and height limit
        // 200, s is 0.5 and the span is the first 400 source rows.
        span_h = out_h / s;
        *what = format_text("scaled %dx%d to %dx%d", w, h, out_w, scaled_h);
        if (scaled_h > out_h)
            *what += format_text(", cut to its first %d rows", out_h);
    }
    // Source to linear premultiplied.
    std::vector<float> source(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // Premultiplying keeps the hidden colour of transparent pixels out of the averages: opaque
        // red averaged with clear green gives half-covered red with no green.
        float a = input.rgba[4 * i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            source[4 * i + c] = srgb_to_linear(input.rgba[4 * i + c]) * a;
        source[4 * i + 3] = a;
    }
    out->width = out_w;
    out->height = out_h;
    if (out_w == w && out_h == h && x0 == 0 && y0 == 0 && span_w == w && span_h == h) {
        out->pixels = std::move(source);
        return;
    }
    // Columns, then rows.
    std::vector<std::vector<Tap>> across = axis_taps(w, x0, span_w, out_w);
    std::vector<std::vector<Tap>> down = axis_taps(h, y0, span_h, out_h);
    // Holds the picture at its new width but still with the source's h rows; the second pass
    // reduces or extends the rows. Both buffers start at zero because the taps add into them.
    std::vector<float> wide(static_cast<size_t>(out_w) * h * 4, 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < out_w; ++x) {
            float* o = &wide[(static_cast<size_t>(y) * out_w + x) * 4];
            for (const Tap& t : across[static_cast<size_t>(x)]) {
                const float* s = &source[(static_cast<size_t>(y) * w + t.source) * 4];
                for (int c = 0; c < 4; ++c)
                    o[c] += s[c] * t.weight;
            }
        }
    out->pixels.assign(static_cast<size_t>(out_w) * out_h * 4, 0.0f);
    for (int y = 0; y < out_h; ++y)
        for (const Tap& t : down[static_cast<size_t>(y)])
            for (int x = 0; x < out_w; ++x) {
                float* o = &out->pixels[(static_cast<size_t>(y) * out_w + x) * 4];
                const float* s = &wide[(static_cast<size_t>(t.source) * out_w + x) * 4];
                for (int c = 0; c < 4; ++c)
                    o[c] += s[c] * t.weight;
            }
}

// Alpha can simply be dropped, since a premultiplied colour already equals that colour laid over
// black.
std::vector<uint8_t> srgb_over_black(const LinearPicture& picture)
{
    size_t n = static_cast<size_t>(picture.width) * picture.height;
    std::vector<uint8_t> rgb(n * 3);
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = linear_to_srgb(picture.pixels[4 * i + c]);
    return rgb;
}
