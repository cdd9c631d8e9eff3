/*
 * Resamples a frame to planar 4:2:0 in two passes. Each distinct frame row is first turned into
 * full-resolution luma and packed chroma, then scaled across into the next free row of the across
 * buffers; afterwards every output row is mixed from two of those rows. Both passes follow tap
 * tables that frame_scaler_prepare works out once, so it must have succeeded before
 * scale_frame_to_yuv420 runs. The row buffers live in the FrameScaler and are overwritten by each
 * frame, so one scaler serves one conversion at a time.
 */
#include "capture/scaled_yuv420.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "capture/capture.h"
#include "capture/yuv420.h"

namespace {

// The formulas give 16 for luma and 128 for chroma. Cb and Cr of black are equal, so one chroma
// value serves both planes.
const uint8_t black_luma = luma_of(0, 0, 0);
const uint8_t black_chroma = blue_difference_of_sum(0, 0, 0);

// One row scaled across, inside the picture: each output sample from its
// two taps, luma from `y`, both chroma planes at once from `uv` (each
// 16-bit half mixed on its own: neither can carry into the other).
void scale_across(const uint8_t* y, const uint32_t* uv, const FrameScaler& s, int scale, uint8_t* y_out,
                  uint8_t* u_out, uint8_t* v_out)
{
    // `scale` picks the tap table, and only entries 1 and 2 are filled by frame_scaler_prepare.
    const ScaleTaps& lt = s.luma_columns[scale];
    for (int i = s.luma_begin; i < s.luma_end; ++i) {
        unsigned w = lt.weight[i];
        // The weights add up to 256 and the 128 rounds to nearest: samples 100 and 200 with w = 64
        // give (19200 + 12800 + 128) >> 8 = 125.
        y_out[i] = static_cast<uint8_t>((y[lt.first[i]] * (256 - w) + y[lt.second[i]] * w + 128) >> 8);
    }
    const ScaleTaps& ct = s.chroma_columns[scale];
    for (int i = s.chroma_begin; i < s.chroma_end; ++i) {
        uint32_t w = ct.weight[i];
        // The constant adds the rounding 128 to each half. A half reaches at most 255 * 256 + 128
        // = 65408, which still fits its 16 bits.
        uint32_t mixed = (uv[ct.first[i]] * (256 - w) + uv[ct.second[i]] * w + 0x00800080u) >> 8;
        u_out[i] = static_cast<uint8_t>(mixed);
        v_out[i] = static_cast<uint8_t>(mixed >> 16);
    }
}

// Two scaled rows mixed into one output row.
void mix_rows(const uint8_t* a, const uint8_t* b, unsigned w, size_t count, uint8_t* out)
{
    // Mixing a row with itself would return the same bytes, so a copy is exact. The pointers are
    // equal when both taps lead to the same stored row.
    if (w == 0 || a == b) {
        std::memcpy(out, a, count);
        return;
    }
    unsigned keep = 256 - w;
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>((a[i] * keep + b[i] * w + 128) >> 8);
}

void scale_down(const std::vector<uint8_t>& across, const std::vector<int>& across_of, size_t row_bytes,
                const ScaleTaps& rows, uint8_t bar, uint8_t* out)
{
    for (size_t r = 0; r < rows.first.size(); ++r) {
        uint8_t* line = out + r * row_bytes;
        // Bar rows are written too, so that every byte of the plane is set on each frame.
        if (rows.first[r] < 0) {
            std::memset(line, bar, row_bytes);
            continue;
        }
        // The taps name frame rows, while `across` holds only the distinct ones; across_of leads
        // from one to the other.
        mix_rows(across.data() + static_cast<size_t>(across_of[static_cast<size_t>(rows.first[r])]) * row_bytes,
                 across.data() + static_cast<size_t>(across_of[static_cast<size_t>(rows.second[r])]) * row_bytes,
                 rows.weight[r], row_bytes, line);
    }
}

// The taps of `taps` inside the picture, as [begin, end), in frame pixels
// divided by `scale`.
ScaleTaps divided(const ScaleTaps& taps, int scale)
{
    ScaleTaps out = taps;
    for (size_t i = 0; i < out.first.size(); ++i) {
        // A bar must be skipped: -1 / 2 is 0 in integer division and would turn it into the
        // picture's first sample.
        if (out.first[i] < 0)
            continue;
        out.first[i] /= scale;
        out.second[i] /= scale;
        // With scale 2, taps 4 and 5 both become 2 and need no mixing, while 5 and 6 become 2 and
        // 3 and keep their weight.
        if (out.first[i] == out.second[i])
            out.weight[i] = 0;
    }
    return out;
}

// Finds the one unbroken run of taps that are not bars; scale_taps yields a single run because its
// centres only rise. Without any picture sample both ends equal the count, and loops over the
// range do nothing.
void inside(const ScaleTaps& taps, int* begin, int* end)
{
    int n = static_cast<int>(taps.first.size());
    *begin = 0;
    while (*begin < n && taps.first[static_cast<size_t>(*begin)] < 0)
        ++*begin;
    *end = *begin;
    while (*end < n && taps.first[static_cast<size_t>(*end)] >= 0)
        ++*end;
}

uint32_t packed_chroma(uint8_t blue, uint8_t red)
{
    return blue | static_cast<uint32_t>(red) << 16;
}

}  // namespace

ScaleTaps scale_taps(int count, int step, int start, int length, int frame, int factor)
{
    ScaleTaps taps;
    // Every sample starts as a bar, so the early return and the skipped samples below need no
    // further work.
    taps.first.assign(static_cast<size_t>(count), -1);
    taps.second.assign(static_cast<size_t>(count), -1);
    taps.weight.assign(static_cast<size_t>(count), 0);
    if (length <= 0 || frame <= 0 || factor <= 0)
        return taps;
    int whole = frame * factor;  // samples of the whole-factor picture
    for (int i = 0; i < count; ++i) {
        // The centre of the output sample, in output pixels.
        double centre = i * step + step / 2.0;
        if (centre < start || centre >= start + length)
            continue;
        // In the whole-factor picture, whose sample k is centred at k + 0.5.
        double at = (centre - start) * whole / length - 0.5;
        // floor, not a plain cast: left of the first centre `at` is negative, and -0.25 must give
        // k = -1 with fraction 0.75.
        int k = static_cast<int>(std::floor(at));
        double fraction = at - k;
        int k0 = std::clamp(k, 0, whole - 1), k1 = std::clamp(k + 1, 0, whole - 1);
        // Copies of one frame sample are not mixed; only a step between two is. With frame 2,
        // factor 2 and length 5, output 1 lies at 0.7 between copies of sample 0, while output 2
        // lies at 1.5 and mixes samples 0 and 1 with w = 128.
        int a = k0 / factor, b = k1 / factor;
        int w = static_cast<int>(std::lround(fraction * 256));
        if (a == b || w == 0) {
            w = 0;
            b = a;
        } else if (w == 256) {
            // A fraction just below 1 rounds to the full weight, so the second sample stands
            // alone. Stored weights thus stay within 0 to 255, and are 0 whenever both taps are
            // equal.
            a = b;
            w = 0;
        }
        taps.first[static_cast<size_t>(i)] = a;
        taps.second[static_cast<size_t>(i)] = b;
        taps.weight[static_cast<size_t>(i)] = static_cast<uint16_t>(w);
    }
    return taps;
}

bool frame_scaler_prepare(FrameScaler* s, int frame_width, int frame_height, int width, int height,
                          PictureAspect aspect, bool integer_scale)
{
    if (frame_width <= 0 || frame_height <= 0 || width <= 0 || height <= 0)
        return false;
    s->frame_width = frame_width;
    s->frame_height = frame_height;
    s->width = width;
    s->height = height;
    s->fit = fit_picture(frame_width, frame_height, width, height, aspect, integer_scale);
    // Rounded up, so that the last column or row of an odd size has its chroma sample.
    int chroma_width = (width + 1) / 2, chroma_height = (height + 1) / 2;
    s->luma_columns[1] = scale_taps(width, 1, s->fit.x, s->fit.width, frame_width, s->fit.factor_x);
    s->chroma_columns[1] = scale_taps(chroma_width, 2, s->fit.x, s->fit.width, frame_width, s->fit.factor_x);
    // Only columns need halved taps. Row taps stay in frame rows, since across_of already maps the
    // frame rows of one index row to the same scaled row.
    s->luma_columns[2] = divided(s->luma_columns[1], 2);
    s->chroma_columns[2] = divided(s->chroma_columns[1], 2);
    // These ranges hold for the halved taps as well, because `divided` leaves bars where they are.
    inside(s->luma_columns[1], &s->luma_begin, &s->luma_end);
    inside(s->chroma_columns[1], &s->chroma_begin, &s->chroma_end);
    s->luma_rows = scale_taps(height, 1, s->fit.y, s->fit.height, frame_height, s->fit.factor_y);
    s->chroma_rows = scale_taps(chroma_height, 2, s->fit.y, s->fit.height, frame_height, s->fit.factor_y);
    s->row_y.assign(static_cast<size_t>(frame_width), 0);
    s->row_uv.assign(static_cast<size_t>(frame_width), 0);
    // The bars left and right stay as they are set here.
    s->across_y.assign(static_cast<size_t>(frame_height) * width, black_luma);
    s->across_u.assign(static_cast<size_t>(frame_height) * chroma_width, black_chroma);
    s->across_v.assign(static_cast<size_t>(frame_height) * chroma_width, black_chroma);
    // The across buffers have room for frame_height rows, the case where no row can be shared.
    s->across_of.assign(static_cast<size_t>(frame_height), 0);
    s->rgb.assign(static_cast<size_t>(frame_width) * 3, 0);
    return true;
}

void scale_frame_to_yuv420(FrameScaler* s, const IndexedFrameSource* source, const PaletteYuv* tables,
                           const uint8_t* pixels, int pitch, const PixelFormatInfo& format, const Yuv420Planes& out)
{
    int width = s->frame_width;
    size_t luma_bytes = static_cast<size_t>(s->width);
    size_t chroma_bytes = static_cast<size_t>((s->width + 1) / 2);
    bool indexed = source && tables && indexed_path_fits(*source, s->frame_width, s->frame_height);
    uint32_t black_uv = packed_chroma(black_chroma, black_chroma);
    // What the row before was made of: rows of the same index row, or
    // black rows, are scaled across once.
    long previous = -2;
    // Number of the last row stored in the across buffers. The -2 above matches no kind, so the
    // first frame row is always made.
    int made = -1;
    for (int r = 0; r < s->frame_height; ++r) {
        long kind = -1;  // -1: read from the back buffer
        bool in_picture = false;
        if (indexed) {
            in_picture = r >= source->y && r < source->y + source->scale * source->height;
            if (in_picture)
                kind = (r - source->y) / source->scale;
            else if (source->rest_black)
                kind = -3;
        }
        // Back buffer rows are never shared, as their contents may differ. In a picture at scale 2
        // starting at row 0, rows 0 and 1 both have kind 0, and row 1 reuses the result of row 0.
        if (kind != -1 && kind == previous) {
            s->across_of[static_cast<size_t>(r)] = made;
            continue;
        }
        previous = kind;
        s->across_of[static_cast<size_t>(r)] = ++made;
        // Black and back buffer rows fill row_y with one value per frame pixel, so they use the
        // undivided taps even when the picture's own rows do not.
        int scale = 1;
        if (in_picture) {
            const uint8_t* indices = source->indices + static_cast<size_t>(kind) * source->width;
            scale = source->scale;
            for (int x = 0; x < source->width; ++x) {
                uint8_t i = indices[x];
                s->row_y[x] = tables->luma[i];
                s->row_uv[x] = packed_chroma(tables->blue[i], tables->red[i]);
            }
        } else if (kind == -3) {
            std::memset(s->row_y.data(), black_luma, s->row_y.size());
            std::fill(s->row_uv.begin(), s->row_uv.end(), black_uv);
        } else {
            // Only rows of kind -1 read `pixels`. On the indexed path with rest_black set there
            // are none, and it may be null.
            decode_row_to_rgb(pixels + static_cast<size_t>(r) * pitch, format, width, s->rgb.data());
            for (int x = 0; x < width; ++x) {
                int red = s->rgb[3 * x], green = s->rgb[3 * x + 1], blue = s->rgb[3 * x + 2];
                s->row_y[x] = luma_of(red, green, blue);
                // The chroma functions expect the sum of four pixels, so a single pixel counts
                // four times.
                s->row_uv[x] = packed_chroma(blue_difference_of_sum(4 * red, 4 * green, 4 * blue),
                                             red_difference_of_sum(4 * red, 4 * green, 4 * blue));
            }
        }
        scale_across(s->row_y.data(), s->row_uv.data(), *s, scale,
                     s->across_y.data() + static_cast<size_t>(made) * luma_bytes,
                     s->across_u.data() + static_cast<size_t>(made) * chroma_bytes,
                     s->across_v.data() + static_cast<size_t>(made) * chroma_bytes);
    }
    // Runs only after all frame rows are across, since the taps of an output row may name any of
    // them.
    scale_down(s->across_y, s->across_of, luma_bytes, s->luma_rows, black_luma, out.y);
    scale_down(s->across_u, s->across_of, chroma_bytes, s->chroma_rows, black_chroma, out.u);
    scale_down(s->across_v, s->across_of, chroma_bytes, s->chroma_rows, black_chroma, out.v);
}
