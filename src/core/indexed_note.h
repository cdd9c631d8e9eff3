// Tells the platform's listener (platform/indexed_frame.h) which indexed
// picture and colour table a true-colour frame was just made from.
#pragma once

#include <cstdint>

// `frame` (width x height indices) was looked up through `table` into the
// true-colour frame, each index covering scale x scale pixels from row
// `top` on.
void note_indexed_layout(const uint8_t* frame, int width, int height, const uint32_t* table, int scale, int top);
// The true-colour frame was made otherwise (averaged).
void note_not_indexed();
