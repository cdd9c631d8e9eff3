/*
 * Writes 16-bit PCM sound behind a 44-byte header whose sizes are corrected as the file grows. An
 * open call writes a header for no frames, write appends samples and refreshes the header about
 * once a second, and one of the two finish calls settles the length and closes the file. frames_
 * counts what the stream accepted and header_frames_ what the header last declared. Without an
 * open file, write and both finish calls return false.
 */
#include "platform/wav_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/output_file.h"

namespace {

void put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

void make_header(uint8_t* h, uint32_t rate, uint16_t channels, uint64_t frames)
{
    // Bytes per frame: 4 for stereo, so 48000 Hz gives 192000 bytes a second at offset 28.
    uint32_t block = channels * 2u;
    uint64_t data_bytes = frames * block;
    // The sizes are 32-bit fields; the cap keeps 36 + data_bytes from wrapping, and a longer file
    // declares the largest size that fits.
    if (data_bytes > 0xFFFFFFFFull - 36)
        data_bytes = 0xFFFFFFFFull - 36;
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, static_cast<uint32_t>(36 + data_bytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, channels);
    put32(h + 24, rate);
    put32(h + 28, rate * block);
    put16(h + 32, block);
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, static_cast<uint32_t>(data_bytes));
}

}  // namespace

WavWriter& WavWriter::operator=(WavWriter&& other) noexcept
{
    if (this != &other) {
        if (file_)
            std::fclose(file_);
        // Leaves the other writer without a file, so that its destructor does not close this one.
        file_ = std::exchange(other.file_, nullptr);
        rate_ = other.rate_;
        channels_ = other.channels_;
        frames_ = other.frames_;
        header_frames_ = other.header_frames_;
    }
    return *this;
}

WavWriter::~WavWriter()
{
    if (file_)
        std::fclose(file_);
}

bool WavWriter::open(int fd, uint32_t rate, uint16_t channels)
{
    if (file_)
        std::fclose(file_);
    file_ = fd >= 0 ? fdopen(fd, "wb+") : nullptr;
    rate_ = rate;
    channels_ = channels;
    frames_ = 0;
    header_frames_ = 0;
    if (!file_) {
        // The writer owns `fd` from the call on, so it is closed even when no stream could be made
        // for it.
        if (fd >= 0)
            close(fd);
        return false;
    }
    uint8_t header[44];
    make_header(header, rate_, channels_, 0);
    return std::fwrite(header, 1, sizeof header, file_) == sizeof header;
}

bool WavWriter::open(const std::string& path, uint32_t rate, uint16_t channels)
{
    PrivateFile file;
    std::string reason;
    if (!make_private_file(path, &file, &reason) || !publish_private_file(&file, path, &reason)) {
        discard_private_file(&file);
        return false;
    }
    int fd = file.fd;
    // The descriptor now belongs to the writer, no longer to `file`.
    file.fd = -1;
    return open(fd, rate, channels);
}

bool WavWriter::update_header()
{
    // What was flushed is in the file (the system keeps it if the process
    // dies); the header is written in place without moving the stream.
    if (std::fflush(file_) != 0)
        return false;
    uint8_t header[44];
    make_header(header, rate_, channels_, frames_);
    if (pwrite(fileno(file_), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return false;
    // Moves only on success, so after a failure the next write tries the header again.
    header_frames_ = frames_;
    return true;
}

bool WavWriter::write(const int16_t* samples, size_t frames)
{
    if (!file_)
        return false;
    size_t count = frames * channels_;
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        // The bytes are laid out low first by hand, as WAV needs, whatever the machine's byte
        // order.
        uint16_t v = static_cast<uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<uint8_t>(v);
        bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return false;
    frames_ += frames;
    // At 48000 Hz with 1024 frames a write, the 47th reaches 48128 and brings the header up to
    // date.
    if (frames_ - header_frames_ >= rate_)
        return update_header();
    return true;
}

bool WavWriter::finish(uint64_t frames)
{
    if (!file_)
        return false;
    bool ok = true;
    if (frames_ < frames) {
        std::vector<int16_t> silence(static_cast<size_t>(frames - frames_) * channels_, 0);
        // write adds the silence to frames_ itself.
        ok = write(silence.data(), static_cast<size_t>(frames - frames_));
    }
    // Flushed before the cut: frames still buffered would otherwise land after it and lengthen the
    // file again. With `ok` last in each line, every step runs even after a failure, down to the
    // fclose.
    ok = std::fflush(file_) == 0 && ok;
    if (frames_ > frames) {
        ok = ftruncate(fileno(file_), static_cast<off_t>(44 + frames * channels_ * 2)) == 0 && ok;
        frames_ = frames;
    }
    uint8_t header[44];
    make_header(header, rate_, channels_, frames_);
    ok = std::fseek(file_, 0, SEEK_SET) == 0 && ok;
    ok = std::fwrite(header, 1, sizeof header, file_) == sizeof header && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}

bool WavWriter::finish_after_failure(uint64_t frames)
{
    if (!file_)
        return false;
    // What could not be flushed is lost; what is in the file counts.
    std::fflush(file_);
    struct stat info;
    bool ok = fstat(fileno(file_), &info) == 0 && info.st_size >= 44;
    uint64_t block = channels_ * 2u;
    // The division drops a frame cut short: a stereo file of 1051 bytes holds 1007 / 4 = 251 whole
    // frames and is cut to 1048 bytes.
    uint64_t on_disk = ok ? (static_cast<uint64_t>(info.st_size) - 44) / block : 0;
    frames_ = std::min(on_disk, frames);
    // Cutting and rewriting the header need no new space on the disk.
    ok = ok && ftruncate(fileno(file_), static_cast<off_t>(44 + frames_ * block)) == 0;
    uint8_t header[44];
    make_header(header, rate_, channels_, frames_);
    // Here `ok` comes first, so a failed step skips the rest, except the fclose.
    ok = ok && std::fseek(file_, 0, SEEK_SET) == 0;
    ok = ok && std::fwrite(header, 1, sizeof header, file_) == sizeof header;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    return ok;
}
