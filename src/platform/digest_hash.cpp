/*
 * Wraps the one-shot and streaming XXH3 hashes behind an opaque handle, so callers need no xxHash
 * header. A stream is created, fed in order, read and freed once; reading leaves the state
 * unchanged, so more can be added afterwards.
 */
#include "platform/digest_hash.h"

#include <xxhash.h>

struct Hash64Stream {
    XXH3_state_t* state = nullptr;
};

uint64_t hash64(const void* data, size_t size)
{
    return XXH3_64bits(data, size);
}

Hash64Stream* hash64_stream_new()
{
    XXH3_state_t* state = XXH3_createState();
    if (!state)
        return nullptr;
    if (XXH3_64bits_reset(state) != XXH_OK) {
        XXH3_freeState(state);
        return nullptr;
    }
    return new Hash64Stream{state};
}

void hash64_stream_add(Hash64Stream* stream, const void* data, size_t size)
{
    XXH3_64bits_update(stream->state, data, size);
}

uint64_t hash64_stream_value(const Hash64Stream* stream)
{
    return XXH3_64bits_digest(stream->state);
}

void hash64_stream_free(Hash64Stream* stream)
{
    if (!stream)
        return;
    XXH3_freeState(stream->state);
    delete stream;
}

void hash64_stream_add_u64(Hash64Stream* stream, uint64_t value)
{
    // Shifting takes the lowest byte first: 0x0102 is fed as 02, 01 and six zeros.
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    hash64_stream_add(stream, bytes, sizeof bytes);
}
