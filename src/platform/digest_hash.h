// 64-bit digests for checking that frames and sound stay the same: XXH3 of
// xxHash, so a digest file from any machine can be compared with another.
#pragma once

#include <cstddef>
#include <cstdint>

// The 64-bit XXH3 hash of `size` bytes.
uint64_t hash64(const void* data, size_t size);

// A hash fed piece by piece: the same value as hash64 of all the pieces
// joined. Null when no memory could be had.
struct Hash64Stream;
Hash64Stream* hash64_stream_new();
void hash64_stream_add(Hash64Stream* stream, const void* data, size_t size);
uint64_t hash64_stream_value(const Hash64Stream* stream);
void hash64_stream_free(Hash64Stream* stream);

// Adds a 64-bit value as its 8 little-endian bytes, whatever the processor.
void hash64_stream_add_u64(Hash64Stream* stream, uint64_t value);
