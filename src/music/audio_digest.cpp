/*
 * Keeps one running hash and a frame count for the whole program, fed between start and stop;
 * samples that arrive outside that span are ignored.
 */
#include "music/audio_digest.h"

#include <bit>
#include <vector>

#include "platform/digest_hash.h"

namespace {
Hash64Stream* stream = nullptr;
uint64_t frames_added = 0;
}

bool audio_digest_start()
{
    // Starting again drops a digest still in progress.
    hash64_stream_free(stream);
    stream = hash64_stream_new();
    frames_added = 0;
    return stream != nullptr;
}

bool audio_digest_active()
{
    return stream != nullptr;
}

void audio_digest_add(const int16_t* samples, size_t frames)
{
    if (!stream)
        return;
    if constexpr (std::endian::native == std::endian::little) {
        hash64_stream_add(stream, samples, frames * 2 * sizeof(int16_t));
    } else {
        // Splits each sample low byte first, so that the value matches a little-endian machine's:
        // -2 is 0xFFFE and goes in as FE, FF.
        std::vector<uint8_t> bytes(frames * 4);
        for (size_t i = 0; i < frames * 2; ++i) {
            uint16_t v = static_cast<uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<uint8_t>(v);
            bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        hash64_stream_add(stream, bytes.data(), bytes.size());
    }
    frames_added += frames;
}

void audio_digest_stop(uint64_t* value, uint64_t* frames)
{
    *frames = frames_added;
    *value = stream ? hash64_stream_value(stream) : hash64(nullptr, 0);
    hash64_stream_free(stream);
    stream = nullptr;
    frames_added = 0;
}
