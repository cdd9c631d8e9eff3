// brovanel-dat as a user runs it: create, list, extract, check, export and
// sheet on small archives, and its refusals.
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support_dat.h"
#include "support_data.h"
#include "support_pack.h"
#include "show/data_check.h"
#include "writers/archive_writer.h"
#include "writers/gif_writer.h"
#include "writers/pcx_writer.h"

namespace {

using support_dat::folder_listing;
using support_dat::gif_file;
using support_dat::pcx_file;
using support_dat::run_tool;
using support_dat::ToolRun;
using support_data::make_scratch_folder;
using support_data::raw_archive;
using support_data::read_file;
using support_data::shell_word;
using support_data::write_file;

// A paletted PNG read back with libpng: indices and palette as stored.
struct IndexedPng {
    // Stays false when the file cannot be opened or libpng gives up on it, so callers look at it
    // before the other fields.
    bool ok = false;
    int width = 0;
    int height = 0;
    // Rows follow one another without padding. A paletted picture has one byte a pixel here, an
    // RGB one three.
    std::vector<uint8_t> pixels;
    // Three bytes an entry, as many entries as the file stores; empty when it has no palette.
    std::vector<uint8_t> palette_rgb;
};

// No local here has a destructor, and the vectors belong to the caller, so a jump out of libpng
// skips no clean-up. The caller also keeps the file and closes it.
bool read_png_rows(FILE* file, IndexedPng* out, int* color_type)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the way in and another value when libpng meets an error and jumps back
    // here. Both structures are made before it, so the error path can free them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    // The identity transform leaves palette indices as they are instead of turning them into
    // colours, which lets tests compare them with what was encoded.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    *color_type = png_get_color_type(png, info);
    int channels = png_get_channels(png, info);
    // The rows belong to libpng and go when the structures are destroyed, so they are copied out
    // first.
    png_bytepp rows = png_get_rows(png, info);
    // Counts one byte a channel, which is right for 8-bit pictures; smaller depths would come
    // packed, as nothing here unpacks them.
    size_t row_bytes = static_cast<size_t>(out->width) * static_cast<size_t>(channels);
    out->pixels.resize(row_bytes * static_cast<size_t>(out->height));
    for (int y = 0; y < out->height; ++y)
        std::copy(rows[y], rows[y] + row_bytes, out->pixels.begin() + static_cast<long>(row_bytes * y));
    png_colorp colors = nullptr;
    int count = 0;
    // Returns 0 for a file without a palette, such as the RGB contact sheet, and `palette_rgb`
    // then stays empty.
    if (png_get_PLTE(png, info, &colors, &count)) {
        for (int i = 0; i < count; ++i)
            out->palette_rgb.insert(out->palette_rgb.end(), {colors[i].red, colors[i].green, colors[i].blue});
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// On failure `color_type` may be left as it was, which is why callers start it at -1, a value that
// is no PNG colour type.
IndexedPng read_png(const std::string& path, int* color_type)
{
    IndexedPng out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return out;
    out.ok = read_png_rows(file, &out, color_type);
    std::fclose(file);
    return out;
}

TEST(DatTool, CreateListExtractRoundTrip)
{
    std::string folder = make_scratch_folder();
    std::vector<uint8_t> logo = gif_file(20, 10, 1);
    std::vector<uint8_t> glyph = gif_file(13, 7, 2);
    std::vector<uint8_t> scroll = pcx_file(32, 20);
    write_file(folder + "/logo1.GIF", logo);
    write_file(folder + "/AGLYPH.GIF", glyph);
    write_file(folder + "/scroll.pcx", scroll);
    write_file(folder + "/Vorn.Y3D", {'Y', '3', 'D', 3, 0});

    // The order of the files is the order of the entries: logo1.GIF is 0, AGLYPH.GIF 1, scroll.pcx
    // 2 and Vorn.Y3D 3, the numbers that list prints below.
    ToolRun created = run_tool(folder, {"create", "pack.dat", "logo1.GIF", "AGLYPH.GIF", "scroll.pcx", "Vorn.Y3D"});
    ASSERT_EQ(created.status, 0) << created.err;
    std::vector<uint8_t> archive = read_file(folder + "/pack.dat");
    // The data lies without gaps, 5 bytes of it Vorn.Y3D's. After it come four directory records
    // of 21 bytes and a count of two, 86 bytes in all.
    EXPECT_EQ(archive.size(), logo.size() + glyph.size() + scroll.size() + 5 + 4 * 21 + 2);

    ToolRun listed = run_tool(folder, {"list", "pack.dat"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    char line[160];
    // The columns are number, name, offset, size and kind. Entry 2 starts where the two pictures
    // before it end, so its offset is the sum of their sizes.
    std::snprintf(line, sizeof line, "%5d  %-13s  %10zu  %10zu  %s\n", 2, "scroll.pcx", logo.size() + glyph.size(),
                  scroll.size(), "PCX");
    EXPECT_NE(listed.out.find(line), std::string::npos) << listed.out;
    std::snprintf(line, sizeof line, "%5d  %-13s  %10d  %10zu  %s\n", 0, "logo1.GIF", 0, logo.size(), "GIF");
    EXPECT_NE(listed.out.find(line), std::string::npos) << listed.out;
    std::snprintf(line, sizeof line, "%5d  %-13s  %10zu  %10d  %s\n", 3, "Vorn.Y3D",
                  logo.size() + glyph.size() + scroll.size(), 5, "Y3D");
    EXPECT_NE(listed.out.find(line), std::string::npos) << listed.out;

    std::string everything = make_scratch_folder();
    ToolRun extracted = run_tool(folder, {"extract", "pack.dat", "-C", everything});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    // The names are expected in byte order, where capitals come before small letters, and not in
    // the order of the archive.
    EXPECT_EQ(folder_listing(everything),
              (std::vector<std::string>{"AGLYPH.GIF", "Vorn.Y3D", "logo1.GIF", "scroll.pcx"}));
    EXPECT_EQ(read_file(everything + "/logo1.GIF"), logo);
    EXPECT_EQ(read_file(everything + "/AGLYPH.GIF"), glyph);
    EXPECT_EQ(read_file(everything + "/scroll.pcx"), scroll);

    // By name, in any case; the file keeps the stored name.
    std::string some = make_scratch_folder();
    ToolRun one = run_tool(folder, {"extract", "pack.dat", "SCROLL.PCX", "-C", some});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(folder_listing(some), std::vector<std::string>{"scroll.pcx"});
    // A name the archive does not hold is a failure of the run, status 1, and not a usage error,
    // which would be 2.
    ToolRun missing = run_tool(folder, {"extract", "pack.dat", "nothere.gif", "-C", some});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("\"nothere.gif\": not in the archive"), std::string::npos) << missing.err;

    // scroll.pcx and Vorn.Y3D bear names the show reads, so check holds
    // them to what the show needs: the closing scene's width, and a whole
    // object file (this one ends after its texture count).
    ToolRun checked = run_tool(folder, {"check", "pack.dat"});
    EXPECT_EQ(checked.status, 1) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("ok    AGLYPH.GIF     GIF 13x7"), std::string::npos) << checked.out;
    // pcx_file made it 32 wide and 20 high, a picture that decodes well; it is the width the scene
    // needs that fails it.
    EXPECT_NE(checked.out.find("FAIL  scroll.pcx     pack.dat: \"scroll.pcx\": the picture is 32x20; the closing "
                               "scene needs it 256 pixels wide"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("FAIL  Vorn.Y3D       pack.dat: \"Vorn.Y3D\": the object file ends before"),
              std::string::npos)
        << checked.out;
}

TEST(DatTool, ExtractNeverWritesOutsideTheFolder)
{
    std::string folder = make_scratch_folder();
    std::string outside = make_scratch_folder();
    std::string target = make_scratch_folder();
    write_file(outside + "/victim", {'k', 'e', 'e', 'p'});
    // A link in the target folder named like an entry, pointing outside.
    ASSERT_EQ(symlink((outside + "/victim").c_str(), (target + "/ok.gif").c_str()), 0);

    // An absolute name has to fit the 13 bytes of a directory name. The scratch path is used when
    // it is short enough; otherwise "/etc/passwd", 11 bytes long, stands in as the absolute name.
    std::string abs = outside + "/abs";
    // Eight entries of 4 bytes at offsets 0 to 28 end at byte 32, within these 40, so it is the
    // names and not the ranges that get them refused.
    std::vector<uint8_t> data(40, 'x');
    // Built directly and not with the tool's create, which turns down names such as the last one
    // here.
    write_file(folder + "/evil.dat",
               raw_archive(data, {{"../victim", 4, 0},
                                  {abs.size() <= 13 ? abs : "/etc/passwd", 4, 4},
                                  {"C:victim", 4, 8},
                                  {"sub/victim", 4, 12},
                                  {"..", 4, 16},
                                  {"a\\..\\b", 4, 20},
                                  {"ok.gif", 4, 24},
                                  {"bell\x07", 4, 28}}));
    ToolRun run = run_tool(folder, {"extract", "evil.dat", "-C", target});
    EXPECT_EQ(run.status, 1);
    // The last reason is looked for without its name, so the test does not depend on how the tool
    // prints the byte 7. The absolute name and the one with backslashes are covered by the folder
    // listings below.
    for (const char* reason : {"\"../victim\": refused: the name has a path separator",
                               "\"C:victim\": refused: the name has a drive letter",
                               "\"sub/victim\": refused: the name has a path separator",
                               "\"..\": refused: the name has a \".\" or \"..\" part",
                               "refused: the name has a byte that is not printable ASCII"})
        EXPECT_NE(run.err.find(reason), std::string::npos) << reason << "\n" << run.err;
    EXPECT_NE(run.err.find(target + "/ok.gif: exists; not replaced (--force replaces it)"), std::string::npos)
        << run.err;
    EXPECT_EQ(read_file(outside + "/victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    // Nothing new may appear outside, and in the target nothing but the link: a refused entry must
    // not turn up there under a shortened name either.
    EXPECT_EQ(folder_listing(outside), std::vector<std::string>{"victim"});
    EXPECT_EQ(folder_listing(target), std::vector<std::string>{"ok.gif"});
    struct stat info {};
    ASSERT_EQ(lstat((target + "/ok.gif").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced without --force";
    // With --force the link is replaced, never written through.
    run = run_tool(folder, {"extract", "evil.dat", "ok.gif", "-C", target, "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(outside + "/victim"), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    ASSERT_EQ(lstat((target + "/ok.gif").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link was written through instead of replaced";
    // The entry's 4 bytes, from offset 24 of the data.
    EXPECT_EQ(read_file(target + "/ok.gif"), std::vector<uint8_t>(4, 'x'));
}

TEST(DatTool, CreateRefusesBadNamesAndLeavesNothingBehind)
{
    std::string folder = make_scratch_folder();
    // Two files on a file system that tells case apart, but one entry name once folded, so create
    // has to refuse the second.
    write_file(folder + "/a.gif", gif_file(2, 2, 0));
    write_file(folder + "/A.GIF", gif_file(2, 2, 1));
    // Fourteen characters, one more than a directory name can hold.
    write_file(folder + "/fourteen_chars", {1});
    // The two escaped bytes are one accented letter in UTF-8; both lie outside ASCII.
    write_file(folder + "/caf\xC3\xA9.gif", {1});
    struct Case {
        std::vector<std::string> files;
        const char* reason;
    };
    // In the last case the first file is good and the second cannot be opened, so the refusal
    // comes after a file has already been accepted.
    const Case cases[] = {
        {{"a.gif", "A.GIF"}, "entry name \"A.GIF\" is already used by \"a.gif\""},
        {{"fourteen_chars"}, "is longer than 13 bytes"},
        {{"caf\xC3\xA9.gif"}, "is not printable ASCII"},
        {{"a.gif", "missing.gif"}, "missing.gif: cannot open"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"create", "pack.dat"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        ToolRun run = run_tool(folder, args);
        EXPECT_EQ(run.status, 1) << c.reason;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder + "/pack.dat")) << c.reason;
    }
    // The four files written above and no others: a half-written archive under another name would
    // show here.
    EXPECT_EQ(folder_listing(folder),
              (std::vector<std::string>{"A.GIF", "a.gif", "caf\xC3\xA9.gif", "fourteen_chars"}));
}

TEST(DatTool, CheckReportsEveryFailure)
{
    std::string folder = make_scratch_folder();
    std::vector<uint8_t> good = gif_file(8, 8, 3);
    // The first half of a good file: its header is whole and its data breaks off.
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> old_pcx = pcx_file(4, 4);
    // Byte 1 of a PCX header is the version, which the message below repeats as 3.
    old_pcx[1] = 3;
    write_file(folder + "/good.gif", good);
    write_file(folder + "/cut.gif", cut);
    write_file(folder + "/old.pcx", old_pcx);
    // The cut picture goes last: an entry in the middle runs on into the next.
    ASSERT_EQ(run_tool(folder, {"create", "pack.dat", "good.gif", "old.pcx", "cut.gif"}).status, 0);
    ToolRun run = run_tool(folder, {"check", "pack.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("ok    good.gif       GIF 8x8"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("FAIL  cut.gif        pack.dat: \"cut.gif\": data ends early"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("FAIL  old.pcx        pack.dat: \"old.pcx\": not a PCX picture (version 3)"),
              std::string::npos)
        << run.out;
    // The good picture counts among the three, and both bad ones are reported in one run, so check
    // goes on after a failure.
    EXPECT_NE(run.out.find("3 pictures checked, 2 failed"), std::string::npos) << run.out;
}

// The default pack, and copies of it damaged one way each: check decodes
// every entry the show reads with its own decoder and the sizes the show
// needs, the object file included.
TEST(DatTool, CheckChecksEveryEntryTheShowReadsAsTheShowDoes)
{
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "the build made no pack";
    std::vector<ArchiveMember> members = support_data::pack_members(pack + "/BROVANEL.DAT");
    ASSERT_FALSE(members.empty());
    // Encodes the pack with one entry changed, or left out when `change` is empty. It works on
    // copies, so `members` can serve the next case.
    auto with = [&members](const std::string& name, const std::function<void(std::vector<uint8_t>*)>& change) {
        std::vector<ArchiveMember> changed;
        for (ArchiveMember member : members) {
            if (fold_archive_name(member.name) == fold_archive_name(name)) {
                // nullptr passed as the change makes an empty std::function, which means that the
                // entry is to be dropped.
                if (!change)
                    continue;
                change(&member.data);
            }
            changed.push_back(member);
        }
        return support_data::archive_bytes(changed);
    };
    // The first three bytes are kept and the rest cleared, so the object file still starts as it
    // did and its contents are what must fail.
    auto zeroed = [](std::vector<uint8_t>* bytes) { std::fill(bytes->begin() + 3, bytes->end(), 0); };
    std::vector<uint8_t> small_photo = gif_file(8, 8, 3);
    auto small = [&small_photo](std::vector<uint8_t>* bytes) { *bytes = small_photo; };

    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        int status;
        // Looked for in standard output and standard error together, since an archive that cannot
        // be opened is reported on the second and failed entries on the first.
        std::vector<std::string> says;
    };
    // The number of the show's entries is taken from its list, so a new entry there does not break
    // the text wanted here. A single byte is too short even for the count of two bytes that an
    // archive has after its directory.
    const std::vector<Case> cases = {
        {"the pack as built", support_data::read_file(pack + "/BROVANEL.DAT"), 0,
         {"ok    Vorn.Y3D       Y3D, ", "ok    fot1.gif       GIF 320x200", "1 object files checked, 0 failed"}},
        {"the object file damaged", with("Vorn.Y3D", zeroed), 1,
         {"FAIL  Vorn.Y3D       pack.dat: \"Vorn.Y3D\": ", "1 object files checked, 1 failed"}},
        {"a photo of the wrong size", with("fot1.gif", small), 1,
         {"FAIL  fot1.gif       pack.dat: \"fot1.gif\": the picture is 8x8; the gallery needs exactly 320x200"}},
        {"an entry the show reads left out", with("scroll.pcx", nullptr), 1,
         {"FAIL  scroll.pcx     not in the archive, and the show reads it",
          "1 of the show's " + std::to_string(show_assets().size()) + " entries is not in the archive"}},
        {"one byte", {7}, 1, {"pack.dat: not an asset archive: its directory does not fit the file of 1 bytes"}},
    };
    for (const Case& c : cases) {
        std::string folder = make_scratch_folder();
        write_file(folder + "/pack.dat", c.archive);
        ToolRun run = run_tool(folder, {"check", "pack.dat"});
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
        for (const std::string& text : c.says)
            EXPECT_NE((run.out + run.err).find(text), std::string::npos)
                << c.what << ": wanted \"" << text << "\"\n" << run.out << run.err;
    }
    std::string folder = make_scratch_folder();
    // A folder cannot be given as bytes, so this case stands outside the table.
    std::filesystem::create_directory(folder + "/pack.dat");
    ToolRun run = run_tool(folder, {"check", "pack.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("pack.dat: is a folder, not an asset archive"), std::string::npos) << run.err;
}

TEST(DatTool, ExportWritesTheDecodedIndicesAndThePaletteTimesFour)
{
    std::string folder = make_scratch_folder();
    std::vector<uint8_t> pixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1};
    // Four colours with values that are not multiples of 4 among them, so that the loss of the two
    // low bits shows: 0x11 is 17, becomes 4 and comes back as 16.
    std::vector<uint8_t> rgb = {0xFF, 0x00, 0x03, 0x80, 0x40, 0x20, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    std::vector<uint8_t> gif;
    std::string error;
    ASSERT_TRUE(encode_gif(5, 2, pixels.data(), rgb.data(), 4, &gif, &error)) << error;
    write_file(folder + "/pic.gif", gif);
    write_file(folder + "/scroll.pcx", pcx_file(6, 3));
    ASSERT_EQ(run_tool(folder, {"create", "pack.dat", "pic.gif", "scroll.pcx"}).status, 0);

    ToolRun run = run_tool(folder, {"export", "pack.dat", "PIC.GIF", "pic.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    int color_type = -1;
    IndexedPng png = read_png(folder + "/pic.png", &color_type);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(color_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.width, 5);
    EXPECT_EQ(png.height, 2);
    // Indices must come through unchanged; it is the palette alone that is scaled.
    EXPECT_EQ(png.pixels, pixels);
    // 256 entries of three bytes, although the GIF's table has four.
    ASSERT_EQ(png.palette_rgb.size(), 768u);
    // 0xFF -> 63 -> 252; 0x03 -> 0; entries past the file's table are black.
    EXPECT_EQ(std::vector<uint8_t>(png.palette_rgb.begin(), png.palette_rgb.begin() + 12),
              (std::vector<uint8_t>{252, 0, 0, 128, 64, 32, 16, 32, 48, 68, 84, 100}));
    // Byte 12 is the red of entry 4, the first one past the file's table.
    EXPECT_EQ(png.palette_rgb[12], 0);

    ToolRun pcx = run_tool(folder, {"export", "pack.dat", "scroll.pcx", "scroll.png"});
    ASSERT_EQ(pcx.status, 0) << pcx.err;
    IndexedPng scroll = read_png(folder + "/scroll.png", &color_type);
    ASSERT_TRUE(scroll.ok);
    // Three rows of six, each with two runs of three equal values.
    EXPECT_EQ(scroll.pixels, (std::vector<uint8_t>{0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}));
    EXPECT_EQ(scroll.palette_rgb[0], 252);

    ToolRun missing = run_tool(folder, {"export", "pack.dat", "nothere.gif", "x.png"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("\"nothere.gif\": not in the archive"), std::string::npos) << missing.err;
    // A failed export must not leave an empty picture behind.
    EXPECT_FALSE(std::filesystem::exists(folder + "/x.png"));
}

TEST(DatTool, SheetDrawsEachPictureInItsOwnPalette)
{
    std::string folder = make_scratch_folder();
    // Two flat pictures: one pure red, one pure green, in their own tables.
    std::vector<uint8_t> pixels(64 * 48, 1);
    // Entry 0 is black and entry 1 the pure colour, and the pixels of both pictures are 1. If one
    // palette served for both, one count below would be 0.
    std::vector<uint8_t> red = {0, 0, 0, 0xFF, 0, 0};
    std::vector<uint8_t> green = {0, 0, 0, 0, 0xFF, 0};
    std::vector<uint8_t> a, b;
    std::string error;
    ASSERT_TRUE(encode_gif(64, 48, pixels.data(), red.data(), 2, &a, &error));
    ASSERT_TRUE(encode_gif(64, 48, pixels.data(), green.data(), 2, &b, &error));
    write_file(folder + "/red.gif", a);
    write_file(folder + "/green.gif", b);
    ASSERT_EQ(run_tool(folder, {"create", "pack.dat", "red.gif", "green.gif"}).status, 0);
    ToolRun run = run_tool(folder, {"sheet", "pack.dat", "sheet.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    int color_type = -1;
    IndexedPng sheet = read_png(folder + "/sheet.png", &color_type);
    ASSERT_TRUE(sheet.ok);
    // The sheet has to be RGB for the loop below, which takes three bytes as one pixel.
    ASSERT_EQ(color_type, PNG_COLOR_TYPE_RGB);
    size_t reds = 0, greens = 0;
    for (size_t i = 0; i + 2 < sheet.pixels.size(); i += 3) {
        // A comparison adds 1 or 0. Pure red is 252 and not 255, as in export: 255 becomes 63, and
        // 63 times 4 is 252.
        reds += sheet.pixels[i] == 252 && sheet.pixels[i + 1] == 0 && sheet.pixels[i + 2] == 0;
        greens += sheet.pixels[i] == 0 && sheet.pixels[i + 1] == 252 && sheet.pixels[i + 2] == 0;
    }
    // Each 64x48 picture is enlarged by a whole factor (4) into its cell.
    EXPECT_EQ(reds, 64u * 48u * 16u);
    // Four times as wide and as high makes 16 pixels of one, so 64 x 48 x 16 = 49152 of each
    // colour. A blended edge or a cut row would change the count.
    EXPECT_EQ(greens, 64u * 48u * 16u);
}

TEST(DatTool, HelpAndUsageErrors)
{
    std::string folder = make_scratch_folder();
    ToolRun help = run_tool(folder, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: brovanel-dat"), std::string::npos);
    EXPECT_NE(help.out.find("extract ARCHIVE"), std::string::npos);
    // Each command of --help has its entry in the man page.
    std::vector<uint8_t> page_bytes = read_file(BROVANEL_SOURCE_DIR "/doc/brovanel-dat.1");
    std::string page(page_bytes.begin(), page_bytes.end());
    // The list is kept by hand, so a new command must be added here to be looked for in the help
    // and the man page.
    for (const char* command : {"list", "extract", "create", "replace", "check", "export", "sheet", "entries"}) {
        // The line break and the two spaces tie the match to the start of a help line; the word
        // inside another command's description does not count.
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        // Either macro may head an entry, .BI when italics follow the bold name and .BR when roman
        // text does.
        bool listed = page.find(std::string(".TP\n.BI ") + command + " \"") != std::string::npos ||
                      page.find(std::string(".TP\n.BR ") + command + " \"") != std::string::npos;
        EXPECT_TRUE(listed) << command << " is not in doc/brovanel-dat.1";
    }
    ToolRun entries = run_tool(folder, {"entries", "--html"});
    EXPECT_EQ(entries.status, 2);
    EXPECT_NE(entries.err.find("entries: unknown argument \"--html\""), std::string::npos) << entries.err;

    // Status 2 marks a command line the tool cannot use: no command, an unknown one, no archive,
    // or -C without its folder. Status 1 below is for a good command line whose archive cannot be
    // read.
    EXPECT_EQ(run_tool(folder, {}).status, 2);
    ToolRun unknown = run_tool(folder, {"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command \"frobnicate\""), std::string::npos) << unknown.err;
    EXPECT_EQ(run_tool(folder, {"list"}).status, 2);
    EXPECT_EQ(run_tool(folder, {"extract", "pack.dat", "-C"}).status, 2);

    ToolRun missing = run_tool(folder, {"list", "nothere.dat"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothere.dat: cannot open: No such file or directory"), std::string::npos)
        << missing.err;
    write_file(folder + "/tiny.dat", {7});
    ToolRun tiny = run_tool(folder, {"check", "tiny.dat"});
    EXPECT_EQ(tiny.status, 1);
    EXPECT_NE(tiny.err.find("tiny.dat: not an asset archive"), std::string::npos) << tiny.err;
}

TEST(DatTool, AFullDirectoryOpensInLinearTimeAndMarksEachHiddenName)
{
    // 65535 entries, the most a count holds: before, every name was folded
    // and compared with every earlier one (over 2 x 10^9 comparisons).
    std::vector<ArchiveMember> members(65535);
    // Names run from e0.gif to e65534.gif, the longest 10 bytes, and differ from one another. The
    // entries have no data, so the file is little more than its directory of 65535 x 21 bytes.
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].name = std::to_string(i);
        members[i].name.insert(0, 1, 'e');
        members[i].name += ".gif";
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(encode_archive(members, &bytes, &error)) << error;
    // Entries 65000 and 65001 renamed to case variants of entry 3's name.
    auto rename = [&bytes](size_t index, const char* name) {
        // The directory is stored backwards before the two bytes of the count. Entry 0's record
        // starts 23 bytes from the end, entry 1's 44, and entry 65000's 1365023.
        size_t at = bytes.size() - 23 - 21 * index;
        // The 13 bytes of the name are cleared first, or the end of the longer e65000.gif would
        // remain behind E3.GIF.
        std::fill(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 13), 0);
        std::copy(name, name + std::strlen(name), bytes.begin() + static_cast<long>(at));
    };
    // Renamed in the finished bytes, so the encoder is given distinct names throughout.
    rename(65000, "E3.GIF");
    rename(65001, "e3.Gif");
    std::string folder = make_scratch_folder();
    write_file(folder + "/big.dat", bytes);
    // A CPU limit far above what a linear pass needs, so that a quadratic
    // one fails here instead of running for a minute.
    int status = 0;
    // Built by appends (see run_tool).
    std::string command = "ulimit -t 20; ";
    // The tool is started in the same shell as ulimit, so that the limit applies to it.
    command += shell_word(BROVANEL_BUILD_DIR "/tools/dat/brovanel-dat");
    command += " list ";
    command += shell_word(folder + "/big.dat");
    std::string output = support_pack::run(command, &status);
    // The listing has tens of thousands of lines, so a failure prints just its beginning.
    ASSERT_EQ(status, 0) << output.substr(0, 400);
    EXPECT_NE(output.find("65535 entries"), std::string::npos);
    size_t hidden = 0;
    for (size_t at = output.find("(hidden by entry "); at != std::string::npos;
         at = output.find("(hidden by entry ", at + 1)) {
        ++hidden;
        // The 20 characters take in the bracket and the line end, so entry 30 or 300 would not
        // pass for entry 3. For 65001 too the earliest holder of the name must be given, not
        // 65000.
        EXPECT_EQ(output.compare(at, 20, "(hidden by entry 3)\n"), 0) << output.substr(at, 40);
    }
    EXPECT_EQ(hidden, 2u);
    EXPECT_NE(output.find("65000  E3.GIF"), std::string::npos);
    EXPECT_NE(output.find("65001  e3.Gif"), std::string::npos);
}

TEST(DatTool, SpecialFilesAreRefusedWithoutWaiting)
{
    std::string folder = make_scratch_folder();
    // Opening a FIFO to read waits until someone writes, and no one does here: a tool that simply
    // opened it would hang the test.
    ASSERT_EQ(mkfifo((folder + "/fifo.dat").c_str(), 0600), 0);
    // Reading /dev/zero has no end, so a tool that read until the end of the file would not
    // finish. The link gives the device a name that create could take.
    ASSERT_EQ(symlink("/dev/zero", (folder + "/zero.gif").c_str()), 0);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"list", "fifo.dat"}, "fifo.dat: cannot open: it is a FIFO"},
        {{"check", "fifo.dat"}, "fifo.dat: cannot open: it is a FIFO"},
        {{"list", "."}, ".: is a folder"},
        {{"create", "new.dat", "zero.gif"}, "zero.gif: cannot open: it is a device"},
        {{"create", "new.dat", "fifo.dat"}, "fifo.dat: cannot open: it is a FIFO"},
    };
    for (const Case& c : cases) {
        ToolRun run = run_tool(folder, c.args);
        EXPECT_EQ(run.status, 1) << c.args[0];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // Both refused create runs name this file, and neither may leave it.
    EXPECT_FALSE(std::filesystem::exists(folder + "/new.dat"));
}

}  // namespace
