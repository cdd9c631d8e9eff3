/*
 * Turns seeds and integer coordinates into repeatable pseudo-random values and builds lattice
 * noises on them. gradient_noise hashes a cell's four corners into directions and blends their
 * contributions; the fractal and ridged sums call it once per octave, while cell_noise places its
 * points straight from the hash. Beyond each Rng's own state, only a direction table filled on
 * first use outlives a call.
 */
#include "assets/noise.h"

#include <cmath>

uint32_t Rng::next()
{
    // The shifts take a nonzero state to another nonzero one but would leave zero at zero, hence
    // the constructor's substitute for seed 0.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state * 0x2545F491u;
}

float Rng::unit()
{
    // 24 bits: every value is exact in a float, and 1 is never reached.
    return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
}

float Rng::range(float lo, float hi)
{
    return lo + (hi - lo) * unit();
}

int Rng::below(int n)
{
    // Scales the 32-bit draw by n and keeps the high word: with n = 6, a draw of 0x80000000 gives
    // 3. n must be positive.
    return static_cast<int>((static_cast<uint64_t>(next()) * static_cast<uint32_t>(n)) >> 32);
}

uint32_t hash2(int x, int y, uint32_t seed)
{
    uint32_t h = seed ^ 0x85EBCA6Bu;
    h ^= static_cast<uint32_t>(x) * 0x27D4EB2Du;
    h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
    h ^= static_cast<uint32_t>(y) * 0x165667B1u;
    h = (h ^ (h >> 12)) * 0x297A2D39u;
    return h ^ (h >> 15);
}

namespace {

int wrap(int v, int period)
{
    if (period <= 0)
        return v;
    // The remainder keeps the sign of v: -1 with period 4 stays -1, and the next line makes it 3.
    v %= period;
    return v < 0 ? v + period : v;
}

// Gradient of a lattice point: one of 16 directions around the circle.
void gradient(int x, int y, uint32_t seed, float* gx, float* gy)
{
    static float table[16][2];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 16; ++i) {
            double a = i * (6.283185307179586 / 16.0);
            table[i][0] = static_cast<float>(std::cos(a));
            table[i][1] = static_cast<float>(std::sin(a));
        }
        ready = true;
    }
    uint32_t h = hash2(x, y, seed) >> 28;
    *gx = table[h][0];
    *gy = table[h][1];
}

float fade(float t)
{
    // Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

}  // namespace

float gradient_noise(float x, float y, int period_x, int period_y, uint32_t seed)
{
    // floor, unlike a plain cast, also works below zero: x = -0.25 gives cell -1 and tx 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    float corner[4];
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            float gx, gy;
            gradient(wrap(ix + i, period_x), wrap(iy + j, period_y), seed, &gx, &gy);
            corner[j * 2 + i] = gx * (tx - i) + gy * (ty - j);
        }
    }
    float u = fade(tx), v = fade(ty);
    float top = corner[0] + (corner[1] - corner[0]) * u;
    float bottom = corner[2] + (corner[3] - corner[2]) * u;
    // sqrt(2) brings the range of 2D gradient noise to about -1..1.
    return (top + (bottom - top) * v) * 1.41421356f;
}

float fractal_noise(float x, float y, int octaves, int period_x, int period_y, uint32_t seed, float gain)
{
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * gradient_noise(x, y, period_x, period_y, seed + static_cast<uint32_t>(o) * 7919u);
        norm += amplitude;
        amplitude *= gain;
        x *= 2.0f;
        y *= 2.0f;
        // Doubles along with the coordinates: 4 cells at period 4 become 8 at period 8. A period
        // of 0 stays 0, unwrapped.
        period_x *= 2;
        period_y *= 2;
    }
    return sum / norm;
}

float ridged_noise(float x, float y, int octaves, int period_x, int period_y, uint32_t seed)
{
    float sum = 0.0f, amplitude = 1.0f, norm = 0.0f, weight = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        float n = 1.0f - std::fabs(gradient_noise(x, y, period_x, period_y, seed + static_cast<uint32_t>(o) * 104729u));
        n *= n;
        sum += amplitude * n * weight;
        weight = n;  // crests feed the next octave: sharper ridges
        norm += amplitude;
        amplitude *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        period_x *= 2;
        period_y *= 2;
    }
    // norm leaves weight out, so octaves damped by a low weight darken the result instead of being
    // rescaled.
    return sum / norm;
}

float cell_noise(float x, float y, int period, uint32_t seed)
{
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float best = 1e9f;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            int cx = ix + i, cy = iy + j;
            // The hash takes the wrapped cell, but the point is placed from the unwrapped cx and
            // cy, so distances stay right across the seam.
            uint32_t h = hash2(wrap(cx, period), wrap(cy, period), seed);
            float px = cx + static_cast<float>(h & 0xFFFF) / 65536.0f;
            float py = cy + static_cast<float>(h >> 16) / 65536.0f;
            float d = (px - x) * (px - x) + (py - y) * (py - y);
            if (d < best)
                best = d;
        }
    }
    return std::sqrt(best);
}
