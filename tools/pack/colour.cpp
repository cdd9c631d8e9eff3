/*
 * Converts between 8-bit sRGB, linear light and two spaces in which plain distance stands for
 * visible difference. The sRGB entry points go through one table to linear light and then call the
 * linear versions, so both give the same result for the same colour. The table is filled during
 * static initialisation and only read afterwards.
 */
#include "colour.h"

#include <array>
#include <cmath>

namespace {

std::array<float, 256> make_linear_table()
{
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        double c = i / 255.0;
        // The sRGB curve has a straight part near black: 10 (0.0392) is still divided by 12.92, 11
        // (0.0431) takes the power.
        table[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return table;
}

const std::array<float, 256> linear_table = make_linear_table();

float lab_f(float t)
{
    // Below e the cube root gives way to a straight line that meets it there. At 0 the line gives
    // 16/116, which makes the lightness 116 x 16/116 - 16 = 0.
    constexpr float e = 216.0f / 24389.0f;
    constexpr float k = 24389.0f / 27.0f;
    return t > e ? std::cbrt(t) : (k * t + 16.0f) / 116.0f;
}

}  // namespace

float srgb_to_linear(uint8_t value)
{
    return linear_table[value];
}

uint8_t linear_to_srgb(float value)
{
    // Clamping first keeps the result within a byte. Linear 0.5 comes out as 188, not 128.
    double v = value <= 0 ? 0.0 : value >= 1 ? 1.0 : value;
    double c = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(c * 255.0));
}

Lab oklab_of(float r, float g, float b)
{
    float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
    float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
    float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

Lab oklab_of_srgb(uint8_t r, uint8_t g, uint8_t b)
{
    return oklab_of(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b));
}

Lab cielab_of_linear(float r, float g, float b)
{
    // D65 white.
    float x = (0.4124564f * r + 0.3575761f * g + 0.1804375f * b) / 0.95047f;
    // Y of white is already 1, so only x and z are divided by the white point; white then has
    // three equal terms, and a and b near 0.
    float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
    float z = (0.0193339f * r + 0.1191920f * g + 0.9503041f * b) / 1.08883f;
    float fx = lab_f(x), fy = lab_f(y), fz = lab_f(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

Lab cielab_of_srgb(uint8_t r, uint8_t g, uint8_t b)
{
    return cielab_of_linear(srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b));
}

float squared_distance(const Lab& x, const Lab& y)
{
    float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
    return dl * dl + da * da + db * db;
}

float delta_e(const Lab& x, const Lab& y)
{
    return std::sqrt(squared_distance(x, y));
}

float lightness_of_luminance(float y)
{
    return 116.0f * lab_f(y) - 16.0f;
}

float luminance_of_linear(float r, float g, float b)
{
    return 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
}
