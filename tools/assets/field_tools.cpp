/*
 * Blurs, measures and samples grids of floats. Blurring rewrites its field in place, rows first
 * and then columns, through one strided line pass; the other functions leave their input alone and
 * return a new field or plain numbers. Reads past an edge clamp or wrap, except in the distance
 * transform, where they count as outside the shape. No state is kept between calls.
 */
#include "assets/field_tools.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

int clamp_index(int v, int n)
{
    return v < 0 ? 0 : v >= n ? n - 1 : v;
}

// C++ `%` keeps the sign of `v`: -1 with n = 8 stays -1, and adding n gives 7. Offsets of several
// turns work too, so a radius may exceed the line.
int wrap_index(int v, int n)
{
    v %= n;
    return v < 0 ? v + n : v;
}

// One box pass along a line of `n` values `stride` apart.
void box_line(float* line, int n, int stride, int radius, bool wrap, std::vector<float>* scratch)
{
    // The window still needs old values behind the cell being written, so it reads from a copy.
    scratch->resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        (*scratch)[i] = line[static_cast<ptrdiff_t>(i) * stride];
    float sum = 0.0f;
    auto get = [&](int i) { return (*scratch)[wrap ? wrap_index(i, n) : clamp_index(i, n)]; };
    for (int k = -radius; k <= radius; ++k)
        sum += get(k);
    float inv = 1.0f / (2 * radius + 1);
    for (int i = 0; i < n; ++i) {
        line[static_cast<ptrdiff_t>(i) * stride] = sum * inv;
        // Sliding the window costs the same for any radius. Clamped 3, 6, 9 with radius 1: the sum
        // starts at 3+3+6 = 12 and writes 4, then 12+9-3 = 18 writes 6.
        sum += get(i + radius + 1) - get(i - radius);
    }
}

}  // namespace

void blur(Field* field, int radius, int passes, bool wrap)
{
    std::vector<float> scratch;
    for (int p = 0; p < passes; ++p) {
        for (int y = 0; y < field->height; ++y)
            box_line(&field->values[static_cast<size_t>(y) * field->width], field->width, 1, radius, wrap, &scratch);
        for (int x = 0; x < field->width; ++x)
            box_line(&field->values[x], field->height, field->width, radius, wrap, &scratch);
    }
}

Field inside_distance(const Field& shape)
{
    const float big = 1e6f;
    Field d(shape.width, shape.height);
    for (size_t i = 0; i < d.values.size(); ++i)
        d.values[i] = shape.values[i] >= 0.5f ? big : 0.0f;
    auto relax = [&](int x, int y, int dx, int dy, float cost) {
        int nx = x + dx, ny = y + dy;
        // A shape touching the field's border has distance 1 there.
        float other = (nx < 0 || ny < 0 || nx >= d.width || ny >= d.height) ? 0.0f : d.at(nx, ny);
        if (other + cost < d.at(x, y))
            d.at(x, y) = other + cost;
    };
    // Each pass reads only neighbours it has already visited, so distances spread down and right
    // here, then up and left in the mirrored pass.
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            relax(x, y, -1, 0, 1.0f);
            relax(x, y, 0, -1, 1.0f);
            relax(x, y, -1, -1, 1.4142f);
            relax(x, y, 1, -1, 1.4142f);
        }
    for (int y = d.height - 1; y >= 0; --y)
        for (int x = d.width - 1; x >= 0; --x) {
            relax(x, y, 1, 0, 1.0f);
            relax(x, y, 0, 1, 1.0f);
            relax(x, y, 1, 1, 1.4142f);
            relax(x, y, -1, 1, 1.4142f);
        }
    return d;
}

float sample(const Field& field, float x, float y)
{
    // Floor, not truncation: x = -0.25 gives cell -1 and fraction 0.75, keeping weights in range.
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    auto at = [&](int xi, int yi) {
        return field.at(clamp_index(xi, field.width), clamp_index(yi, field.height));
    };
    float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

float sample_wrapped(const Field& field, float x, float y)
{
    float fx = std::floor(x), fy = std::floor(y);
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    auto at = [&](int xi, int yi) { return field.wrapped(xi, yi); };
    float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

Field mask_field(const TextMask& mask, int width, int height, int x, int y)
{
    Field f(width, height);
    for (int r = 0; r < mask.height; ++r)
        for (int c = 0; c < mask.width; ++c) {
            int fx = x + c, fy = y + r;
            // Crops the mask, so x and y may be negative.
            if (fx >= 0 && fy >= 0 && fx < width && fy < height)
                f.at(fx, fy) = mask.at(c, r) / 255.0f;
        }
    return f;
}

void gradient_at(const Field& field, int x, int y, float* dx, float* dy)
{
    auto at = [&](int xi, int yi) {
        return field.at(clamp_index(xi, field.width), clamp_index(yi, field.height));
    };
    *dx = 0.5f * (at(x + 1, y) - at(x - 1, y));
    *dy = 0.5f * (at(x, y + 1) - at(x, y - 1));
}
