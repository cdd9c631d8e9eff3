// Choosing a palette for pictures with libimagequant and remapping them to
// it with its dithering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QuantInput {
    int width = 0;
    int height = 0;
    // width x height x 4: 8-bit sRGB with alpha 255, or 0 for a pixel that
    // takes no colour (it is transparent in the scene).
    std::vector<uint8_t> rgba;
    bool remap = false;  // give back its pixels in the new palette
};

struct QuantResult {
    // 8-bit RGB triples: the colours found, the fewest that do (at most the
    // number asked for); never one for transparent pixels.
    std::vector<uint8_t> palette;
    int colours = 0;
    // For each input with remap: its pixels as indices into `palette`, and
    // -1 as 255 for its transparent pixels (those are the caller's).
    std::vector<std::vector<uint8_t>> pixels;
    std::vector<std::vector<bool>> transparent;
};

// One palette of at most `colours` colours for all the inputs together;
// with `dither`, the remapped pixels are dithered. False with libimagequant's
// fault in *error.
bool quantize(std::vector<QuantInput>& inputs, int colours, bool dither, QuantResult* result, std::string* error);
