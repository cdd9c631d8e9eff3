// brovanel-dat replace swaps one entry of an archive, checked as the show
// checks it, and writes the archive anew beside itself, never through a
// link; extract -C makes the folder it is given.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support_dat.h"
#include "support_data.h"
#include "writers/archive_writer.h"

namespace {

using support_dat::flat_gif;
using support_dat::folder_listing;
using support_dat::gif_file;
using support_dat::run_tool;
using support_dat::ToolRun;
using support_dat::with_extension_block;
using support_data::make_scratch_folder;
using support_data::read_file;
using support_data::write_file;

// The archive's entries, read back independently of the tool.
std::vector<ArchiveMember> members_of(const std::string& path)
{
    return support_data::pack_members(path);
}

struct ReplaceCase {
    const char* what;
    std::vector<std::string> args;  // after "replace"
    int status;
    const char* says;  // on stderr when it fails, on stdout when it succeeds
};

// An archive of a photo the show reads, a file it does not, and a logo,
// mode 0640; each case runs on a fresh copy of it.
class Replace : public ::testing::Test {
protected:
    // This runs once for a test, not once for a case, so the cases of one test act on the same
    // folder in turn. If an ASSERT fails here, the test's body does not run.
    void SetUp() override
    {
        folder_ = make_scratch_folder();
        photo_ = flat_gif(320, 200, 40);
        other_ = {1, 2, 3, 4, 5};
        logo_ = gif_file(20, 10, 1);
        // The order matters to the tests: a swapped entry must stay at its index, and the photo
        // stands first with the other two after it.
        original_ = support_data::archive_bytes({{"fot1.gif", photo_}, {"notes.bin", other_}, {"logo1.GIF", logo_}});
        write_file(folder_ + "/pack.dat", original_);
        // chmod sets the mode whatever the umask is. 0640 differs from the usual 0644 of a new
        // file, so a rewritten archive that did not take over the old mode would show.
        ASSERT_EQ(chmod((folder_ + "/pack.dat").c_str(), 0640), 0);
        // Value 90 where the archive's photo has 40: the size is right and the bytes differ, so a
        // swap that did nothing cannot pass for one that worked.
        write_file(folder_ + "/new.gif", flat_gif(320, 200, 90));
        write_file(folder_ + "/small.gif", flat_gif(8, 8, 90));
        write_file(folder_ + "/edited.gif", with_extension_block(flat_gif(320, 200, 90)));
        write_file(folder_ + "/any.bin", {9, 9});
        // The target is relative, so it is looked up from the link's own folder and reaches the
        // archive beside it.
        ASSERT_EQ(symlink("pack.dat", (folder_ + "/link.dat").c_str()), 0);
    }

    std::string folder_;
    // `original_` is the archive's whole content, against which the file is compared after each
    // refusal.
    std::vector<uint8_t> photo_, other_, logo_, original_;
};

TEST_F(Replace, SwapsOneEntryOrRefusesAndLeavesTheArchiveAsItWas)
{
    // A request that is well formed but cannot be met ends with 1, a wrong command line with 2.
    // The two photos that are refused exist and can be read; it is the show's check that turns
    // them down, before the archive is touched.
    const ReplaceCase refusals[] = {
        {"a name not in the archive", {"pack.dat", "fot2.gif", "new.gif"}, 1,
         "pack.dat: \"fot2.gif\": not in the archive; replace swaps an entry the archive holds"},
        {"the archive named through a link", {"link.dat", "fot1.gif", "new.gif"}, 1,
         "link.dat: is a symbolic link; replace writes the archive anew in its place"},
        {"a photo of a size the gallery cannot show", {"pack.dat", "fot1.gif", "small.gif"}, 1,
         "pack.dat: not changed: small.gif would not pass the show's check: pack.dat: \"fot1.gif\": the picture is "
         "8x8; the gallery needs exactly 320x200"},
        {"a GIF outside the subset the show reads", {"pack.dat", "fot1.gif", "edited.gif"}, 1,
         "would not pass the show's check: pack.dat: \"fot1.gif\": LZW code size 0 out of range; the file leaves "
         "the GIF subset the show reads (an extension block comes before the image"},
        {"a file that is not there", {"pack.dat", "fot1.gif", "missing.gif"}, 1, "missing.gif: cannot open"},
        {"a folder for a file", {"pack.dat", "fot1.gif", "."}, 1, ".: cannot open"},
        {"an archive that is not there", {"nothere.dat", "fot1.gif", "new.gif"}, 1, "nothere.dat: cannot open"},
        {"too few arguments", {"pack.dat", "fot1.gif"}, 2, "replace: expects an ARCHIVE, the NAME"},
    };
    for (const ReplaceCase& c : refusals) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"replace"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = run_tool(folder_, args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Compared byte for byte, which also makes sure that the next case starts from the same
        // archive.
        EXPECT_EQ(read_file(folder_ + "/pack.dat"), original_);
        struct stat info {};
        // lstat looks at the link itself; stat would follow it and report the regular file behind
        // it.
        ASSERT_EQ(lstat((folder_ + "/link.dat").c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
        // Nothing written beside the archive is left behind.
        EXPECT_EQ(folder_listing(folder_), (std::vector<std::string>{"any.bin", "edited.gif", "link.dat", "new.gif",
                                                                     "pack.dat", "small.gif"}));
    }
    // The show's reason names what writes GIFs it reads.
    ToolRun edited = run_tool(folder_, {"replace", "pack.dat", "fot1.gif", "edited.gif"});
    EXPECT_NE(edited.err.find("brovanel-pack makes pictures the show reads from PNG or JPEG files"), std::string::npos)
        << edited.err;
}

TEST_F(Replace, TheNewEntryTakesTheOldOnesNameAndPlaceAndTheFileItsMode)
{
    const ReplaceCase swaps[] = {
        {"a photo, named in another case", {"pack.dat", "FOT1.GIF", "new.gif"}, 0,
         "pack.dat: \"fot1.gif\" replaced by new.gif ("},
        {"an entry the show does not read, by anything", {"pack.dat", "notes.bin", "any.bin"}, 0,
         "pack.dat: \"notes.bin\" replaced by any.bin (2 bytes)"},
    };
    // Read before the first swap, then given the same swaps by hand in the loop. It carries over
    // from case to case, so after the second swap the new photo must still be there.
    std::vector<ArchiveMember> expected = members_of(folder_ + "/pack.dat");
    ASSERT_EQ(expected.size(), 3u);
    for (const ReplaceCase& c : swaps) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"replace"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = run_tool(folder_, args);
        // Fatal, because after a failed swap `expected` would no longer match the file and the
        // later cases would report errors that are not their own.
        ASSERT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
        for (ArchiveMember& member : expected) {
            // The data alone is changed. Asked for as FOT1.GIF, the entry must still be called
            // fot1.gif, as the comparison of names below requires.
            if (fold_archive_name(member.name) == fold_archive_name(c.args[1]))
                member.data = read_file(folder_ + "/" + c.args[2]);
        }
        std::vector<ArchiveMember> now = members_of(folder_ + "/pack.dat");
        // The sizes must agree before the loop, which indexes both lists; comparing by index also
        // shows that no entry has moved.
        ASSERT_EQ(now.size(), expected.size());
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(now[i].name, expected[i].name);
            EXPECT_EQ(now[i].data, expected[i].data) << now[i].name;
        }
        struct stat info {};
        ASSERT_EQ(stat((folder_ + "/pack.dat").c_str(), &info), 0);
        // The mask drops the bits of the file's type and keeps the permissions with the set-id and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    // What the tool wrote is an archive its own check reads.
    ToolRun check = run_tool(folder_, {"check", "pack.dat"});
    EXPECT_NE(check.out.find("ok    fot1.gif       GIF 320x200"), std::string::npos) << check.out;
    // The same six names as after SetUp: a file the tool wrote beside the archive on the way must
    // be gone after success too.
    EXPECT_EQ(folder_listing(folder_),
              (std::vector<std::string>{"any.bin", "edited.gif", "link.dat", "new.gif", "pack.dat", "small.gif"}));
}

TEST(DatExtract, MakesTheFolderItIsGivenWithItsParents)
{
    std::string folder = make_scratch_folder();
    write_file(folder + "/pack.dat", support_data::archive_bytes({{"a.gif", gif_file(4, 4, 1)}, {"b.bin", {7}}}));
    write_file(folder + "/plain", {1});
    // None of the three levels exists yet, so the parents have to be made as well.
    ToolRun run = run_tool(folder, {"extract", "pack.dat", "-C", "out/deeper/still"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder_listing(folder + "/out/deeper/still"), (std::vector<std::string>{"a.gif", "b.bin"}));
    EXPECT_EQ(read_file(folder + "/out/deeper/still/b.bin"), std::vector<uint8_t>{7});

    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    };
    // The first two use the regular file `plain` written above, once as the folder itself and once
    // as its parent. The third needs the archive to be opened before any folder is made.
    const Case refusals[] = {
        {"a file where the folder would be", {"extract", "pack.dat", "-C", "plain"}, "plain: not a folder"},
        {"a folder under a file", {"extract", "pack.dat", "-C", "plain/sub"}, "plain/sub: cannot make the folder"},
        {"an archive that does not open", {"extract", "nothere.dat", "-C", "never"}, "nothere.dat: cannot open"},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        ToolRun refused = run_tool(folder, c.args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(c.says), std::string::npos) << refused.err;
    }
    // No folder for an archive that does not open.
    EXPECT_FALSE(std::filesystem::exists(folder + "/never"));
}

}  // namespace
