// Pictures larger than the part their scene reads, through the built
// program: the show's data check takes them and the scene reads the part
// it uses, so the frames are those of a picture of just that part; the
// bound against decompression bombs still refuses, before decoding, what
// declares more than it; and a scene holding many large pictures keeps only
// the rows it reads. Time and memory are the program's own CPU time and
// peak resident size, measured by the system (never the wall clock).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/show_assets.h"
#include "support_data.h"
#include "support_digest.h"
#include "support_pack.h"
#include "support_parts.h"
#include "writers/archive_writer.h"

namespace {

namespace fs = std::filesystem;
using support_data::make_scratch_folder;
using support_data::read_file;
using support_data::shell_word;
using support_data::write_file;
using support_parts::PackPicture;

struct ProgramRun {
    int status = -1;
    std::string err;
    double cpu_seconds = 0;
    long peak_kb = 0;
};

// Runs the show in `folder` with `arguments`; its resources are read from
// the wait for it alone.
ProgramRun run_show(const std::string& folder, const std::string& arguments)
{
    std::string err_path = folder + "/.show-err";
    std::string line = "cd " + shell_word(folder) + " && exec " + shell_word(BROVANEL_BINARY) + " " + arguments +
                       " >/dev/null 2>" + shell_word(err_path);
    ProgramRun run;
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int raw = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &raw, 0, &usage) != child)
        return run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.peak_kb = usage.ru_maxrss;
    run.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::vector<uint8_t> err = read_file(err_path);
    run.err.assign(err.begin(), err.end());
    fs::remove(err_path);
    return run;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr long peak_bound_kb = 400 * 1024;
#else
constexpr long peak_bound_kb = 100 * 1024;
#endif

class LargerPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pack_ = support_pack::pack_folder();
        members_ = support_data::pack_members(pack_ + "/BROVANEL.DAT");
    }

    // A data folder with the default module and the pack's archive, each
    // entry that `changed` names replaced by its bytes.
    static std::string folder_with(const std::map<std::string, std::vector<uint8_t>>& changed)
    {
        std::vector<ArchiveMember> members = members_;
        for (ArchiveMember& member : members) {
            auto found = changed.find(member.name);
            if (found != changed.end())
                member.data = found->second;
        }
        std::string folder = make_scratch_folder();
        write_file(folder + "/BROVANEL.DAT", support_data::archive_bytes(members));
        fs::copy_file(pack_ + "/BROVANEL.S3M", folder + "/BROVANEL.S3M");
        return folder;
    }

    static PackPicture picture(const std::string& name)
    {
        return support_parts::decode_pack_picture(pack_ + "/BROVANEL.DAT", name);
    }

    // The frames of `seconds` of the show from `scene`, played on the data
    // in `folder`; none when the show failed.
    static std::vector<support_digest::FrameLine> frames(const std::string& folder, const std::string& scene,
                                                         double seconds, std::string* err)
    {
        std::string digest = folder + "/digest.txt";
        ProgramRun run = run_show(folder, "--headless --data . --start " + scene + " --seconds " +
                                              std::to_string(seconds) + " --digest " + shell_word(digest));
        *err = run.err;
        if (run.status != 0)
            return {};
        return support_digest::read_digest(digest).frames;
    }

    static std::string pack_;
    static std::vector<ArchiveMember> members_;
};

std::string LargerPictures::pack_;
std::vector<ArchiveMember> LargerPictures::members_;

bool same_frames(const std::vector<support_digest::FrameLine>& a, const std::vector<support_digest::FrameLine>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].frame != b[i].frame || a[i].ms != b[i].ms || a[i].scene != b[i].scene || a[i].hash != b[i].hash)
            return false;
    }
    return true;
}

// One entry (or, for the glyphs, every one of them) made larger than its
// scene reads, or in another shape of the same bytes: the show plays it,
// and its scene's frames are those of the default pack, whose picture is
// just the part read. The same picture with every byte changed gives other
// frames, so the frames compared are ones that show it.
TEST_F(LargerPictures, TheSceneReadsThePartItUsesOfALargerPicture)
{
    ASSERT_FALSE(members_.empty());
    struct Case {
        const char* what;
        std::vector<std::string> names;
        const char* scene;
        double seconds;
        int width;
        int height;
    };
    std::vector<std::string> glyphs;
    for (int j = 0; j < glyph_count; ++j)
        glyphs.push_back(glyph_asset(j).name);
    const Case cases[] = {
        {"the title's backdrop, one row more", {"present.GIF"}, "title", 14.3, 640, 481},
        {"the gallery's background, one row more", {"battle2.gif"}, "gallery", 3, 2855, 481},
        {"the gallery's background, rows up to the bound", {"battle2.gif"}, "gallery", 3, 2855, 1469},
        {"the tunnel's texture, one row more", {"TUNNEL02.GIF"}, "tunnel", 2, 256, 257},
        {"the tunnel's texture, rows up to the bound", {"TUNNEL02.GIF"}, "tunnel", 2, 256, 16384},
        {"the tunnel's texture, its bytes as 128 rows of 512", {"TUNNEL02.GIF"}, "tunnel", 2, 512, 128},
        {"a rotating texture, one row more", {"ROTEX1.GIF"}, "rotating-texture", 2, 256, 257},
        {"the glyphs, one row more", glyphs, "glyph-tunnel", 3, 150, 151},
        {"the glyph tunnel's texture, one row more", {"TUNROTX1.GIF"}, "glyph-tunnel", 2, 256, 257},
        {"the window scene's scenery, one row more", {"pas2.gif"}, "window", 2, 640, 201},
        {"the window, one row more", {"Finestr.gif"}, "window", 2, 320, 201},
        {"the closing picture, one row more", {"kolmvara.pcx"}, "closing", 2, 256, 257},
    };
    std::map<std::string, std::vector<support_digest::FrameLine>> baseline;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string key = std::string(c.scene) + " " + std::to_string(c.seconds);
        std::string err;
        if (!baseline.count(key)) {
            baseline[key] = frames(folder_with({}), c.scene, c.seconds, &err);
            ASSERT_GT(baseline[key].size(), 30u) << err;
        }
        std::map<std::string, std::vector<uint8_t>> larger, changed;
        for (const std::string& name : c.names) {
            PackPicture own = picture(name);
            ASSERT_FALSE(own.pixels.empty()) << name;
            larger[name] = support_parts::encode_pack_picture(support_parts::with_size(own, c.width, c.height));
            changed[name] = support_parts::encode_pack_picture(support_parts::every_byte_changed(own));
        }
        std::vector<support_digest::FrameLine> shown = frames(folder_with(larger), c.scene, c.seconds, &err);
        ASSERT_FALSE(shown.empty()) << "the show refused it or failed: " << err;
        EXPECT_TRUE(same_frames(shown, baseline[key])) << shown.size() << " frames against " << baseline[key].size();
        std::vector<support_digest::FrameLine> other = frames(folder_with(changed), c.scene, c.seconds, &err);
        ASSERT_FALSE(other.empty()) << err;
        EXPECT_FALSE(same_frames(other, baseline[key])) << "the frames compared do not show the picture";
    }
}

// A GIF that declares width x height pixels, with an image of one pixel.
std::vector<uint8_t> declaring(int width, int height)
{
    support_data::CodePacker codes;
    codes.put(256, 9);  // clear
    codes.put(0, 9);
    codes.put(257, 9);  // end
    return support_data::gif_around(width, height, 7, 8, support_data::as_sub_blocks(codes.finish(), 255));
}

// A PCX header that declares width x height pixels, with no image data.
std::vector<uint8_t> pcx_declaring(int width, int height)
{
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    out[8] = static_cast<uint8_t>((width - 1) & 0xFF);
    out[9] = static_cast<uint8_t>((width - 1) >> 8);
    out[10] = static_cast<uint8_t>((height - 1) & 0xFF);
    out[11] = static_cast<uint8_t>((height - 1) >> 8);
    return out;
}

// Past the bound a picture is refused before it is decoded, with a message
// that names it, the bound and the part the scene reads; the picture at
// the bound plays (the table above).
TEST_F(LargerPictures, ThePicturePastTheBoundIsRefusedBeforeItIsDecoded)
{
    ASSERT_FALSE(members_.empty());
    ASSERT_EQ(part_picture_max_pixels, 4194304);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"TUNNEL02.GIF", declaring(65535, 32767),
         "\"TUNNEL02.GIF\": the picture is 65535x32767 (2147385345 pixels), more than the 4194304 pixels the show "
         "decodes for the tunnel, which reads 256x256 of it"},
        {"TUNNEL02.GIF", declaring(256, 16385),
         "\"TUNNEL02.GIF\": the picture is 256x16385 (4194560 pixels), more than the 4194304 pixels"},
        {"battle2.gif", declaring(2855, 1470),
         "\"battle2.gif\": the picture is 2855x1470 (4196850 pixels), more than the 4194304 pixels the show decodes "
         "for the gallery, which reads 2855x480 of it"},
        {"present.GIF", declaring(65535, 65535), "which reads 640x480 of it"},
        {"7GLYPH.GIF", declaring(4096, 4096), "the show decodes for the glyph tunnel, which reads 150x150 of it"},
        {"pas2.gif", declaring(640, 65535), "the show decodes for the window scene, which reads 640x200 of it"},
        {"Finestr.gif", declaring(2049, 2048), "the show decodes for the window scene, which reads 320x200 of it"},
        {"kolmvara.pcx", pcx_declaring(256, 16385),
         "\"kolmvara.pcx\": the picture is 256x16385 (4194560 pixels), more than the 4194304 pixels the show decodes "
         "for the closing scene, which reads 256x256 of it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.says);
        std::string folder = folder_with({{c.name, c.bytes}});
        ProgramRun run = run_show(folder, "--headless --data . --seconds 1");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_LT(run.peak_kb, peak_bound_kb);
        EXPECT_LT(run.cpu_seconds, 10.0);
    }
}

// All 48 glyphs of nearly the bound (150x27962), which the glyph tunnel
// holds at once: it keeps the rows it reads of each, so the show's memory
// stays that of the default pack's, and the frames are those of glyphs of
// just those rows.
TEST_F(LargerPictures, ASceneHoldingManyLargePicturesKeepsTheRowsItReads)
{
    ASSERT_FALSE(members_.empty());
    const int rows = part_picture_max_pixels / glyph_side;
    ASSERT_EQ(rows, 27962);
    PackPicture glyph = picture("5GLYPH.GIF");
    ASSERT_EQ(glyph.pixels.size(), static_cast<size_t>(glyph_bytes));
    std::vector<uint8_t> tall = support_parts::encode_pack_picture(support_parts::with_size(glyph, glyph_side, rows));
    std::vector<uint8_t> own = support_parts::encode_pack_picture(glyph);
    std::map<std::string, std::vector<uint8_t>> tall_glyphs, same_glyphs;
    for (int j = 0; j < glyph_count; ++j) {
        tall_glyphs[glyph_asset(j).name] = tall;
        same_glyphs[glyph_asset(j).name] = own;
    }
    std::string tall_folder = folder_with(tall_glyphs);
    std::string digest = tall_folder + "/digest.txt";
    ProgramRun run = run_show(tall_folder, "--headless --data . --start glyph-tunnel --seconds 2 --digest " +
                                               shell_word(digest));
    ASSERT_EQ(run.status, 0) << run.err;
    // Held whole, the glyphs alone would take 48 x 4 MB.
    EXPECT_LT(run.peak_kb, peak_bound_kb);
    EXPECT_LT(run.cpu_seconds, 20.0);
    std::string err;
    std::vector<support_digest::FrameLine> expected = frames(folder_with(same_glyphs), "glyph-tunnel", 2, &err);
    ASSERT_GT(expected.size(), 30u) << err;
    EXPECT_TRUE(same_frames(support_digest::read_digest(digest).frames, expected));
}

}  // namespace
