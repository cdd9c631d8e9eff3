// An indexed picture under construction: colour indices and a 256-entry
// palette of 8-bit components, the form the GIF and PCX writers take.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;  // 0..1
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;           // width x height, row-major
    std::array<uint8_t, 768> palette{};    // 8-bit red, green, blue

    Canvas() = default;
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}

    uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void set_color(int index, Rgb c);
    Rgb color(int index) const;
};

enum class PictureFormat { gif, pcx };

// One picture of the pack: its archive name, format and content.
struct PackPicture {
    std::string name;
    PictureFormat format = PictureFormat::gif;
    Canvas canvas;
    int color_count = 256;  // GIF colour table size (power of two)
};

// A float image for rendering before the colours are reduced.
struct FloatImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    FloatImage() = default;
    FloatImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Rgb& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Rgb& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A float field of one channel (heights, intensities, masks).
struct Field {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Field() = default;
    Field(int w, int h, float v = 0.0f) : width(w), height(h), values(static_cast<size_t>(w) * h, v) {}
    float& at(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
    // Wraps both coordinates (tileable fields).
    float wrapped(int x, int y) const;
};

Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb a, float s);
Rgb add(Rgb a, Rgb b);
Rgb rgb8(int r, int g, int b);
float clamp01(float v);
float smoothstep(float edge0, float edge1, float x);

// A 6-bit-exact colour: the decoder keeps the top 6 bits of each component.
uint8_t palette_byte(float v);
