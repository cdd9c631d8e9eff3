/*
 * Fills ranges of a canvas palette, with interpolated ramps or with colours drawn from a picture,
 * and turns levels or pixels into entries of such a range. Reducing a picture takes two steps in a
 * fixed order: choose_colors samples it, splits the samples by median cut, refines the averages
 * and stores them; map_colors or map_colors_apart then reads those entries back and picks one per
 * pixel. The canvas palette is the only link between the steps. Pixels are stored as bytes, so a
 * range must end at entry 255 or below.
 */
#include "assets/palette_tools.h"

#include <algorithm>
#include <cmath>

Rgb ramp_color(const std::vector<RampStop>& stops, float t)
{
    t = clamp01(t);
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            float span = stops[i].at - stops[i - 1].at;
            // Two stops at the same place have no span to divide by; the earlier colour is taken.
            float u = span > 0 ? (t - stops[i - 1].at) / span : 0.0f;
            return mix(stops[i - 1].color, stops[i].color, u);
        }
    }
    return stops.back().color;
}

void set_ramp(Canvas* canvas, int first, int count, const std::vector<RampStop>& stops)
{
    for (int i = 0; i < count; ++i) {
        // The last entry lands exactly on t = 1: five entries get 0, 0.25, 0.5, 0.75 and 1. A
        // single entry takes the start of the ramp.
        float t = count > 1 ? static_cast<float>(i) / (count - 1) : 0.0f;
        canvas->set_color(first + i, ramp_color(stops, t));
    }
}

float bayer4(int x, int y)
{
    static const int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The half step keeps the thresholds between 0.03125 and 0.96875, so a fraction of 0 never
    // rounds up. The masks repeat the matrix every 4 pixels both ways.
    return (matrix[y & 3][x & 3] + 0.5f) / 16.0f;
}

int ramp_index(float t, int first, int count, int x, int y)
{
    // For t = 0.5 and four entries the level is 1.5: pixel (0, 0), threshold 0.031, rounds up to
    // first + 2, while pixel (0, 1), threshold 0.781, stays at first + 1.
    float level = clamp01(t) * (count - 1);
    int base = static_cast<int>(level);
    // The top level has no entry above it to dither with.
    if (base >= count - 1)
        return first + count - 1;
    // The fraction decides against the threshold whether to round up.
    return first + base + ((level - base) > bayer4(x, y) ? 1 : 0);
}

namespace {

struct Box {
    std::vector<Rgb> colors;
};

float component(const Rgb& c, int axis)
{
    return axis == 0 ? c.r : axis == 1 ? c.g : c.b;
}

// Perceptual weights for the distances: green counts most.
float distance2(const Rgb& a, const Rgb& b)
{
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return 0.30f * dr * dr + 0.59f * dg * dg + 0.11f * db * db;
}

// Returns an index into `palette`, not a canvas entry; callers add `first`. On a tie the lower
// index wins.
int nearest(const std::vector<Rgb>& palette, const Rgb& c)
{
    int best = 0;
    float best_d = 1e30f;
    for (size_t i = 0; i < palette.size(); ++i) {
        float d = distance2(palette[i], c);
        if (d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Starts with all samples in one box and halves boxes until there are `count`, then averages each.
// The result can be shorter than `count`, when no box is left with two different colours. No
// samples at all still give one default colour.
std::vector<Rgb> median_cut(std::vector<Rgb> samples, int count)
{
    std::vector<Box> boxes(1);
    boxes[0].colors = std::move(samples);
    while (static_cast<int>(boxes.size()) < count) {
        // Split the box with the widest spread (weighted by its size).
        int pick = -1, pick_axis = 0;
        // The comparison below is strict, so a box of identical colours, whose spread is 0, is
        // never picked.
        float pick_score = 0.0f;
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].colors.size() < 2)
                continue;
            for (int axis = 0; axis < 3; ++axis) {
                float lo = 1e9f, hi = -1e9f;
                for (const Rgb& c : boxes[b].colors) {
                    lo = std::min(lo, component(c, axis));
                    hi = std::max(hi, component(c, axis));
                }
                // The square root lets size count without drowning out spread: 100 colours spread
                // over 0.2 score 2.0, ahead of 25 colours spread over 0.3 with 1.5.
                float score = (hi - lo) * std::sqrt(static_cast<float>(boxes[b].colors.size()));
                if (score > pick_score) {
                    pick_score = score;
                    pick = static_cast<int>(b);
                    pick_axis = axis;
                }
            }
        }
        if (pick < 0)
            break;
        std::vector<Rgb>& colors = boxes[pick].colors;
        std::stable_sort(colors.begin(), colors.end(), [pick_axis](const Rgb& a, const Rgb& b) {
            return component(a, pick_axis) < component(b, pick_axis);
        });
        Box upper;
        // Splits at the median by count, so neither half is empty: five colours leave two below
        // and three above. `colors` refers into `boxes`, so it must be cut down before the
        // push_back, which may move the boxes.
        upper.colors.assign(colors.begin() + colors.size() / 2, colors.end());
        colors.resize(colors.size() / 2);
        boxes.push_back(std::move(upper));
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        Rgb sum;
        for (const Rgb& c : box.colors)
            sum = add(sum, c);
        palette.push_back(box.colors.empty() ? Rgb{} : scale(sum, 1.0f / box.colors.size()));
    }
    return palette;
}

// Each pass assigns every sample to its nearest entry, then moves the entries to the mean of their
// samples. The moves wait until all samples are assigned, so the whole pass compares against the
// same palette.
void refine(std::vector<Rgb>* palette, const std::vector<Rgb>& samples, int passes)
{
    for (int p = 0; p < passes; ++p) {
        std::vector<Rgb> sums(palette->size());
        std::vector<int> counts(palette->size(), 0);
        for (const Rgb& c : samples) {
            int i = nearest(*palette, c);
            sums[i] = add(sums[i], c);
            ++counts[i];
        }
        for (size_t i = 0; i < palette->size(); ++i) {
            // An entry that attracted no sample keeps its colour, which also avoids dividing by
            // zero.
            if (counts[i] > 0)
                (*palette)[i] = scale(sums[i], 1.0f / counts[i]);
        }
    }
}

Rgb clamp_rgb(Rgb c)
{
    return {clamp01(c.r), clamp01(c.g), clamp01(c.b)};
}

}  // namespace

int nearest_entry(const Canvas& canvas, Rgb c, int first, int count)
{
    int best = first;
    float best_d = 1e30f;
    for (int i = first; i < first + count; ++i) {
        float d = distance2(canvas.color(i), c);
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

void choose_colors(const FloatImage& image, Canvas* canvas, int first, int count)
{
    // In a large picture every 3rd pixel of every 3rd row is plenty to
    // find the colours.
    std::vector<Rgb> samples;
    int step = image.pixels.size() > 60000 ? 3 : 1;
    // An image of fewer than three rows keeps all of them; the one-row strip from reduce_colors is
    // thinned only along x.
    int row_step = image.height >= step ? step : 1;
    for (int y = 0; y < image.height; y += row_step)
        for (int x = (y / row_step) % step; x < image.width; x += step)
            samples.push_back(clamp_rgb(image.pixels[static_cast<size_t>(y) * image.width + x]));
    std::vector<Rgb> palette = median_cut(samples, count);
    refine(&palette, samples, 4);
    for (size_t i = 0; i < palette.size(); ++i)
        canvas->set_color(first + static_cast<int>(i), palette[i]);
    // Entries the median cut had no use for are overwritten too, so no old colours stay in the
    // range.
    for (int i = static_cast<int>(palette.size()); i < count; ++i)
        canvas->set_color(first + i, Rgb{});
}

void map_colors(const FloatImage& image, Canvas* canvas, int first, int count, bool dither,
                const std::vector<uint8_t>* mask)
{
    // The colours as the show displays them (64 levels), so that the
    // dithering diffuses the error the viewer will see.
    std::vector<Rgb> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back(canvas->color(first + i));
    // Slot x + 1 belongs to pixel x. The extra slot at each end takes the error spilled past the
    // row's edges, so the loop needs no edge tests.
    std::vector<Rgb> row_error(static_cast<size_t>(image.width) + 2), next_error(row_error.size());
    for (int y = 0; y < image.height; ++y) {
        std::fill(next_error.begin(), next_error.end(), Rgb{});
        for (int x = 0; x < image.width; ++x) {
            size_t i = static_cast<size_t>(y) * image.width + x;
            // A masked pixel keeps its value on the canvas; error that reached it is dropped, not
            // passed on.
            if (mask && !(*mask)[i])
                continue;
            Rgb want = image.pixels[i];
            if (dither)
                want = clamp_rgb(add(want, row_error[x + 1]));
            int k = nearest(palette, want);
            canvas->pixels[i] = static_cast<uint8_t>(first + k);
            if (dither) {
                // Floyd-Steinberg, damped a little so flat areas stay calm.
                Rgb e = scale(add(want, scale(palette[k], -1.0f)), 0.85f);
                // The four shares add up to 16/16 of the damped error: an error of 0.10 becomes
                // 0.085, of which about 0.037 goes right and the rest to the row below.
                row_error[x + 2] = add(row_error[x + 2], scale(e, 7.0f / 16));
                next_error[x] = add(next_error[x], scale(e, 3.0f / 16));
                next_error[x + 1] = add(next_error[x + 1], scale(e, 5.0f / 16));
                next_error[x + 2] = add(next_error[x + 2], scale(e, 1.0f / 16));
            }
        }
        std::swap(row_error, next_error);
    }
}

void reduce_colors(const FloatImage& image, Canvas* canvas, int first, int count, bool dither,
                   const std::vector<uint8_t>* mask)
{
    if (!mask) {
        choose_colors(image, canvas, first, count);
    } else {
        // Gathers the selected pixels into a one-row strip, so that colours outside the mask take
        // no entries from those inside it.
        FloatImage masked(0, 0);
        for (size_t i = 0; i < image.pixels.size(); ++i)
            if ((*mask)[i])
                masked.pixels.push_back(image.pixels[i]);
        masked.width = static_cast<int>(masked.pixels.size());
        masked.height = 1;
        choose_colors(masked, canvas, first, count);
    }
    map_colors(image, canvas, first, count, dither, mask);
}

namespace {

double displayed_brightness(const Canvas& canvas, int entry)
{
    // The shift brings 8-bit components to the 0..63 scale in which `step` is given: 200, 100, 50
    // becomes 50, 25, 12, a brightness of 31.07.
    const uint8_t* c = &canvas.palette[3 * entry];
    return 0.30 * (c[0] >> 2) + 0.59 * (c[1] >> 2) + 0.11 * (c[2] >> 2);
}

}  // namespace

void map_colors_apart(const FloatImage& image, Canvas* canvas, int first, int count, double step,
                      const std::vector<uint8_t>& apart)
{
    std::vector<Rgb> palette;
    std::vector<double> brightness;
    for (int i = 0; i < count; ++i) {
        palette.push_back(canvas->color(first + i));
        brightness.push_back(displayed_brightness(*canvas, first + i));
    }
    std::vector<Rgb> row_error(static_cast<size_t>(image.width) + 2), next_error(row_error.size());
    for (int y = 0; y < image.height; ++y) {
        std::fill(next_error.begin(), next_error.end(), Rgb{});
        for (int x = 0; x < image.width; ++x) {
            size_t i = static_cast<size_t>(y) * image.width + x;
            // Clamping limits the error that builds up when near entries are refused and a distant
            // one has to be taken.
            Rgb want = clamp_rgb(add(image.pixels[i], row_error[x + 1]));
            // Keeps the look back inside the row: at x = 0 nothing is compared, and at x = 1 one
            // pixel at most.
            int lags = std::min<int>(apart[i], x);
            int best = -1, nearest_any = 0;
            float best_d = 1e30f, any_d = 1e30f;
            for (int k = 0; k < count; ++k) {
                float d = distance2(palette[k], want);
                if (d < any_d) {
                    any_d = d;
                    nearest_any = k;
                }
                bool far_enough = true;
                // The pixels to the left were written earlier in this same row, so subtracting
                // `first` gives a valid index. With a step of 4 and a left neighbour at 20, an
                // entry at 18 is refused and one at 24 is allowed.
                for (int lag = 1; lag <= lags; ++lag)
                    far_enough = far_enough && std::fabs(brightness[k] - brightness[canvas->pixels[i - lag] - first]) >= step;
                if (far_enough && d < best_d) {
                    best_d = d;
                    best = k;
                }
            }
            int k = best >= 0 ? best : nearest_any;
            canvas->pixels[i] = static_cast<uint8_t>(first + k);
            // Floyd-Steinberg, undamped: the alternation is meant.
            Rgb e = add(want, scale(palette[k], -1.0f));
            row_error[x + 2] = add(row_error[x + 2], scale(e, 7.0f / 16));
            next_error[x] = add(next_error[x], scale(e, 3.0f / 16));
            next_error[x + 1] = add(next_error[x + 1], scale(e, 5.0f / 16));
            next_error[x + 2] = add(next_error[x + 2], scale(e, 1.0f / 16));
        }
        std::swap(row_error, next_error);
    }
}
