// Colours as the eye compares them: sRGB to linear light, Oklab (for
// choosing the nearest colour of a palette) and CIELAB (for the colour
// error the tool reports, as Delta E 1976).
#pragma once

#include <cstdint>

struct Lab {
    float l = 0;  // lightness: Oklab 0..1, CIELAB 0..100
    float a = 0;
    float b = 0;
};

// An 8-bit sRGB component as linear light, 0..1 (a table).
float srgb_to_linear(uint8_t value);
// Linear light 0..1 (clamped) as an 8-bit sRGB component, rounded.
uint8_t linear_to_srgb(float value);

Lab oklab_of(float r, float g, float b);  // linear light
Lab oklab_of_srgb(uint8_t r, uint8_t g, uint8_t b);
Lab cielab_of_srgb(uint8_t r, uint8_t g, uint8_t b);
Lab cielab_of_linear(float r, float g, float b);

float squared_distance(const Lab& x, const Lab& y);
float delta_e(const Lab& x, const Lab& y);

// CIELAB lightness L* (0..100) of linear light Y.
float lightness_of_luminance(float y);
// Relative luminance Y of linear sRGB.
float luminance_of_linear(float r, float g, float b);
// A 6-bit palette component as the show's colour table shows it (x4).
inline uint8_t shown_component(uint8_t six_bits)
{
    return static_cast<uint8_t>(six_bits << 2);
}
