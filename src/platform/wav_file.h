// A 16-bit PCM WAV file written as it goes. The header's sizes are brought
// up to date after every second of sound and when the file is finished, and
// never say more than has reached the file: a capture killed outright
// (SIGKILL, a crash) leaves a WAV file that plays what it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    WavWriter& operator=(WavWriter&& other) noexcept;
    ~WavWriter();

    // Writes into the file open on `fd` (which the writer takes and closes),
    // from its start. False with errno set when the header cannot be written.
    bool open(int fd, uint32_t rate, uint16_t channels);
    // Makes `path` anew (under a private name renamed to `path` at once, so
    // never written through a link) and writes into it.
    bool open(const std::string& path, uint32_t rate, uint16_t channels);
    bool write(const int16_t* samples, size_t frames);
    // Cuts or pads with silence to exactly `frames`, fixes the header, closes.
    bool finish(uint64_t frames);
    // After a failed write (a full disk): keeps the whole frames that reached
    // the file, at most `frames` of them, fixes the header to match and
    // closes. False when even that fails; the caller removes the file.
    bool finish_after_failure(uint64_t frames);
    uint64_t frames_written() const { return frames_; }

private:
    FILE* file_ = nullptr;
    uint32_t rate_ = 0;
    uint16_t channels_ = 0;
    uint64_t frames_ = 0;
    uint64_t header_frames_ = 0;  // what the header on disk says

    bool update_header();
};
