/*
 * Checks a song and builds a Scream Tracker 3 module from it in memory. encode_s3m validates the
 * whole song first, so the writers below rely on its limits and do not test them again. Sections
 * are appended to one growing vector, with pointer fields left at zero until the position of their
 * target is known. Those pointers count paragraphs of 16 bytes, so each target is padded to a
 * paragraph before its position is taken. The output is meaningful only when encode_s3m returns
 * true.
 */
#include "writers/s3m_writer.h"

#include <cstring>

namespace {

// File layout: the header with its order list, parapointers and pan table;
// then the instrument headers and the packed patterns, whose parapointers
// are 16 bits wide and so must lie in the first megabyte; then the sample
// data, whose 24-bit pointers reach much further.
constexpr size_t header_size = 0x60;
// Five paragraphs; the tag at 0x4C fills the last four bytes.
constexpr size_t instrument_size = 0x50;
constexpr uint16_t tracker_version = 0x1320;   // Scream Tracker 3.20
constexpr uint16_t unsigned_samples = 2;       // sample data is stored unsigned
constexpr uint8_t pan_table_present = 0xFC;
constexpr uint8_t channel_unused = 0xFF;

// These flags share a byte with the channel number, which has the low five bits: 0..31.
constexpr uint8_t pack_note_instrument = 0x20;
constexpr uint8_t pack_volume = 0x40;
constexpr uint8_t pack_effect = 0x80;

// Bits of the flags byte at 0x1F of an instrument header.
constexpr uint8_t sample_loop = 1;
constexpr uint8_t sample_16bit = 4;

// Low byte first, over bytes that must already exist: the vector is not grown here. Bits above the
// sixteenth are dropped.
void put16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    put16(out, at, value & 0xFFFF);
    put16(out, at + 2, value >> 16);
}

// Writes no terminator and checks no length. The fields are zeroed beforehand, and song_is_valid
// holds titles and names to 27 characters, which leaves a zero in their 28 bytes.
void put_text(std::vector<uint8_t>& out, size_t at, const std::string& text)
{
    std::memcpy(out.data() + at, text.data(), text.size());
}

// A file of 100 bytes grows to 112; one of 112 stays as it is.
void pad_to_paragraph(std::vector<uint8_t>& out)
{
    while (out.size() % 16 != 0)
        out.push_back(0);
}

// The channel's PCM slot: left 0..7 and right 8..15, alternating from the
// left so that neighbouring channels sit on opposite sides. Only 16 slots
// exist; channels 16..31 share them (the players take the side from the
// slot and nothing else).
uint8_t channel_setting(int channel)
{
    // Channels 0, 1, 2, 3 get 0, 8, 1, 9; channel 17 falls on slot 1 and gets 8 again.
    int slot = channel % 16;
    return static_cast<uint8_t>(slot % 2 == 0 ? slot / 2 : 8 + slot / 2);
}

// The octave is in the high four bits and the semitone in the low four: 0x4B passes, while 0x4C is
// refused because an octave ends at semitone 11.
bool note_is_valid(uint8_t note)
{
    if (note == s3m_no_note || note == s3m_note_off)
        return true;
    return (note >> 4) <= 9 && (note & 15) <= 11;
}

// Reports the first problem found and leaves error alone when there is none. Instruments count
// from 1 with 0 for none, so a number equal to sample_count is still valid.
bool cell_is_valid(const S3mCell& cell, size_t sample_count, std::string* error, const char* where)
{
    const char* problem = nullptr;
    if (!note_is_valid(cell.note))
        problem = "note is not octave << 4 | semitone, 254 or 255";
    else if (cell.instrument > sample_count)
        problem = "instrument is beyond the samples";
    else if (cell.volume > 64 && cell.volume != s3m_no_volume)
        problem = "volume is above 64";
    else if (cell.effect > 26)
        problem = "effect is not a letter A..Z";
    if (problem)
        *error = std::string(where) + ": " + problem;
    return problem == nullptr;
}

bool song_is_valid(const S3mSong& song, std::string* error)
{
    if (song.title.size() > 27) {
        *error = "title is longer than 27 characters";
        return false;
    }
    if (song.channel_count < 1 || song.channel_count > s3m_max_channels) {
        *error = "channel count must be 1..32";
        return false;
    }
    // encode_s3m indexes pan by channel, so a shorter list would be read past its end.
    if (!song.pan.empty() && song.pan.size() != static_cast<size_t>(song.channel_count)) {
        *error = "pan must be empty or hold one entry per channel";
        return false;
    }
    for (uint8_t pan : song.pan) {
        if (pan > 15) {
            *error = "pan entries must be 0..15";
            return false;
        }
    }
    if (song.initial_speed == 0 || song.initial_tempo < 33 || song.global_volume > 64) {
        *error = "speed must be 1..255, tempo 33..255 and global volume 0..64";
        return false;
    }
    // 255 entries still leave room for the padding entry, which makes 256.
    if (song.orders.empty() || song.orders.size() > 255) {
        *error = "the order list must hold 1..255 entries";
        return false;
    }
    if (song.samples.size() > 99 || song.patterns.size() > 100) {
        *error = "at most 99 samples and 100 patterns";
        return false;
    }
    for (uint8_t order : song.orders) {
        // 254 and 255 are the skip and end markers of the order list, not pattern numbers.
        if (order < 254 && order >= song.patterns.size()) {
            *error = "order list names pattern " + std::to_string(order) + ", which does not exist";
            return false;
        }
    }
    for (const S3mSample& sample : song.samples) {
        std::string what = "sample \"" + sample.name + "\"";
        if (sample.name.size() > 27) {
            *error = what + ": name is longer than 27 characters";
            return false;
        }
        if (sample.volume > 64) {
            *error = what + ": volume is above 64";
            return false;
        }
        // Loop points count sample values, not bytes, and the end is exclusive: with 1000 values,
        // 1000 is a valid loop_end.
        if (sample.loop && (sample.loop_start >= sample.loop_end || sample.loop_end > sample.data.size())) {
            *error = what + ": loop must satisfy start < end <= length";
            return false;
        }
        // 8-bit samples also sit in 16-bit values, and write_sample_data keeps just their low
        // byte, so a larger value would turn into a different one.
        if (!sample.sixteen_bit) {
            for (int16_t value : sample.data) {
                if (value < -128 || value > 127) {
                    *error = what + ": an 8-bit sample holds a value outside -128..127";
                    return false;
                }
            }
        }
    }
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        for (int row = 0; row < s3m_rows; ++row) {
            // Goes past the song's channel count on purpose: write_pattern stops there, and notes
            // beyond it would be lost without a word.
            for (int channel = 0; channel < s3m_max_channels; ++channel) {
                const S3mCell& cell = song.patterns[p].rows[row][channel];
                std::string where = "pattern " + std::to_string(p) + " row " + std::to_string(row) +
                                    " channel " + std::to_string(channel);
                if (!cell_is_valid(cell, song.samples.size(), error, where.c_str()))
                    return false;
                // info alone does not make a cell count as used, which matches write_pattern: it
                // stores info only beside an effect.
                bool empty = cell.note == s3m_no_note && cell.instrument == 0 &&
                             cell.volume == s3m_no_volume && cell.effect == 0;
                if (channel >= song.channel_count && !empty) {
                    *error = where + ": cell beyond the channel count";
                    return false;
                }
            }
        }
    }
    return true;
}

void write_header(const S3mSong& song, size_t order_count, std::vector<uint8_t>& out)
{
    // Replaces whatever the vector held, and leaves zero in the fields not set below.
    out.assign(header_size, 0);
    put_text(out, 0x00, song.title);
    out[0x1C] = 0x1A;
    out[0x1D] = 16;  // file type: S3M module
    // This count includes the padding entry, because readers find the pointer tables by stepping
    // over that many orders.
    put16(out, 0x20, static_cast<uint32_t>(order_count));
    put16(out, 0x22, static_cast<uint32_t>(song.samples.size()));
    put16(out, 0x24, static_cast<uint32_t>(song.patterns.size()));
    put16(out, 0x28, tracker_version);
    put16(out, 0x2A, unsigned_samples);
    put_text(out, 0x2C, "SCRM");
    out[0x30] = song.global_volume;
    out[0x31] = song.initial_speed;
    out[0x32] = song.initial_tempo;
    out[0x33] = song.master_volume;
    out[0x35] = song.pan.empty() ? 0 : pan_table_present;
    // The 32 settings fill 0x40 to 0x5F, so the order list follows directly at 0x60.
    for (int channel = 0; channel < s3m_max_channels; ++channel)
        out[0x40 + channel] = channel < song.channel_count ? channel_setting(channel) : channel_unused;
}

// Expects instrument_size zeroed bytes at `at`. The length is in sample values, so a 16-bit sample
// takes twice as many bytes. The data pointer stays zero until set_sample_pointer fills it.
void write_instrument(const S3mSample& sample, std::vector<uint8_t>& out, size_t at)
{
    out[at] = 1;  // a PCM sample
    put32(out, at + 0x10, static_cast<uint32_t>(sample.data.size()));
    if (sample.loop) {
        put32(out, at + 0x14, sample.loop_start);
        put32(out, at + 0x18, sample.loop_end);
    }
    out[at + 0x1C] = sample.volume;
    out[at + 0x1F] = static_cast<uint8_t>((sample.loop ? sample_loop : 0) | (sample.sixteen_bit ? sample_16bit : 0));
    put32(out, at + 0x20, sample.c4_speed);
    put_text(out, at + 0x30, sample.name);
    put_text(out, at + 0x4C, "SCRS");
}

// Sets the 24-bit paragraph pointer of an instrument's sample data: the
// high byte comes first, then the low 16 bits.
void set_sample_pointer(std::vector<uint8_t>& out, size_t instrument_at, size_t data_at)
{
    // Data at 0x123450 is paragraph 0x12345, stored as 01 and then 45 23.
    uint32_t paragraph = static_cast<uint32_t>(data_at / 16);
    out[instrument_at + 0x0D] = static_cast<uint8_t>(paragraph >> 16);
    put16(out, instrument_at + 0x0E, paragraph & 0xFFFF);
}

// Appends one pattern. Each used cell is a byte of flags and channel, then the fields flagged:
// volume 40 alone on channel 3 becomes 0x43, 40.
void write_pattern(const S3mPattern& pattern, int channel_count, std::vector<uint8_t>& out)
{
    // Room for the length, which is known only after the rows are packed.
    size_t start = out.size();
    out.push_back(0);
    out.push_back(0);
    for (int row = 0; row < s3m_rows; ++row) {
        for (int channel = 0; channel < channel_count; ++channel) {
            const S3mCell& cell = pattern.rows[row][channel];
            uint8_t what = static_cast<uint8_t>(channel);
            // Note and instrument share one flag, so an instrument alone is written with
            // s3m_no_note before it.
            if (cell.note != s3m_no_note || cell.instrument != 0)
                what |= pack_note_instrument;
            if (cell.volume != s3m_no_volume)
                what |= pack_volume;
            if (cell.effect != 0)
                what |= pack_effect;
            // An empty cell must write nothing: on channel 0 its byte would be 0, which ends the
            // row.
            if (what == channel)
                continue;
            out.push_back(what);
            if (what & pack_note_instrument) {
                out.push_back(cell.note);
                out.push_back(cell.instrument);
            }
            if (what & pack_volume)
                out.push_back(cell.volume);
            if (what & pack_effect) {
                out.push_back(cell.effect);
                out.push_back(cell.info);
            }
        }
        out.push_back(0);  // end of row
    }
    // The packed length counts its own two bytes.
    put16(out, start, static_cast<uint32_t>(out.size() - start));
}

void write_sample_data(const S3mSample& sample, std::vector<uint8_t>& out)
{
    // Stored unsigned: flipping the sign bit maps -128..127 to 0..255 (and
    // the 16-bit range likewise).
    for (int16_t value : sample.data) {
        if (sample.sixteen_bit) {
            // -1 is 0xFFFF, becomes 0x7FFF and is stored as FF 7F.
            uint16_t stored = static_cast<uint16_t>(static_cast<uint16_t>(value) ^ 0x8000);
            out.push_back(static_cast<uint8_t>(stored));
            out.push_back(static_cast<uint8_t>(stored >> 8));
        } else {
            // The low byte of -128 is 0x80 and becomes 0; 5 becomes 0x85.
            out.push_back(static_cast<uint8_t>(static_cast<uint8_t>(value) ^ 0x80));
        }
    }
}

}  // namespace

// An invalid song is refused before the output is touched. After that the order of sections
// matters: tables, instruments, patterns, samples.
bool encode_s3m(const S3mSong& song, std::vector<uint8_t>* out, std::string* error)
{
    if (!song_is_valid(song, error))
        return false;
    std::vector<uint8_t>& file = *out;

    // Scream Tracker keeps an even number of orders; the extra entry is an
    // end marker, which changes nothing since playback ends there anyway.
    std::vector<uint8_t> orders = song.orders;
    if (orders.size() % 2 != 0)
        orders.push_back(255);
    write_header(song, orders.size(), file);
    file.insert(file.end(), orders.begin(), orders.end());
    // Kept as an offset, since the vector may move its bytes as it grows.
    size_t instrument_pointers = file.size();
    file.resize(file.size() + 2 * song.samples.size());
    size_t pattern_pointers = file.size();
    file.resize(file.size() + 2 * song.patterns.size());
    if (!song.pan.empty()) {
        // Bit 5 says that the channel's pan is given; channels past the
        // count keep their default.
        for (int channel = 0; channel < s3m_max_channels; ++channel)
            file.push_back(channel < song.channel_count ? static_cast<uint8_t>(0x20 | song.pan[channel]) : 0);
    }

    std::vector<size_t> instrument_at(song.samples.size());
    // At most 99 headers of 80 bytes come right after the tables, so these 16-bit pointers cannot
    // overflow and need no check.
    for (size_t i = 0; i < song.samples.size(); ++i) {
        pad_to_paragraph(file);
        instrument_at[i] = file.size();
        file.resize(file.size() + instrument_size, 0);
        write_instrument(song.samples[i], file, instrument_at[i]);
        put16(file, instrument_pointers + 2 * i, static_cast<uint32_t>(instrument_at[i] / 16));
    }
    for (size_t p = 0; p < song.patterns.size(); ++p) {
        pad_to_paragraph(file);
        // The limit is on where a pattern starts: paragraph 0xFFFF, byte 1048560, is the last
        // place its pointer can name.
        if (file.size() / 16 > 0xFFFF) {
            *error = "patterns do not fit in the first megabyte of the file";
            return false;
        }
        put16(file, pattern_pointers + 2 * p, static_cast<uint32_t>(file.size() / 16));
        write_pattern(song.patterns[p], song.channel_count, file);
    }
    // Sample data comes last so that its bulk does not push the patterns out of reach of their
    // 16-bit pointers. Each position is now known and goes back into the instrument header written
    // earlier.
    for (size_t i = 0; i < song.samples.size(); ++i) {
        pad_to_paragraph(file);
        // Again a limit on the start: 24 bits of paragraphs reach just under 256 megabytes.
        if (file.size() / 16 > 0xFFFFFF) {
            *error = "sample data does not fit in 256 megabytes";
            return false;
        }
        set_sample_pointer(file, instrument_at[i], file.size());
        write_sample_data(song.samples[i], file);
    }
    pad_to_paragraph(file);
    return true;
}
