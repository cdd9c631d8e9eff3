/*
 * Words the refusal for a picture whose declared size exceeds what its user can hold.
 */
#include "data/picture_limit.h"

#include <cstdio>

PictureLimit decoder_limit()
{
    return {INT32_MAX, "a picture can hold"};
}

std::string picture_over_limit(uint64_t width, uint64_t height, const PictureLimit& limit)
{
    uint64_t pixels = width * height;
    // A negative limit admits nothing, not even an empty picture; without the first test the cast
    // would turn it into a huge bound.
    if (limit.max_pixels >= 0 && pixels <= static_cast<uint64_t>(limit.max_pixels))
        return "";
    char text[200];
    std::snprintf(text, sizeof text, "the picture is %llux%llu (%llu pixels), more than the %lld pixels %s",
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(pixels), static_cast<long long>(limit.max_pixels),
                  limit.uses.c_str());
    return text;
}
