// The default pack's pictures taken apart and made again in another size:
// the part a scene reads kept and rows added below it, the same bytes in
// another shape, or every byte changed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "data/gif.h"
#include "data/pcx.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"

namespace support_parts {

struct PackPicture {
    bool pcx = false;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                               // row-major
    std::vector<uint8_t> palette_rgb = std::vector<uint8_t>(768, 0);  // 8-bit components
};

// The entry `name` of the archive, decoded by the show's decoders.
inline PackPicture decode_pack_picture(const std::string& archive, const std::string& name)
{
    PackPicture out;
    out.pcx = name.size() > 4 && name.substr(name.size() - 4) == ".pcx";
    if (out.pcx) {
        PcxPicture* picture = load_pcx_from(archive.c_str(), name.c_str(), decoder_limit());
        EXPECT_NE(picture, nullptr) << name;
        if (!picture)
            return out;
        out.width = picture->width;
        out.height = picture->height;
        out.pixels.assign(picture->pixels, picture->pixels + picture->pixel_count);
        for (int i = 0; i < 768; ++i)
            out.palette_rgb[i] = static_cast<uint8_t>(picture->palette[i] << 2);
        delete_pcx_picture(picture);
        return out;
    }
    Picture* picture = load_gif_from(archive.c_str(), name.c_str(), decoder_limit());
    EXPECT_NE(picture, nullptr) << name;
    if (!picture)
        return out;
    out.width = picture->width;
    out.height = picture->height;
    out.pixels.assign(picture->pixels, picture->pixels + picture->pixel_count);
    for (int i = 0; i < 768; ++i)
        out.palette_rgb[i] = static_cast<uint8_t>(picture->palette[i] << 2);
    delete_picture(picture);
    return out;
}

// The file of `p`, in its own format (GIF with 256 colours, or PCX).
inline std::vector<uint8_t> encode_pack_picture(const PackPicture& p)
{
    if (p.pcx)
        return encode_pcx(p.width, p.height, p.pixels.data(), p.palette_rgb.data());
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(encode_gif(p.width, p.height, p.pixels.data(), p.palette_rgb.data(), 256, &out, &error)) << error;
    return out;
}

// `p` as a width x height picture: its bytes in their order as far as they
// go (its rows, when the width is its own), then bytes of a pattern that
// no picture of the pack has.
inline PackPicture with_size(PackPicture p, int width, int height)
{
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    size_t kept = std::min(count, p.pixels.size());
    p.pixels.resize(count);
    for (size_t i = kept; i < count; ++i)
        p.pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    p.width = width;
    p.height = height;
    return p;
}

// `p` with the lowest bit of every pixel flipped: each value changes, and
// with it what the scene shows.
inline PackPicture every_byte_changed(PackPicture p)
{
    for (uint8_t& v : p.pixels)
        v = static_cast<uint8_t>(v ^ 1);
    return p;
}

}  // namespace support_parts
