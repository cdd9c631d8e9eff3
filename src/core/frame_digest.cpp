/*
 * Writes a line with a hash for each recorded frame, then totals for the whole show and its sound.
 * frame_digest_start opens the output and the running hashes, frame_digest_record adds to them,
 * and frame_digest_finish writes the totals and completes the file. They share one `digest`, whose
 * non-null `file` marks a digest in progress: without it recording does nothing and finishing
 * fails. Starting resets all of it, so a PNG range must be set after the start.
 */
#include "core/frame_digest.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/scene_log.h"
#include "music/audio_digest.h"
#include "platform/clock.h"
#include "platform/digest_hash.h"
#include "platform/output_file.h"
#include "platform/png_file.h"
#include "core/format_text.h"

namespace {

struct FrameDigest {
    std::string path;
    OutputFile output;  // written under a private name, renamed into place at the end
    // The stream belongs to `output`: it is only set to null here, once `output` has been finished
    // or abandoned.
    FILE* file = nullptr;
    // Runs over the frames' 64-bit hashes, not over their pixels.
    Hash64Stream* show = nullptr;
    // Frames recorded so far, which is also the number of the next one, counting from 0.
    uint64_t frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool pngs = false;
    // Both ends of the range are written.
    uint64_t png_first = 0;
    uint64_t png_last = 0;
    std::string failure;
};

FrameDigest digest;

void fail(const std::string& reason)
{
    // The first reason is kept for frame_digest_finish; a failed PNG does not stop the recording.
    if (digest.failure.empty())
        digest.failure = reason;
}

void write_png_of(const uint32_t* frame, int32_t width, int32_t height)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        // Red is in bits 16 to 23 and the top byte is dropped: 0x00112233 gives 0x11, 0x22, 0x33.
        rgb[3 * i] = static_cast<uint8_t>(frame[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(frame[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(frame[i]);
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".frame-%06" PRIu64 ".png", digest.frames);
    std::string reason;
    if (!write_rgb_png(digest.path + suffix, rgb.data(), width, height, PngCompression::smallest, &reason))
        fail("cannot write " + digest.path + suffix + ": " + reason);
}

}  // namespace

uint64_t hash_true_color_frame(const uint32_t* frame, int32_t width, int32_t height)
{
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Memory here already has the byte order that the loop below builds (0x00112233 as 33 22 11
    // 00), so the hash is the same on either kind of machine.
    if constexpr (std::endian::native == std::endian::little)
        return hash64(frame, count * 4);
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(frame[i] >> (8 * b));
    }
    return hash64(bytes.data(), bytes.size());
}

bool frame_digest_start(const std::string& path, std::string* error)
{
    // Gives up an output left from an earlier start before the assignment below forgets it.
    abandon_output_file(&digest.output);
    digest = FrameDigest();
    digest.path = path;
    std::string reason;
    if (!open_output_file(path, &digest.output, &reason)) {
        *error = "cannot write the digest file " + path + ": " + reason;
        return false;
    }
    digest.file = digest.output.stream;
    digest.show = hash64_stream_new();
    if (!digest.show || !audio_digest_start()) {
        abandon_output_file(&digest.output);
        digest.file = nullptr;
        *error = "out of memory for the digest";
        return false;
    }
    // Written through at once, so that a file that cannot take it (a full
    // disk, /dev/full) is found out now rather than after the whole show.
    errno = 0;
    std::fputs("# brovanel frame digest: frame, show time (ms), scene, hash\n", digest.file);
    if (std::fflush(digest.file) != 0 || std::ferror(digest.file)) {
        reason = errno != 0 ? std::strerror(errno) : "write error";
        abandon_output_file(&digest.output);
        digest.file = nullptr;
        hash64_stream_free(digest.show);
        digest.show = nullptr;
        // The sound's digest is already running by now, so it is stopped too and its values
        // dropped.
        uint64_t unused_value = 0, unused_frames = 0;
        audio_digest_stop(&unused_value, &unused_frames);
        *error = "cannot write the digest file " + path + ": " + reason;
        return false;
    }
    return true;
}

bool frame_digest_active()
{
    return digest.file != nullptr;
}

void frame_digest_write_pngs(uint64_t first, uint64_t last)
{
    digest.pngs = true;
    digest.png_first = first;
    digest.png_last = last;
}

void frame_digest_record(const uint32_t* frame, int32_t width, int32_t height, uint32_t ms, const char* scene)
{
    if (!digest.file)
        return;
    uint64_t hash = hash_true_color_frame(frame, width, height);
    hash64_stream_add_u64(digest.show, hash);
    std::fprintf(digest.file, "%" PRIu64 " %" PRIu32 " %s %016" PRIx64 "\n", digest.frames, ms,
                 scene, hash);
    // Tested before the count goes up, so the PNG's number matches the frame's line in the file.
    if (digest.pngs && digest.frames >= digest.png_first && digest.frames <= digest.png_last)
        write_png_of(frame, width, height);
    digest.width = width;
    digest.height = height;
    ++digest.frames;
}

bool frame_digest_finish(ShowDigest* result, std::string* error)
{
    if (!digest.file) {
        *error = "no digest was started";
        return false;
    }
    ShowDigest d;
    d.width = digest.width;
    d.height = digest.height;
    d.frames = digest.frames;
    // Has to be read before the stream is freed below.
    d.show = hash64_stream_value(digest.show);
    audio_digest_stop(&d.audio, &d.audio_frames);
    std::fprintf(digest.file, "size %dx%d\nframes %" PRIu64 "\nshow %016" PRIx64 "\naudio %016" PRIx64 " %" PRIu64 "\n",
                 d.width, d.height, d.frames, d.show, d.audio, d.audio_frames);
    std::string reason;
    bool written = finish_output_file(&digest.output, &reason);
    digest.file = nullptr;
    hash64_stream_free(digest.show);
    digest.show = nullptr;
    if (!written)
        fail("cannot write the digest file " + digest.path + ": " + reason);
    // Frames asked for that the show never reached were not written: say so
    // rather than leave the user to find them missing.
    if (digest.pngs && digest.png_last >= digest.frames) {
        // With 10 frames shown, a range of 5-20 reports 10 to 20 as missing, and 30-40 reports 30
        // to 40.
        uint64_t missing_from = std::max(digest.png_first, digest.frames);
        fail("--digest-png " + std::to_string(digest.png_first) + "-" + std::to_string(digest.png_last) +
             ": the show has " + counted(digest.frames, "frame", "frames") + " (0 to " +
             std::to_string(digest.frames == 0 ? 0 : digest.frames - 1) + "), so frames " +
             std::to_string(missing_from) + " to " + std::to_string(digest.png_last) + " were not written");
    }
    *result = d;
    // A failed PNG or an unreached range also returns false, though `result` is filled and the
    // digest file may be complete.
    if (!digest.failure.empty()) {
        *error = digest.failure;
        return false;
    }
    return true;
}
