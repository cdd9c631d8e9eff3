// Ways a GIF or PCX file leaves the subset the show's decoders read: GIF
// with the colour table right after the screen descriptor and the image
// right after that; PCX version 5 with one plane of 8-bit indices in
// unpadded rows. Such a file still decodes as something, often not what it
// holds, or fails to decode: these say why, and what writes files the show
// reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What writes pictures the show reads, for messages about a file that
// leaves the subset.
extern const char picture_subset_remedy[];

// Enough of a file's first bytes for picture_subset_departures to judge
// it: the GIF screen descriptor, the largest colour table and the image
// descriptor, or the PCX header.
constexpr size_t picture_subset_head_bytes = 13 + 768 + 10;

// One sentence per departure from the subset of `bytes` (a whole file, or
// its first picture_subset_head_bytes); none for a file in it or one that
// is neither a GIF nor a PCX.
std::vector<std::string> picture_subset_departures(const uint8_t* bytes, size_t size);

// The departures of a picture that the show refused, as a clause to add to
// the refusal ("the file leaves the GIF subset the show reads (an
// extension block ...); brovanel-pack ..."), or "" when it keeps to the
// subset.
std::string picture_subset_clause(const uint8_t* bytes, size_t size);
