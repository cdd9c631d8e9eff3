#include "render3d/fillers.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "render3d/fixed_math.h"

FillerVertex filler_vertices[3];
ClipBounds clip_bounds = {5, 315, 5, 195};
int32_t filler_pitch = 320;
int32_t filler_row_offsets[200];

namespace {

// Edge x values are 16.16 fixed point built with the factor 65535, not
// 65536: intended, a vertex's own column maps to just below that column.
constexpr int32_t edge_x_factor = 65535;

// A mid-row width below 1/32 pixel is raised to it, which bounds the
// horizontal gradients of slivers.
constexpr int32_t minimum_width = 2048;

// Taller triangles always take a loop that clips columns: over that many
// rows the rounded edge steps could drift a pixel past the vertices'
// columns. No triangle of the show comes near it.
constexpr int32_t tallest_unclipped_triangle = 65536;

// One side of the triangle: the 16.16 x and, on the left side, the
// interpolated values with their per-row steps.
struct EdgeState {
    int32_t x, x_step;
    int32_t u, u_step;
    int32_t v, v_step;
    int32_t depth, depth_step;
    int32_t rows;  // rows left on this edge
};

// A chain of one or two edges down one side: vertex[k] -> vertex[k + 1].
struct Chain {
    const FillerVertex* vertex[3];
    int edge_count;
    int current;
    bool left;
    EdgeState edge;
};

struct Gradients {
    int32_t du, dv, ddepth;  // per pixel, 16.16 for u and v
};

int32_t rounded_step(double difference, int32_t h, bool true_division)
{
    // Left edges multiply by the reciprocal of h, the right edge divides;
    // both round to nearest, ties to even.
    return round_to_int32(true_division ? difference / h : difference * (1.0 / h));
}

// Enters the chain's current edge, or the next one when the current is no
// taller than zero. False when the chain has no edge left: the triangle ends.
template <bool Depth>
bool enter_edge(Chain& chain)
{
    for (; chain.current < chain.edge_count; ++chain.current) {
        const FillerVertex& s = *chain.vertex[chain.current];
        const FillerVertex& e = *chain.vertex[chain.current + 1];
        int32_t h = wrap_sub(e.y, s.y);
        if (h <= 0)
            continue;
        EdgeState& edge = chain.edge;
        edge.rows = h;
        edge.x = wrap_mul(s.x, edge_x_factor);
        double x_difference = static_cast<double>(wrap_mul(e.x, edge_x_factor)) - edge.x;
        edge.x_step = rounded_step(x_difference, h, !chain.left);
        if (chain.left) {
            edge.u = s.u;
            edge.u_step = rounded_step(static_cast<double>(e.u) - s.u, h, false);
            edge.v = s.v;
            edge.v_step = rounded_step(static_cast<double>(e.v) - s.v, h, false);
            if (Depth) {
                edge.depth = s.depth;
                edge.depth_step = rounded_step(static_cast<double>(e.depth) - s.depth, h, false);
            }
        }
        return true;
    }
    return false;
}

// Moves the chain down `rows` rows, as that many single steps would (the
// additions wrap the same way). False when the chain runs out of edges.
template <bool Depth>
bool advance_chain(Chain& chain, int32_t rows)
{
    while (rows > 0) {
        EdgeState& edge = chain.edge;
        if (rows < edge.rows) {
            edge.rows -= rows;
            edge.x = wrap_add(edge.x, wrap_mul(edge.x_step, rows));
            if (chain.left) {
                edge.u = wrap_add(edge.u, wrap_mul(edge.u_step, rows));
                edge.v = wrap_add(edge.v, wrap_mul(edge.v_step, rows));
                if (Depth)
                    edge.depth = wrap_add(edge.depth, wrap_mul(edge.depth_step, rows));
            }
            return true;
        }
        rows -= edge.rows;
        ++chain.current;
        if (!enter_edge<Depth>(chain))
            return false;
    }
    return true;
}

// The value on the long edge (top to bottom) at mid's row, less mid's own,
// over the mid-row width: the per-pixel step of one interpolated value.
int32_t horizontal_gradient(int32_t t, int32_t width, int32_t top, int32_t mid, int32_t bottom)
{
    int64_t along = static_cast<int64_t>(t) * wrap_sub(bottom, top);
    int32_t on_long_edge = wrap_add(top, low_32_bits(along >> 16));
    int64_t delta = wrap_sub(on_long_edge, mid);
    // Truncated toward zero; a quotient beyond 32 bits keeps its low bits.
    return low_32_bits(delta * 65536 / width);
}

// One row's span from the left edge to just before the right edge.
template <bool Depth, bool ClipColumns>
void draw_span(const EdgeState& left, const EdgeState& right, const Gradients& g, const uint8_t* texture,
               uint8_t* row, int32_t* depth_row)
{
    int32_t l = left.x >> 16;  // arithmetic shifts: columns left of 0 stay negative
    int32_t r = right.x >> 16;
    int32_t n = r - l;
    if (n <= 0)
        return;
    uint32_t u = static_cast<uint32_t>(left.u);
    uint32_t v = static_cast<uint32_t>(left.v);
    int32_t depth = left.depth;
    if (ClipColumns) {
        if (l >= clip_bounds.x_max || r <= clip_bounds.x_min)
            return;
        if (l < clip_bounds.x_min) {
            // Advanced, not restarted: the visible part matches the unclipped span.
            int32_t skipped = clip_bounds.x_min - l;
            u += static_cast<uint32_t>(g.du) * static_cast<uint32_t>(skipped);
            v += static_cast<uint32_t>(g.dv) * static_cast<uint32_t>(skipped);
            if (Depth)
                depth = wrap_add(depth, wrap_mul(g.ddepth, skipped));
            n -= skipped;
            l = clip_bounds.x_min;
        }
        if (r > clip_bounds.x_max)
            n = clip_bounds.x_max - l;
    }
    assert(l >= 0 && l + n <= filler_pitch);
    uint8_t* out = row + l;
    if (!Depth) {
        // Sub-pixel correction: back from the edge's exact position to the
        // start of column l, by the fraction of the edge's x before clipping.
        int64_t fraction = static_cast<uint32_t>(left.x) & 0xFFFFu;
        u -= static_cast<uint32_t>(low_32_bits((static_cast<int64_t>(g.du) * fraction) >> 16));
        v -= static_cast<uint32_t>(low_32_bits((static_cast<int64_t>(g.dv) * fraction) >> 16));
        const uint32_t du = static_cast<uint32_t>(g.du), dv = static_cast<uint32_t>(g.dv);
        for (int32_t i = 0; i < n; ++i) {
            // Bits 16..23 of v pick the row, of u the column: wraps at 256.
            out[i] = texture[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
            u += du;
            v += dv;
        }
    } else {
        int32_t* depths = depth_row + l;
        const uint32_t du = static_cast<uint32_t>(g.du), dv = static_cast<uint32_t>(g.dv);
        for (int32_t i = 0; i < n; ++i) {
            // Strictly nearer only: a tie keeps the old pixel.
            if (depth > depths[i]) {
                depths[i] = depth;
                out[i] = texture[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
            }
            u += du;
            v += dv;
            depth = wrap_add(depth, g.ddepth);
        }
    }
}

// One row down: the common case of advance_chain, kept inline for the row loop.
template <bool Depth>
inline bool step_chain(Chain& chain)
{
    EdgeState& edge = chain.edge;
    if (--edge.rows > 0) {
        edge.x = wrap_add(edge.x, edge.x_step);
        if (chain.left) {
            edge.u = wrap_add(edge.u, edge.u_step);
            edge.v = wrap_add(edge.v, edge.v_step);
            if (Depth)
                edge.depth = wrap_add(edge.depth, edge.depth_step);
        }
        return true;
    }
    ++chain.current;
    return enter_edge<Depth>(chain);
}

template <bool Depth, bool ClipColumns>
void draw_rows(Chain& left, Chain& right, const Gradients& g, int32_t first_row, int32_t end_row,
               const uint8_t* texture, uint8_t* destination, int32_t* depth_buffer)
{
    assert(first_row >= 0 && end_row <= 200);
    int32_t offset = filler_row_offsets[first_row];
    for (int32_t y = first_row;;) {
        draw_span<Depth, ClipColumns>(left.edge, right.edge, g, texture, destination + offset,
                                      Depth ? depth_buffer + offset : nullptr);
        if (++y >= end_row)
            return;
        if (!step_chain<Depth>(left) || !step_chain<Depth>(right))
            return;
        offset += filler_pitch;
    }
}

template <bool Depth>
void fill_triangle(const uint8_t* texture, uint8_t* destination, int32_t* depth_buffer)
{
    const ClipBounds& clip = clip_bounds;
    assert(clip.x_min >= 1 && clip.x_max <= filler_pitch && clip.y_min >= 0 && clip.y_max <= 200);

    // Sort by row: top, mid, bottom; swaps only on a strictly greater row.
    const FillerVertex* top = &filler_vertices[0];
    const FillerVertex* mid = &filler_vertices[1];
    const FillerVertex* bottom = &filler_vertices[2];
    if (top->y > mid->y)
        std::swap(top, mid);
    if (top->y > bottom->y)
        std::swap(top, bottom);
    if (mid->y > bottom->y)
        std::swap(mid, bottom);

    if (top->y >= clip.y_max || bottom->y <= clip.y_min)
        return;
    const int32_t xs[3] = {top->x, mid->x, bottom->x};
    if (std::all_of(xs, xs + 3, [&](int32_t x) { return x > clip.x_max; }) ||
        std::all_of(xs, xs + 3, [&](int32_t x) { return x < clip.x_min; }))
        return;
    const bool clip_rows = top->y < clip.y_min || bottom->y > clip.y_max;
    bool clip_columns = std::any_of(xs, xs + 3, [&](int32_t x) { return x < clip.x_min || x > clip.x_max; });

    int32_t height = wrap_sub(bottom->y, top->y);
    if (height <= 0)
        return;
    if (height > tallest_unclipped_triangle)
        clip_columns = true;
    // How far down the long edge mid's row lies, 16.16, truncated.
    int32_t t = wrap_mul(wrap_sub(mid->y, top->y), 65536) / height;
    // Signed 16.16 distance from mid to the long edge on mid's row.
    int32_t width = wrap_add(wrap_mul(t, wrap_sub(bottom->x, top->x)), wrap_mul(wrap_sub(top->x, mid->x), 65536));
    if (width == 0)
        return;

    Chain left{}, right{};
    left.left = true;
    if (width > 0) {  // the long edge is on the right
        left.vertex[0] = top, left.vertex[1] = mid, left.vertex[2] = bottom, left.edge_count = 2;
        right.vertex[0] = top, right.vertex[1] = bottom, right.edge_count = 1;
    } else {
        left.vertex[0] = top, left.vertex[1] = bottom, left.edge_count = 1;
        right.vertex[0] = top, right.vertex[1] = mid, right.vertex[2] = bottom, right.edge_count = 2;
    }
    if (!enter_edge<Depth>(left) || !enter_edge<Depth>(right))
        return;

    if (width > 0 && width < minimum_width)
        width = minimum_width;
    if (width < 0 && width > -minimum_width)
        width = -minimum_width;
    Gradients g{};
    g.du = horizontal_gradient(t, width, top->u, mid->u, bottom->u);
    g.dv = horizontal_gradient(t, width, top->v, mid->v, bottom->v);
    if (Depth)
        g.ddepth = horizontal_gradient(t, width, top->depth, mid->depth, bottom->depth);

    int32_t first_row = top->y;
    int32_t end_row = bottom->y;
    if (clip_rows) {
        first_row = std::max(top->y, clip.y_min);
        end_row = std::min(bottom->y, clip.y_max);
        if (first_row >= end_row)
            return;
        // The rows above the clip are stepped over, so the edges reach the
        // first drawn row exactly as if those rows had been drawn.
        int32_t skipped = first_row - top->y;
        if (!advance_chain<Depth>(left, skipped) || !advance_chain<Depth>(right, skipped))
            return;
    }
    if (clip_columns)
        draw_rows<Depth, true>(left, right, g, first_row, end_row, texture, destination, depth_buffer);
    else
        draw_rows<Depth, false>(left, right, g, first_row, end_row, texture, destination, depth_buffer);
}

}  // namespace

void fill_textured(const uint8_t* texture, uint8_t* destination)
{
    fill_triangle<false>(texture, destination, nullptr);
}

void fill_textured_depth(const uint8_t* texture, uint8_t* destination, int32_t* depth_buffer)
{
    fill_triangle<true>(texture, destination, depth_buffer);
}
