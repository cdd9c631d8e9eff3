// Helpers for the data-file tests: scratch folders, raw archive bytes built
// independently of the archive writer, and an LZW code packer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/data_folder.h"
#include "data/archive.h"
#include "writers/archive_writer.h"

namespace support_data {

// Removes the scratch folders when the test program ends.
struct ScratchFolders {
    std::vector<std::string> made;
    ~ScratchFolders()
    {
        std::error_code ignored;
        for (const std::string& folder : made)
            std::filesystem::remove_all(folder, ignored);
    }
};
inline ScratchFolders scratch_folders;

// A fresh folder under $TMPDIR (or /tmp) for one test.
inline std::string make_scratch_folder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brovanel-test-XXXXXX";
    char* made = mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "mkdtemp " << pattern;
    scratch_folders.made.push_back(pattern);
    return pattern;
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::fclose(file);
}

// `text` as one word for sh: in single quotes, each quote inside written '\''.
inline std::string shell_word(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

inline std::vector<uint8_t> read_file(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

// One directory entry exactly as stored: 13 name bytes (no terminator added
// when the name fills them), the skipped field and the offset.
struct RawEntry {
    std::string name;
    uint32_t skipped;
    uint32_t offset;
};

inline void put_32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// data, then entries[N-1] .. entries[0], then the count: entry i lies
// 23 + 21 i bytes before the end.
inline std::vector<uint8_t> raw_archive(const std::vector<uint8_t>& data, const std::vector<RawEntry>& entries,
                                        int count = -1)
{
    std::vector<uint8_t> out = data;
    for (size_t i = entries.size(); i-- > 0;) {
        std::string name = entries[i].name;
        name.resize(13, '\0');
        out.insert(out.end(), name.begin(), name.end());
        put_32(out, entries[i].skipped);
        put_32(out, entries[i].offset);
    }
    int n = count < 0 ? static_cast<int>(entries.size()) : count;
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
    return out;
}

// The entries of an archive file, each with its bytes (up to the next
// entry or the directory); none when it cannot be read.
inline std::vector<ArchiveMember> pack_members(const std::string& archive_path)
{
    std::vector<ArchiveMember> members;
    std::vector<uint8_t> bytes = read_file(archive_path);
    FILE* file = std::fopen(archive_path.c_str(), "rb");
    if (!file)
        return members;
    std::vector<ArchiveEntry> entries;
    bool read = read_archive_directory(file, &entries);
    long long data_end = archive_data_end(file);
    std::fclose(file);
    if (!read)
        return members;
    for (const ArchiveEntry& entry : entries) {
        // An entry runs to the next larger offset, or to the directory.
        long long end = data_end;
        for (const ArchiveEntry& other : entries) {
            if (other.offset > entry.offset && other.offset < end)
                end = other.offset;
        }
        members.push_back({entry.name, std::vector<uint8_t>(bytes.begin() + entry.offset, bytes.begin() + end)});
    }
    return members;
}

inline std::vector<uint8_t> archive_bytes(const std::vector<ArchiveMember>& members)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encode_archive(members, &bytes, &error)) << error;
    return bytes;
}

// Writes BROVANEL.DAT with the members into a fresh folder and makes it the
// data folder. Returns the archive's path.
inline std::string install_archive(const std::vector<ArchiveMember>& members)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encode_archive(members, &bytes, &error)) << error;
    std::string folder = make_scratch_folder();
    write_file(folder + "/BROVANEL.DAT", bytes);
    set_data_folder(folder);
    return folder + "/BROVANEL.DAT";
}

inline std::string install_raw_archive(const std::vector<uint8_t>& bytes)
{
    std::string folder = make_scratch_folder();
    write_file(folder + "/BROVANEL.DAT", bytes);
    set_data_folder(folder);
    return folder + "/BROVANEL.DAT";
}

// Packs codes of given widths least significant bit first, as GIF does.
struct CodePacker {
    std::vector<uint8_t> bytes;
    uint32_t bit_buffer = 0;
    int bit_count = 0;

    void put(uint32_t code, int width)
    {
        bit_buffer |= code << bit_count;
        bit_count += width;
        while (bit_count >= 8) {
            bytes.push_back(static_cast<uint8_t>(bit_buffer & 0xFF));
            bit_buffer >>= 8;
            bit_count -= 8;
        }
    }
    std::vector<uint8_t> finish()
    {
        if (bit_count > 0)
            bytes.push_back(static_cast<uint8_t>(bit_buffer & 0xFF));
        bit_count = 0;
        bit_buffer = 0;
        return bytes;
    }
};

// The packed bytes as sub-blocks of `block_size` bytes (the last shorter),
// then the zero-length terminator.
inline std::vector<uint8_t> as_sub_blocks(const std::vector<uint8_t>& data, size_t block_size)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at < data.size(); at += block_size) {
        size_t n = std::min(block_size, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    out.push_back(0);
    return out;
}

// A GIF file around raw LZW image data: header with `color_bits` table
// bits (table of 2 << color_bits entries, entry i = (i, 255 - i, i / 2)),
// one image descriptor, the minimum code size, the sub-blocks, the trailer.
inline std::vector<uint8_t> gif_around(int width, int height, int color_bits, int min_code_size,
                                       const std::vector<uint8_t>& sub_blocks, const char* version = "87a")
{
    std::vector<uint8_t> out = {'G', 'I', 'F', uint8_t(version[0]), uint8_t(version[1]), uint8_t(version[2])};
    auto put_16 = [&out](int v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put_16(width);
    put_16(height);
    out.push_back(static_cast<uint8_t>(0x80 | 0x70 | (color_bits & 7)));
    out.push_back(0);
    out.push_back(0);
    int entries = 2 << (color_bits & 7);
    for (int i = 0; i < entries; ++i) {
        out.push_back(static_cast<uint8_t>(i));
        out.push_back(static_cast<uint8_t>(255 - i));
        out.push_back(static_cast<uint8_t>(i / 2));
    }
    out.push_back(0x2C);
    put_16(0);
    put_16(0);
    put_16(width);
    put_16(height);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(min_code_size));
    out.insert(out.end(), sub_blocks.begin(), sub_blocks.end());
    out.push_back(0x3B);
    return out;
}

}  // namespace support_data
