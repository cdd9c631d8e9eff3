// brovanel-dat sheet, check and extract on archives built to cost: a full
// directory whose names all point at one GIF, one GIF of 8192x8192 named
// many times, many such GIFs, and extraction onto a full disk or under a
// file-size limit. Each run is held to its own CPU time and peak resident
// size as the system counts them (never the wall clock), with bounds far
// above what the tool needs and far below what it cost when it decoded,
// drew and wrote every name anew (17 s to hours, 13.7 GB, 1.42 GB written).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support_data.h"
#include "support_measured_run.h"
#include "support_pack.h"

namespace {

namespace fs = std::filesystem;
using support_data::RawEntry;
using support_data::read_file;
using support_data::shell_word;
using support_data::write_file;
using support_measured::Limits;
using support_measured::ProgramRun;
using support_measured::run_measured;
using support_measured::text_of;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool under_asan = true;
#else
constexpr bool under_asan = false;
#endif

std::string dat_tool()
{
    return shell_word(BROVANEL_BUILD_DIR "/tools/dat/brovanel-dat");
}

// An archive's directory, as stored, and its data before it.
struct Directory {
    std::vector<uint8_t> data;
    std::vector<RawEntry> entries;
};

Directory directory_of(const std::vector<uint8_t>& archive)
{
    Directory d;
    size_t count = archive[archive.size() - 2] | archive[archive.size() - 1] << 8;
    size_t start = archive.size() - 2 - 21 * count;
    d.data.assign(archive.begin(), archive.begin() + static_cast<long>(start));
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* at = &archive[archive.size() - 23 - 21 * i];
        std::string name(reinterpret_cast<const char*>(at), 13);
        name.resize(name.find('\0') == std::string::npos ? 13 : name.find('\0'));
        uint32_t offset = at[17] | at[18] << 8 | at[19] << 16 | static_cast<uint32_t>(at[20]) << 24;
        d.entries.push_back({name, 0, offset});
    }
    return d;
}

// A GIF of width x height zeros whose LZW data is as short as it gets:
// strings of zeros one longer each until the table is full, then the
// longest (3,839 pixels) again and again. 8192x8192 takes 29 KB.
std::vector<uint8_t> gif_of_zeros(int width, int height)
{
    support_data::CodePacker codes;
    uint64_t total = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    codes.put(256, 9);  // clear
    codes.put(0, 9);
    uint64_t done = 1;
    int bits = 9;
    for (uint32_t code = 258; code < 4096; ++code) {
        codes.put(code, bits);  // the string being defined: one zero longer
        done += code - 256;
        if (code + 1 == (1u << bits) && bits < 12)
            ++bits;
    }
    for (; done + 3839 <= total; done += 3839)
        codes.put(4095, 12);
    if (total - done >= 2)
        codes.put(static_cast<uint32_t>(256 + total - done), 12);
    else if (total - done == 1)
        codes.put(0, 12);
    codes.put(257, 12);  // end
    return support_data::gif_around(width, height, 7, 8, support_data::as_sub_blocks(codes.finish(), 255));
}

// "b00042.gif": the prefix, i in `digits` digits, ".gif".
std::string numbered(const char* prefix, size_t i, size_t digits)
{
    std::string n = std::to_string(i);
    return prefix + std::string(digits - std::min(digits, n.size()), '0') + n + ".gif";
}

// `count` names on the GIF: an archive of it and a directory.
std::vector<uint8_t> names_on(const std::vector<uint8_t>& gif, size_t count)
{
    std::vector<RawEntry> entries;
    for (size_t i = 0; i < count; ++i) {
        entries.push_back({numbered("b", i, 5), 0, 0});
    }
    return support_data::raw_archive(gif, entries);
}

// The files of `folder` by name, and the bytes they hold: a file with
// several names counted once.
struct Listing {
    std::set<std::string> names;
    uint64_t bytes = 0;
};

Listing listing_of(const std::string& folder)
{
    Listing listing;
    std::set<ino_t> seen;
    for (const auto& item : fs::directory_iterator(folder)) {
        listing.names.insert(item.path().filename().string());
        struct stat info {};
        if (lstat(item.path().c_str(), &info) == 0 && seen.insert(info.st_ino).second)
            listing.bytes += static_cast<uint64_t>(info.st_size);
    }
    return listing;
}

std::set<std::string> lines_of(const std::string& text)
{
    std::set<std::string> lines;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        lines.insert(text.substr(at, end - at));
    }
    return lines;
}

// A tmpfs of `kilobytes` can be mounted in a mount namespace of our own.
bool can_mount_tmpfs(const std::string& folder)
{
    fs::create_directory(folder + "/probe");
    ProgramRun probe = run_measured(folder, "unshare -m sh -c " +
                                                shell_word("mount -t tmpfs -o size=64k brovanel-test probe"));
    return probe.status == 0;
}

TEST(HostileArchives, SheetCheckAndExtractStayWithinTheirBudget)
{
    std::string pack = support_pack::pack_folder();
    std::vector<uint8_t> pack_archive = read_file(pack + "/BROVANEL.DAT");
    ASSERT_GT(pack_archive.size(), 2u);
    Directory full = directory_of(pack_archive);
    ASSERT_EQ(full.entries[0].name, "logo1.GIF");
    size_t pack_pictures = 0;
    for (const RawEntry& e : full.entries)
        pack_pictures += full.data[e.offset] == 'G' || full.data[e.offset] == 10;
    std::vector<uint8_t> logo(full.data.begin(), full.data.begin() + static_cast<long>(full.entries[1].offset));
    // The pack's directory filled up with names of its first entry's data.
    size_t pack_entries = full.entries.size();
    size_t added = 65535 - pack_entries;
    for (size_t i = 0; i < added; ++i) {
        full.entries.push_back({numbered("c", i, 5), 0, 0});
    }
    std::vector<uint8_t> big = gif_of_zeros(8192, 8192);
    ASSERT_LT(big.size(), 32000u);
    std::vector<uint8_t> distinct_data;
    std::vector<RawEntry> distinct_entries;
    for (int i = 0; i < 40; ++i) {
        distinct_entries.push_back({numbered("d", static_cast<size_t>(i), 2), 0,
                                    static_cast<uint32_t>(distinct_data.size())});
        distinct_data.insert(distinct_data.end(), big.begin(), big.end());
    }

    std::string folder = support_data::make_scratch_folder();
    write_file(folder + "/many.dat", support_data::raw_archive(full.data, full.entries));
    write_file(folder + "/big200.dat", names_on(big, 200));
    write_file(folder + "/big65535.dat", names_on(big, 65535));
    write_file(folder + "/distinct.dat", support_data::raw_archive(distinct_data, distinct_entries));
    ASSERT_LT(fs::file_size(folder + "/many.dat"), 3200000u);
    ASSERT_LT(fs::file_size(folder + "/big200.dat"), 36000u);
    size_t pictures = pack_pictures + added;
    uint64_t sheet_height = 8 + (pictures + 3) / 4 * 252;
    const std::string sheet_refusal = "stopped before drawing sheet.png, a sheet of " + std::to_string(pictures) +
                                      " pictures (1128x" + std::to_string(sheet_height) +
                                      "): " + std::to_string(1128 * sheet_height) +
                                      " pixels, more than the 268435456 left of this run's budget of 268435456 "
                                      "pixels decoded and drawn (--max-total-pixels N raises it)";
    bool tmpfs = can_mount_tmpfs(folder);
    if (!tmpfs)
        std::printf("note: no tmpfs can be mounted here; the full disk is left to the file-size limit\n");

    using Check = std::function<void(const std::string& what, const ProgramRun& run)>;
    auto no_file = [&folder](const char* name) -> Check {
        return [&folder, name](const std::string& what, const ProgramRun&) {
            EXPECT_FALSE(fs::exists(folder + "/" + name)) << what;
        };
    };
    // The whole archive extracted: every name holds logo1.GIF's bytes, and
    // they are on the disk about once (before: 1.42 GB).
    Check every_name = [&](const std::string& what, const ProgramRun& run) {
        Listing out = listing_of(folder + "/all");
        EXPECT_EQ(out.names.size(), 65535u) << what;
        EXPECT_EQ(lines_of(run.out).size(), 65535u) << what;
        EXPECT_LT(out.bytes, 2 * pack_archive.size()) << what;
        for (const char* name : {"c00000.gif", "c65452.gif"})
            EXPECT_EQ(read_file(folder + "/all/" + name), logo) << what << " " << name;
    };
    // Stopped at the first file that could not be written, with one line
    // naming it and the reason; nothing of it left, no temporary file, and
    // every file said to be written is there.
    auto stopped_at_first_failure = [&folder](const std::string& out_folder, const std::string& listing_file,
                                              const std::string& reason) -> Check {
        return [=, &folder](const std::string& what, const ProgramRun& run) {
            std::set<std::string> err = lines_of(run.err);
            ASSERT_EQ(err.size(), 1u) << what << "\n" << run.err.substr(0, 2000);
            std::string line = *err.begin();
            std::string prefix = "brovanel-dat: " + out_folder + "/";
            std::string suffix = ": cannot write: " + reason + "; extraction stopped";
            ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << what << "\n" << line;
            ASSERT_GT(line.size(), prefix.size() + suffix.size()) << line;
            ASSERT_EQ(line.compare(line.size() - suffix.size(), suffix.size(), suffix), 0) << what << "\n" << line;
            std::string failed = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
            std::set<std::string> there = listing_file.empty() ? listing_of(folder + "/" + out_folder).names
                                                               : lines_of(text_of(folder + "/" + listing_file));
            there.erase(".");
            there.erase("..");
            there.erase("");
            EXPECT_EQ(there.count(failed), 0u) << what << ": " << failed << " was left";
            for (const std::string& name : there)
                EXPECT_EQ(name.find(".brovanel-dat-"), std::string::npos) << what << ": " << name;
            std::set<std::string> said = lines_of(run.out);
            said.erase("");
            EXPECT_EQ(said, there) << what;
            EXPECT_FALSE(there.empty()) << what;
        };
    };

    struct Case {
        std::string what;
        std::string arguments;
        Limits limits;
        int status;
        std::vector<std::string> says;  // in standard output or error
        double cpu_seconds;             // the bounds
        long peak_mb;
        Check check;
    };
    std::vector<Case> cases = {
        // 65,534 pictures would make a sheet of 1128x4128776: refused before
        // anything is allocated (before: 35.6 s and 13.7 GB).
        {"sheet of 65,535 names on one GIF", "sheet many.dat sheet.png", {}, 3, {sheet_refusal}, 2, 40,
         no_file("sheet.png")},
        // Before: an uncaught std::bad_alloc under this limit.
        {"the same sheet in 2 GB of address space", "sheet many.dat sheet.png",
         {RLIM_INFINITY, rlim_t{2} << 30}, 3, {sheet_refusal}, 2, 40, no_file("sheet.png")},
        // Decoded once and its thumbnail drawn 200 times (before: 29.5 s).
        {"sheet of one 8192x8192 GIF named 200 times", "sheet big200.dat big.png", {}, 0,
         {"big.png: 200 pictures, 0 failed to decode"}, 4, 150, nullptr},
        // Before: 17.4 s.
        {"check of 65,535 names on one GIF", "check many.dat", {}, 0,
         {std::to_string(pictures) + " pictures checked, 0 failed",
          // logo1.GIF is checked as the show checks it, c00000.gif decoded.
          "ok    c65452.gif     GIF 320x380 (the same data as entry " + std::to_string(pack_entries) +
              ", decoded once)"},
         3, 40, nullptr},
        // Before: 29.7 s.
        {"check of one 8192x8192 GIF named 200 times", "check big200.dat", {}, 0,
         {"200 pictures checked, 0 failed"}, 3, 150, nullptr},
        // Before: some two hours.
        {"check of one 8192x8192 GIF named 65,535 times", "check big65535.dat", {}, 0,
         {"65535 pictures checked, 0 failed",
          "ok    b65534.gif     GIF 8192x8192 (the same data as entry 0, decoded once)"},
         3, 150, nullptr},
        // 40 such pictures, each its own data: four fill the budget.
        {"check of 40 different 8192x8192 GIFs", "check distinct.dat", {}, 3,
         {"ok    d03.gif        GIF 8192x8192",
          "brovanel-dat: stopped before decoding distinct.dat: \"d04.gif\" (8192x8192): 67108864 pixels, more than "
          "the 0 left of this run's budget of 268435456 pixels decoded and drawn (--max-total-pixels N raises it)"},
         4, 150, nullptr},
        {"the same, the budget raised", "check --max-total-pixels 536870912 distinct.dat", {}, 3,
         {"ok    d07.gif        GIF 8192x8192", "stopped before decoding distinct.dat: \"d08.gif\" (8192x8192): "
                                               "67108864 pixels, more than the 0 left of this run's budget of "
                                               "536870912 pixels"},
         6, 150, nullptr},
        // Each span written once (before: 1.42 GB written).
        {"extract of 65,535 names on one GIF", "extract many.dat -C all", {}, 0, {}, 4, 40, every_name},
        {"extract with too small a budget", "extract --max-total-bytes 1000000 many.dat -C small", {}, 3,
         {"brovanel-dat: stopped before extracting 65535 entries of many.dat: " + std::to_string(full.data.size()) +
          " bytes, more than the 1000000 left of this run's budget of 1000000 bytes written (--max-total-bytes N "
          "raises it)"},
         2, 40,
         [&folder](const std::string& what, const ProgramRun&) {
             std::error_code error;
             EXPECT_TRUE(!fs::exists(folder + "/small") || fs::is_empty(folder + "/small", error)) << what;
         }},
        // Under a file-size limit of 30,000 bytes logo1.GIF (21,649) is
        // written and logof.GIF (37,945) is not (before: the temporary was
        // named, and the extraction went on to every other entry).
        {"extract under a file-size limit", "extract many.dat -C limited", {30000, RLIM_INFINITY}, 1,
         {"brovanel-dat: limited/logof.GIF: cannot write: File too large; extraction stopped"}, 2, 40,
         stopped_at_first_failure("limited", "", "File too large")},
        {"sheet under a file-size limit", "sheet big200.dat limited.png", {30000, RLIM_INFINITY}, 1,
         {"brovanel-dat: limited.png: cannot write: File too large"}, 4, 150, no_file("limited.png")},
    };
    if (tmpfs) {
        // A disk of 256 KiB fills within the pack's first pictures (before:
        // 64,849 lines of "No space left on device").
        fs::create_directory(folder + "/disk");
        std::string script = "mount -t tmpfs -o size=256k brovanel-test disk && " + dat_tool() +
                             " extract many.dat -C disk/out; status=$?; ls -a disk/out >disk-listing; exit $status";
        cases.push_back({"extract onto a full disk (tmpfs)", "unshare -m sh -c " + shell_word(script), {}, 1,
                         {": cannot write: No space left on device; extraction stopped"}, 2, 40,
                         stopped_at_first_failure("disk/out", "disk-listing", "No space left on device")});
    }
    for (Case& c : cases) {
        if (c.limits.address_bytes != RLIM_INFINITY && under_asan)
            continue;  // AddressSanitizer reserves terabytes of address space
        std::string command = c.arguments.rfind("unshare", 0) == 0 ? c.arguments : dat_tool() + " " + c.arguments;
        ProgramRun run = run_measured(folder, command, c.limits);
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out.substr(0, 2000) << run.err.substr(0, 2000);
        for (const std::string& says : c.says)
            EXPECT_NE((run.out + run.err).find(says), std::string::npos)
                << c.what << ": wanted \"" << says << "\"\n"
                << run.out.substr(0, 2000) << run.err.substr(0, 2000);
        if (c.check)
            c.check(c.what, run);
        // Under AddressSanitizer the same work takes several times the time
        // and memory: the shadow, and a quarantine of freed blocks that
        // holds up to 256 MB whatever the run frees (a run of many small
        // decodes fills it), so its bound only catches the gross fault.
        double cpu_bound = c.cpu_seconds * (under_asan ? 4 : 1);
        long peak_bound_kb = under_asan ? (c.peak_mb * 4 + 512) * 1024 : c.peak_mb * 1024;
        EXPECT_LT(run.cpu_seconds, cpu_bound) << c.what;
        EXPECT_LT(run.peak_kb, peak_bound_kb) << c.what;
        std::printf("%-48s status %d, %.2f s of CPU, peak %ld KB\n", c.what.c_str(), run.status, run.cpu_seconds,
                    run.peak_kb);
    }
}

// The messages of the budget are the help's: the options, their defaults,
// the exit status.
TEST(HostileArchives, TheHelpAndTheManPageListTheBudgetAndItsExitStatus)
{
    std::string folder = support_data::make_scratch_folder();
    ProgramRun help = run_measured(folder, dat_tool() + " --help");
    ASSERT_EQ(help.status, 0);
    std::string page = text_of(BROVANEL_SOURCE_DIR "/doc/brovanel-dat.1");
    for (const char* text : {"--max-total-pixels N", "--max-total-bytes N", "(default 268435456)",
                             "3 when\nthe run stopped at its --max-total-pixels or --max-total-bytes budget"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text << "\n" << help.out;
    for (const char* text : {".BI \\-\\-max\\-total\\-pixels \" N\"", ".BI \\-\\-max\\-total\\-bytes \" N\"",
                             "(default 268435456)", "(default 1073741824)", "2 for a usage error, 3 when the run"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    struct Case {
        const char* arguments;
        const char* says;
    };
    const Case refusals[] = {
        {"check --max-total-pixels 0 x.dat", "check: --max-total-pixels takes a whole number from 1 to "
                                             "999999999999999999, not \"0\""},
        {"extract x.dat --max-total-bytes", "extract: --max-total-bytes needs a number"},
        {"sheet --max-total-bytes=12x x.dat s.png", "--max-total-bytes takes a whole number"},
        {"check --max-total-bytes 5 x.dat", "check: expects exactly one ARCHIVE"},
    };
    for (const Case& c : refusals) {
        ProgramRun run = run_measured(folder, dat_tool() + " " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
    }
}

}  // namespace
