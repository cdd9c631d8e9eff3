// The archive lookup, the asset reader and the archive writer.
#include <gtest/gtest.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <filesystem>

#include "core/failure.h"
#include "data/archive.h"
#include "support_data.h"
#include "writers/archive_writer.h"

namespace {

using support_data::RawEntry;
using support_data::raw_archive;

// Looks `name` up in an archive held in memory.
struct Lookup {
    bool found;
    uint32_t offset;
    uint32_t plain;  // what find_archive_entry itself returns
};

Lookup look_up(std::vector<uint8_t> bytes, const char* name)
{
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    EXPECT_NE(file, nullptr);
    Lookup result{};
    result.found = find_archive_entry_checked(name, file, &result.offset);
    result.plain = find_archive_entry(name, file);
    std::fclose(file);
    return result;
}

TEST(FindArchiveEntry, MatchesNamesAsTheDirectoryDefinesThem)
{
    std::vector<uint8_t> data(100, 0xAA);
    // Entry 0 at offset 0 on purpose: "found at 0" must differ from "missing".
    std::vector<uint8_t> archive = raw_archive(data, {
                                                         {"logo1.GIF", 10, 0},
                                                         {"fot1.gif", 10, 10},
                                                         {"ABCDEFGHIJKLM", 10, 20},  // fills the field
                                                         {"same.gif", 10, 30},
                                                         {"SAME.GIF", 10, 40},
                                                         {"fot1.gif.bak", 10, 50},
                                                         {"Vorn.Y3D", 10, 60},
                                                     });
    struct Case {
        const char* name;
        bool found;
        uint32_t offset;
    };
    const Case cases[] = {
        {"logo1.GIF", true, 0},
        {"LOGO1.GIF", true, 0},
        {"logo1.gif", true, 0},
        {"fot1.gif", true, 10},
        {"fot1", false, 0},             // a prefix of an entry's name
        {"fot1.gif.", false, 0},        // longer than the entry's name
        {"ABCDEFGHIJKLM", true, 20},    // 13 characters, no terminator stored
        {"abcdefghijklm", true, 20},
        {"ABCDEFGHIJKLMN", false, 0},   // one more than the field holds
        {"ABCDEFGHIJKL", false, 0},
        {"same.gif", true, 30},         // the lower index wins among equal names
        {"Same.Gif", true, 30},
        {"vorn.y3d", true, 60},
        {"missing.gif", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        Lookup got = look_up(archive, c.name);
        EXPECT_EQ(got.found, c.found) << c.name;
        EXPECT_EQ(got.offset, c.offset) << c.name;
        EXPECT_EQ(got.plain, c.offset) << c.name;
    }
}

TEST(FindArchiveEntry, FoldsOnlyTheLettersAToZ)
{
    // 0xC9 and 0xE9 (E acute, upper and lower in Latin-1) stay different;
    // '[' (0x5B) is not folded into '{' (0x7B).
    std::vector<uint8_t> archive = raw_archive({1, 2, 3}, {{"caf\xC9", 0, 1}, {"a[b", 0, 2}});
    EXPECT_TRUE(look_up(archive, "CAF\xC9").found);
    EXPECT_FALSE(look_up(archive, "caf\xE9").found);
    EXPECT_TRUE(look_up(archive, "A[B").found);
    EXPECT_FALSE(look_up(archive, "a{b").found);
}

TEST(FindArchiveEntry, EmptyShortAndOverstatedDirectoriesFindNothing)
{
    const std::vector<std::vector<uint8_t>> archives = {
        raw_archive({1, 2, 3}, {}),                         // count 0
        raw_archive({}, {{"a.gif", 0, 0}}, 0),              // an entry behind a count of 0
        {},                                                 // empty file
        {0x01},                                             // shorter than the count
        raw_archive({}, {{"a.gif", 0, 5}}, 3),              // count larger than the file holds
        {0xFF, 0xFF},                                       // 65535 entries in a 2-byte file
    };
    for (size_t i = 0; i < archives.size(); ++i) {
        Lookup got = look_up(archives[i], "b.gif");
        EXPECT_FALSE(got.found) << "archive " << i;
        EXPECT_EQ(got.plain, 0u) << "archive " << i;
    }
    // Entry 0 stays reachable behind an overstated count: entries are read
    // from the end backwards.
    Lookup got = look_up(raw_archive({}, {{"a.gif", 0, 5}}, 3), "a.gif");
    EXPECT_TRUE(got.found);
    EXPECT_EQ(got.offset, 5u);
}

TEST(FindArchiveEntry, AFullDirectoryFindsTheLowestIndexOfEveryName)
{
    // 65,535 entries, each name used by up to three entries in other cases:
    // the sorted index must answer what a walk through the directory does.
    std::vector<RawEntry> entries;
    for (uint32_t i = 0; i < 65535; ++i) {
        // Appended piece by piece: `"literal" + std::string&&` trips GCC 12's
        // -Wrestrict (GCC bug 105329).
        std::string name = "n";
        name += std::to_string(i * 40503u % 30000u);
        name += ".gif";
        if (i % 3 == 1)
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        entries.push_back({name, 0, i});
    }
    std::vector<uint8_t> archive = raw_archive({}, entries);
    FILE* file = fmemopen(archive.data(), archive.size(), "rb");
    ASSERT_NE(file, nullptr);
    for (uint32_t k = 0; k < 30000; k += 97) {
        std::string wanted = "N";
        wanted += std::to_string(k);
        wanted += ".GIF";
        uint32_t expected = 0;
        bool exists = false;
        for (size_t i = 0; i < entries.size() && !exists; ++i) {
            exists = strcasecmp(entries[i].name.c_str(), wanted.c_str()) == 0;
            expected = entries[i].offset;
        }
        uint32_t offset = 0;
        EXPECT_EQ(find_archive_entry_checked(wanted.c_str(), file, &offset), exists) << wanted;
        EXPECT_EQ(offset, exists ? expected : 0u) << wanted;
    }
    std::fclose(file);
}

TEST(FindArchiveEntry, AnArchiveRewrittenInPlaceIsIndexedAfresh)
{
    // The same path, size and inode, rewritten at once: the directory read
    // anew decides, never an index of the old one.
    std::string path = support_data::install_raw_archive(raw_archive({1, 2, 3}, {{"a.gif", 0, 1}}));
    for (const char* name : {"a.gif", "b.gif", "c.gif"}) {
        support_data::write_file(path, raw_archive({1, 2, 3}, {{name, 0, 2}}));
        for (const char* wanted : {"a.gif", "b.gif", "c.gif"}) {
            FILE* file = std::fopen(path.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            uint32_t offset = 0;
            EXPECT_EQ(find_archive_entry_checked(wanted, file, &offset), std::strcmp(name, wanted) == 0)
                << name << " " << wanted;
            std::fclose(file);
        }
    }
}

TEST(ReadArchiveDirectory, ListsEntriesInIndexOrder)
{
    std::vector<uint8_t> bytes = raw_archive({9, 9}, {{"one", 1, 0}, {"ABCDEFGHIJKLM", 2, 1}});
    FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    std::vector<ArchiveEntry> entries;
    ASSERT_TRUE(read_archive_directory(file, &entries));
    std::fclose(file);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_STREQ(entries[0].name, "one");
    EXPECT_EQ(entries[0].skipped, 1u);
    EXPECT_STREQ(entries[1].name, "ABCDEFGHIJKLM");
    EXPECT_EQ(entries[1].offset, 1u);
}

TEST(EncodeArchive, LaysOutDataAndReversedDirectory)
{
    std::vector<ArchiveMember> members = {{"a.gif", {1, 2, 3}}, {"ABCDEFGHIJKLM", {4}}, {"c", {}}};
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encode_archive(members, &bytes, &error)) << error;
    std::vector<uint8_t> expected =
        raw_archive({1, 2, 3, 4}, {{"a.gif", 3, 0}, {"ABCDEFGHIJKLM", 1, 3}, {"c", 0, 4}});
    EXPECT_EQ(bytes, expected);
}

TEST(EncodeArchive, RefusesNamesTheLookupCannotServe)
{
    struct Case {
        std::vector<ArchiveMember> members;
        const char* reason_part;
    };
    const Case cases[] = {
        {{{"ABCDEFGHIJKLMN", {1}}}, "longer than 13"},
        {{{"", {1}}}, "empty"},
        {{{"caf\xC3\xA9.gif", {1}}}, "ASCII"},
        {{{std::string("a\0b", 3), {1}}}, "ASCII"},
        {{{"a.gif", {1}}, {"A.GIF", {2}}}, "already used"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = {7};
        std::string error;
        EXPECT_FALSE(encode_archive(c.members, &bytes, &error)) << c.members[0].name;
        EXPECT_NE(error.find(c.reason_part), std::string::npos) << error;
        EXPECT_TRUE(bytes.empty());
    }
    std::vector<ArchiveMember> too_many(65536, ArchiveMember{"x", {}});
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(encode_archive(too_many, &bytes, &error));
    EXPECT_NE(error.find("too many"), std::string::npos) << error;
}

TEST(WriteArchive, ReplacesTheFileWholeOrNotAtAll)
{
    std::string folder = support_data::make_scratch_folder();
    std::string path = folder + "/pack.dat";
    std::string error;
    ASSERT_TRUE(write_archive(path, {{"a", {1, 2}}}, &error)) << error;
    std::vector<uint8_t> first = support_data::read_file(path);
    EXPECT_EQ(first, raw_archive({1, 2}, {{"a", 2, 0}}));

    // A refused member list leaves the earlier archive as it was, and no
    // temporary file behind.
    EXPECT_FALSE(write_archive(path, {{"a", {1}}, {"A", {2}}}, &error));
    EXPECT_EQ(support_data::read_file(path), first);
    // An unwritable folder is reported, not ignored.
    EXPECT_FALSE(write_archive(folder + "/no/such/dir/pack.dat", {{"a", {1}}}, &error));
    EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;

    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"pack.dat"});
}

TEST(AssetReader, ReportsMissingArchiveMissingEntryAndBadOffset)
{
    std::string path = support_data::install_raw_archive(
        raw_archive({'a', 'b', 'c', 'd'}, {{"first", 4, 0}, {"second", 2, 2}, {"beyond", 1, 1000}}));

    AssetReader reader;
    ASSERT_TRUE(open_asset("FIRST", &reader));
    uint8_t bytes[4];
    EXPECT_TRUE(read_asset_bytes(&reader, bytes, 4));
    EXPECT_EQ(std::memcmp(bytes, "abcd", 4), 0);
    ASSERT_TRUE(seek_asset(&reader, 1));
    EXPECT_TRUE(read_asset_bytes(&reader, bytes, 1));
    EXPECT_EQ(bytes[0], 'b');
    close_asset(&reader);

    ASSERT_TRUE(open_asset("second", &reader));
    EXPECT_TRUE(read_asset_bytes(&reader, bytes, 2));
    EXPECT_EQ(std::memcmp(bytes, "cd", 2), 0);
    // Reads stop where the directory begins (the data area's end), not at
    // the entry's length: "first" runs on into "second".
    close_asset(&reader);
    ASSERT_TRUE(open_asset("first", &reader));
    uint8_t rest[8];
    EXPECT_EQ(read_asset_some(&reader, rest, sizeof rest), 4u);
    EXPECT_EQ(asset_bytes_left(&reader), 0);
    ASSERT_TRUE(seek_asset(&reader, 1));
    EXPECT_FALSE(read_asset_bytes(&reader, rest, sizeof rest));
    EXPECT_EQ(std::string(rest, rest + 8), std::string("bcd\0\0\0\0\0", 8));
    close_asset(&reader);

    clear_load_failure();
    EXPECT_FALSE(open_asset("nothere.gif", &reader));
    EXPECT_EQ(std::string(load_failure()), path + ": \"nothere.gif\": not in the archive");
    EXPECT_EQ(reader.archive, nullptr);

    EXPECT_FALSE(open_asset("beyond", &reader));
    EXPECT_NE(std::string(load_failure()).find("offset 1000 lies past the archive's data (4 bytes)"),
              std::string::npos)
        << load_failure();

    set_data_folder(support_data::make_scratch_folder());
    EXPECT_FALSE(open_asset("first", &reader));
    EXPECT_NE(std::string(load_failure()).find("BROVANEL.DAT: \"first\": cannot open: No such file"),
              std::string::npos)
        << load_failure();
}

}  // namespace
