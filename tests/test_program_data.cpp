// The built program on damaged, missing and misplaced data, run as a user
// runs it: every fault ends it with its exit status and a message naming
// the file, the entry and the fault, before a frame is shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/archive.h"
#include "support_data.h"
#include "support_pack.h"
#include "writers/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using support_data::archive_bytes;
using support_data::make_scratch_folder;
using support_data::pack_members;
using support_data::read_file;
using support_data::shell_word;
using support_data::write_file;

struct ProgramRun {
    // Stays -1, which no expected status equals, until support_pack::run stores one.
    int status = -1;
    std::string output;
};

// Runs `program` with the arguments in the folder `cwd`.
ProgramRun run_in(const std::string& cwd, const std::string& program, const std::string& arguments)
{
    ProgramRun run;
    // The arguments go in unquoted because they hold several words; callers quote the paths in
    // them with shell_word. If the cd fails, the program is not run at all.
    std::string command = "cd " + shell_word(cwd) + " && " + shell_word(program) + " " + arguments;
    run.output = support_pack::run(command, &run.status);
    return run;
}

// Reads the built pack into memory before each test. The tests damage copies of those bytes and
// write them to scratch folders, so the pack itself stays as built and no test depends on another.
class DamagedData : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack_ = support_pack::built_pack();
        // A skip in SetUp skips the test body as well.
        if (pack_.empty())
            GTEST_SKIP() << "the build made no pack";
        archive_ = read_file(pack_ + "/BROVANEL.DAT");
        module_ = read_file(pack_ + "/BROVANEL.S3M");
        members_ = pack_members(pack_ + "/BROVANEL.DAT");
        // With no members the loop over the entries would pass without checking one.
        ASSERT_FALSE(members_.empty());
    }

    // A data folder with the two files as given (an empty vector leaves
    // the file out).
    std::string data_folder(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& module)
    {
        // Every call makes its own folder. Since an empty vector means no file, a file of zero
        // bytes can't be asked for here; the shortest archive tested has one byte.
        std::string folder = make_scratch_folder();
        if (!archive.empty())
            write_file(folder + "/BROVANEL.DAT", archive);
        if (!module.empty())
            write_file(folder + "/BROVANEL.S3M", module);
        return folder;
    }

    // Runs a capture of the data folder: the fault must be found before the
    // first frame, so the capture folder never gets one.
    ProgramRun run_capture(const std::string& data_arguments)
    {
        std::string capture = make_scratch_folder() + "/frames";
        // Runs in a new scratch folder, away from the build's pack.
        ProgramRun run = run_in(make_scratch_folder(), BROVANEL_BINARY, data_arguments + " --capture " + shell_word(capture));
        bool any_frame = false;
        std::error_code ignored;
        // The program may end before it makes the capture folder. The error_code form then just
        // gives false, where the plain form could throw on a file system error.
        if (fs::is_directory(capture, ignored)) {
            for (const auto& item : fs::directory_iterator(capture))
                any_frame = any_frame || item.path().filename().string().rfind("frame-", 0) == 0;
        }
        // An EXPECT, because ASSERT macros can't be used in a function that returns a value; the
        // caller still gets the run to check its status and output.
        EXPECT_FALSE(any_frame) << data_arguments << ": a frame was captured before the fault was reported";
        return run;
    }

    std::string pack_;
    std::vector<uint8_t> archive_;
    std::vector<uint8_t> module_;
    // The archive's entries with their names and bytes, which archive_bytes can pack again after
    // one is damaged.
    std::vector<ArchiveMember> members_;
};

// The baseline for the other tests: the same files, copied by the same data_folder, must pass.
// Otherwise a failure on damaged data could come from the copying.
TEST_F(DamagedData, TheUndamagedPackIsCheckedAndPlays)
{
    ProgramRun run = run_in(make_scratch_folder(), BROVANEL_BINARY,
                     "--headless --seconds 0.05 --verbose --data " + shell_word(data_folder(archive_, module_)));
    EXPECT_EQ(run.status, 0) << run.output;
    // Exit status 0 alone would not show that the data was checked, so the message is wanted too.
    EXPECT_NE(run.output.find("data checked: the archive and the"), std::string::npos) << run.output;
}

TEST_F(DamagedData, EachFileFaultEndsTheProgramBeforeTheFirstFrame)
{
    std::vector<uint8_t> half(archive_.begin(), archive_.begin() + static_cast<long>(archive_.size() / 2));
    // Needs an archive of at least 100 bytes; the size appears again in the message expected
    // below.
    std::vector<uint8_t> hundred(archive_.begin(), archive_.begin() + 100);
    std::vector<uint8_t> module_half(module_.begin(), module_.begin() + static_cast<long>(module_.size() / 2));
    std::vector<uint8_t> garbage(5000);
    // Scrambled but the same on every run, so a failure can be repeated: byte 0 is 0 and byte 1 is
    // 187.
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::string not_a_folder = make_scratch_folder() + "/file";
    write_file(not_a_folder, {1, 2, 3});
    std::string folder_as_archive = make_scratch_folder();
    // A folder under the archive's name, beside a good module, leaves the archive as the only
    // fault.
    fs::create_directory(folder_as_archive + "/BROVANEL.DAT");
    write_file(folder_as_archive + "/BROVANEL.S3M", module_);

    struct Case {
        const char* what;
        std::string data;  // the --data folder
        int status;
        // Each of these texts must appear somewhere in the output.
        std::vector<std::string> says;
    };
    // The folders are all made while this list is built, before the first run. Each row has one
    // fault and leaves the other file whole, so the message can't come from a second one.
    const std::vector<Case> cases = {
        {"archive missing", data_folder({}, module_), 1, {"no BROVANEL.DAT in", "--data DIR"}},
        {"archive truncated to half", data_folder(half, module_), 1, {"BROVANEL.DAT: not an asset archive"}},
        {"archive truncated to 100 bytes", data_folder(hundred, module_), 1,
         {"BROVANEL.DAT: not an asset archive: its directory does not fit the file of 100 bytes"}},
        {"archive of 1 byte", data_folder({7}, module_), 1,
         {"BROVANEL.DAT: not an asset archive: its directory does not fit the file of 1 bytes"}},
        {"archive is garbage", data_folder(garbage, module_), 1, {"BROVANEL.DAT: not an asset archive"}},
        {"archive is a folder", folder_as_archive, 1, {"BROVANEL.DAT: is a folder, not an asset archive"}},
        {"module missing", data_folder(archive_, {}), 1, {"BROVANEL.S3M: cannot read it", "--seconds"}},
        {"module truncated", data_folder(archive_, module_half), 1, {"BROVANEL.S3M: ", "--seconds"}},
        {"module is garbage", data_folder(archive_, garbage), 1, {"BROVANEL.S3M: not an S3M module"}},
        {"--data missing", make_scratch_folder() + "/nowhere", 1, {"/nowhere: no such folder"}},
        {"--data is a file", not_a_folder, 1, {"/file: not a folder"}},
    };
    for (const Case& c : cases) {
        ProgramRun run = run_capture("--data " + shell_word(c.data));
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
        for (const std::string& text : c.says)
            EXPECT_NE(run.output.find(text), std::string::npos) << c.what << ": wanted \"" << text << "\"\n"
                                                                << run.output;
        // A fault of a whole file must not be reported as an entry that is missing from the
        // archive.
        EXPECT_EQ(run.output.find("not in the archive"), std::string::npos) << c.what << "\n" << run.output;
    }
}

// Takes two runs of the program for each entry, so its time grows with the pack. An entry added to
// the pack must be rejected both at half its length and as all zeros, or this test fails.
TEST_F(DamagedData, EachEntryTruncatedOrZeroedIsNamedBeforeTheFirstFrame)
{
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> apply;
    };
    // The first changes the length, cutting 101 bytes to 50; the second keeps the length and loses
    // the content.
    const Damage damages[] = {
        {"truncated", [](std::vector<uint8_t>* bytes) { bytes->resize(bytes->size() / 2); }},
        {"zeroed", [](std::vector<uint8_t>* bytes) { std::fill(bytes->begin(), bytes->end(), 0); }},
    };
    for (size_t i = 0; i < members_.size(); ++i) {
        for (const Damage& damage : damages) {
            // A new copy for each run, so only one entry is damaged at a time.
            std::vector<ArchiveMember> members = members_;
            damage.apply(&members[i].data);
            // The archive is packed again around the damaged entry, so the fault lies in that
            // entry and not in a cut-off file.
            ProgramRun run = run_capture("--data " + shell_word(data_folder(archive_bytes(members), module_)));
            std::string what = members[i].name + " " + damage.what;
            EXPECT_EQ(run.status, 1) << what << "\n" << run.output;
            // The quotes and the colon pin the whole name, so a message about an entry whose name
            // merely contains this one doesn't pass.
            EXPECT_NE(run.output.find("BROVANEL.DAT: \"" + members[i].name + "\": "), std::string::npos)
                << what << "\n" << run.output;
        }
    }
}

TEST_F(DamagedData, WithoutDataTheProgramLooksBesideItselfAndSaysWhereItLooked)
{
    // The build's program finds the pack the build made beside it.
    std::string elsewhere = make_scratch_folder();
    ProgramRun found = run_in(elsewhere, BROVANEL_BINARY, "--headless --seconds 0.05 --verbose");
    EXPECT_EQ(found.status, 0) << found.output;
    // Canonical paths, because the temporary folder may be reached through a symbolic link while
    // the message gives the resolved path.
    EXPECT_NE(found.output.find("data folder " + fs::canonical(pack_).string() + " (searched " +
                                fs::canonical(elsewhere).string() + ", "),
              std::string::npos)
        << found.output;

    // A copy of the program with no pack near it names every folder it
    // searched, the current one first, and points to --data.
    std::string prefix = make_scratch_folder();
    fs::create_directories(prefix + "/bin");
    // The folders searched depend on where the program lies. For a copy at /x/bin/brovanel they
    // are the current folder, /x/bin/pack and /x/share/brovanel, in that order.
    fs::copy_file(BROVANEL_BINARY, prefix + "/bin/brovanel");
    std::string cwd = make_scratch_folder();
    ProgramRun lost = run_in(cwd, prefix + "/bin/brovanel", "--headless");
    EXPECT_EQ(lost.status, 1) << lost.output;
    std::string root = fs::canonical(prefix).string();
    // Both items must be std::string: a braced list that mixes one with a bare literal has no
    // single type and would not compile.
    for (const std::string& text :
         {"neither BROVANEL.DAT nor BROVANEL.S3M in the current folder " + fs::canonical(cwd).string() + ", nor in " +
              root + "/bin/pack, " + root + "/share/brovanel",
          std::string("; --data DIR reads them from another folder")})
        EXPECT_NE(lost.output.find(text), std::string::npos) << text << "\n" << lost.output;
    EXPECT_NE(lost.output.find("--data DIR"), std::string::npos) << lost.output;
}

}  // namespace
