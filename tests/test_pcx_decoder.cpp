// load_pcx: runs as the format defines them, round trips through our
// encoder, runs that pass the picture, damaged files, and the palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "core/palette.h"
#include "core/state.h"
#include "data/pcx.h"
#include "support_data.h"
#include "writers/pcx_writer.h"

namespace {

// A PCX file with the given window and raw run bytes, then 12 and a
// palette whose entry i is (i, 255 - i, 3).
std::vector<uint8_t> pcx_file(int xmin, int ymin, int xmax, int ymax, const std::vector<uint8_t>& runs,
                              uint8_t marker = 12)
{
    // The PCX header is 128 bytes, and the runs follow it directly. Bytes per line and the other
    // fields not set below stay zero, so the pictures decoded from these files get their row
    // length from the window.
    std::vector<uint8_t> out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The window is four 16-bit values, low byte first, from byte 4 on. An xmax of 319 (0x013F) is
    // stored as 0x3F at byte 8 and 0x01 at byte 9.
    const int window[] = {xmin, ymin, xmax, ymax};
    for (int i = 0; i < 4; ++i) {
        out[4 + 2 * i] = static_cast<uint8_t>(window[i] & 0xFF);
        out[5 + 2 * i] = static_cast<uint8_t>((window[i] >> 8) & 0xFF);
    }
    for (uint8_t b : runs)
        out.push_back(b);
    // The marker and the 768 palette bytes make a tail of 769 bytes. Passing another marker gives
    // a file that is complete but has no valid palette.
    out.push_back(marker);
    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 3});
    return out;
}

// Installs an archive with the file as its second entry and loads it by a name in the other case,
// so the lookup has to ignore case and pass over the first entry. The result is null on failure,
// with the reason in load_failure(); otherwise the caller releases it with delete_pcx_picture.
PcxPicture* load_only_entry(const std::vector<uint8_t>& file)
{
    support_data::install_archive({{"a.gif", {'G', 'I', 'F'}}, {"pic.pcx", file}});
    return load_pcx("PIC.PCX", decoder_limit());
}

std::vector<uint8_t> pixels_of(const PcxPicture* picture)
{
    // A copy, so it stays valid after the picture is deleted.
    return std::vector<uint8_t>(picture->pixels, picture->pixels + picture->pixel_count);
}

TEST(LoadPcx, DecodesRunsAsTheFormatDefinesThem)
{
    struct Case {
        const char* what;
        int width;
        std::vector<uint8_t> runs;
        std::vector<uint8_t> expected;
    };
    std::vector<uint8_t> sixty_three_sevens(63, 7);
    // A byte above 0xC0 is a count in its low six bits, and the next byte is the value: 0xC3, 2
    // gives three pixels of 2. 0xC0 has a count of zero and is expected as a single pixel of 192.
    // Pixel values from 193 up can only be stored as runs.
    const Case cases[] = {
        {"a run of one", 1, {0xC1, 0x05}, {5}},
        {"a run of 63", 63, {0xFF, 0x07}, sixty_three_sevens},
        {"192 stands for itself", 1, {0xC0}, {192}},
        {"193 as a run of one", 2, {0xC1, 193, 0xC1, 255}, {193, 255}},
        {"plain bytes", 3, {0, 1, 191}, {0, 1, 191}},
        {"a run ending at the last pixel, then the marker", 4, {9, 0xC3, 2}, {9, 2, 2, 2}},
        {"a run passing the last pixel is cut there", 4, {9, 0xC5, 2}, {9, 2, 2, 2}},
        {"runs go on across rows", 2, {0xC4, 6}, {6, 6, 6, 6}},
    };
    for (const Case& c : cases) {
        // The height follows from the expected pixels: four pixels at width 2 make two rows, which
        // a single run of four has to fill.
        int height = static_cast<int>(c.expected.size()) / c.width;
        PcxPicture* picture = load_only_entry(pcx_file(0, 0, c.width - 1, height - 1, c.runs));
        ASSERT_NE(picture, nullptr) << c.what << ": " << load_failure();
        EXPECT_EQ(picture->width, c.width) << c.what;
        EXPECT_EQ(picture->height, height) << c.what;
        EXPECT_EQ(pixels_of(picture), c.expected) << c.what;
        // The marker is read right where the runs end.
        EXPECT_EQ(picture->palette[3 * 255], 255 >> 2) << c.what;
        delete_pcx_picture(picture);
    }
}

TEST(LoadPcx, WindowGivesSizeCutTo16Bits)
{
    std::vector<uint8_t> runs;
    // 0xF2 is a run of 50, and 1280 of them fill 320x200. As 320 is no multiple of 50, runs cross
    // the row ends. The last value is 1279 cut to a byte, 255.
    for (int i = 0; i < 64000 / 50; ++i)
        runs.insert(runs.end(), {0xF2, static_cast<uint8_t>(i)});
    PcxPicture* picture = load_only_entry(pcx_file(0, 0, 319, 199, runs));
    ASSERT_NE(picture, nullptr) << load_failure();
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 200);
    EXPECT_EQ(picture->pixel_count, 64000u);
    EXPECT_EQ(picture->pixels[63999], static_cast<uint8_t>(64000 / 50 - 1));
    delete_pcx_picture(picture);

    // xmin 10, xmax 12 gives 3; a window starting at 100 works the same.
    picture = load_only_entry(pcx_file(10, 100, 12, 100, {1, 2, 3}));
    ASSERT_NE(picture, nullptr) << load_failure();
    EXPECT_EQ(pixels_of(picture), (std::vector<uint8_t>{1, 2, 3}));
    delete_pcx_picture(picture);

    // xmax one below xmin: 0 wide, no pixels, the marker comes first.
    picture = load_only_entry(pcx_file(5, 0, 4, 9, {}));
    ASSERT_NE(picture, nullptr) << load_failure();
    EXPECT_EQ(picture->pixel_count, 0u);
    delete_pcx_picture(picture);
}

TEST(LoadPcx, RoundTripsThroughOurEncoder)
{
    struct Case {
        int width, height;
        bool smooth;
    };
    // The odd widths 1, 3 and 641 would show a padding byte at the end of a row turning up among
    // the pixels.
    const Case cases[] = {{1, 1, false}, {320, 200, false}, {320, 200, true}, {3, 90, true}, {641, 3, false}};
    uint32_t seed = 3;
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // Smooth content gives long runs (over 63) and values above 192.
            pixels[i] = c.smooth ? static_cast<uint8_t>(180 + (i / 100) % 70) : static_cast<uint8_t>(seed >> 16);
        }
        std::vector<uint8_t> rgb(768);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(i * 7);
        // The encoder takes 8-bit palette components, while the loaded picture holds them in 6
        // bits, which is why the palette is compared after a shift by two: 255 comes back as 63.
        std::vector<uint8_t> file = encode_pcx(c.width, c.height, pixels.data(), rgb.data());
        EXPECT_EQ(file[0], 10);
        EXPECT_EQ(file[1], 5);
        EXPECT_EQ(file[2], 1);
        PcxPicture* picture = load_only_entry(file);
        ASSERT_NE(picture, nullptr) << load_failure();
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(pixels_of(picture), pixels) << c.width << "x" << c.height;
        for (size_t i = 0; i < 768; ++i)
            ASSERT_EQ(picture->palette[i], rgb[i] >> 2) << i;
        delete_pcx_picture(picture);
    }
}

TEST(EncodePcx, WritesHighIndicesAsRunsAndRunsOfAtMost63)
{
    std::vector<uint8_t> row(130, 200);
    row[0] = 192;
    row[1] = 5;
    std::vector<uint8_t> rgb(768, 0);
    std::vector<uint8_t> file = encode_pcx(130, 1, row.data(), rgb.data());
    // Leaves only the runs, without the 128-byte header and the 769-byte tail. The longest run is
    // 63 because the count has six bits, so its count byte is 0xFF.
    std::vector<uint8_t> data(file.begin() + 128, file.end() - 769);
    // 192 as a run of one, 5 alone, then 128 of 200 as 63 + 63 + 2.
    EXPECT_EQ(data, (std::vector<uint8_t>{0xC1, 192, 5, 0xFF, 200, 0xFF, 200, 0xC2, 200}));
    EXPECT_EQ(file[file.size() - 769], 12);
}

TEST(LoadPcx, DamagedFilesFailWithAReason)
{
    // Four pixels in one row: 1, 2, then a run of two 3s. The file is 128 + 4 + 769 = 901 bytes,
    // and the cases below each work on a fresh copy of it or build a file of their own.
    std::vector<uint8_t> good = pcx_file(0, 0, 3, 0, {1, 2, 0xC2, 3});
    auto with = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Keeps the first size bytes, so size may not exceed that of the good file. A cut at 128 + 3
    // ends right after the count 0xC2, whose value byte is gone.
    auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    };
    // The window of 9999 by 9999 asks for 10000 x 10000 pixels. Even if the marker and palette
    // were read as runs, at most 63 pixels per two bytes, they could not fill it.
    const Case cases[] = {
        {"empty entry", {}, "not a PCX picture"},
        {"wrong manufacturer", with(0, 11), "not a PCX picture"},
        {"version 4", with(1, 4), "not a PCX picture (version 4)"},
        {"not run-length encoded", with(2, 0), "not a PCX picture (encoding 0)"},
        {"cut in the header", cut(8), "data ends early"},
        {"cut in the runs", cut(128 + 3), "data ends early"},
        {"cut inside a run pair", cut(128 + 3), "data ends early"},
        {"cut in the palette", cut(good.size() - 1), "data ends early"},
        {"no marker", pcx_file(0, 0, 3, 0, {1, 2, 0xC2, 3}, 11),
         "no palette after the image data (found 11 where 12 belongs)"},
        {"a window wider than the data", pcx_file(0, 0, 9999, 9999, {1}), "data ends early"},
    };
    for (const Case& c : cases) {
        std::string path = support_data::install_archive({{"pic.pcx", c.file}});
        // Neighbouring cases expect the same reason, so one left over from the case before could
        // hide a load that failed without giving any.
        clear_load_failure();
        EXPECT_EQ(load_pcx("pic.pcx", decoder_limit()), nullptr) << c.what;
        EXPECT_EQ(std::string(load_failure()), path + ": \"pic.pcx\": " + c.reason) << c.what;
    }
    support_data::install_archive({{"first.pcx", good}});
    EXPECT_EQ(load_pcx("second.pcx", decoder_limit()), nullptr);
    EXPECT_NE(std::string(load_failure()).find("not in the archive"), std::string::npos) << load_failure();
}

TEST(SetPaletteFromPcx, GivesTheSameTableAsSetPalette)
{
    PcxPicture picture;
    // Masking with 63 keeps each component in six bits, so no colour carries into its neighbour.
    for (int i = 0; i < 768; ++i)
        picture.palette[i] = static_cast<uint8_t>((i * 5) & 63);
    picture.palette[0] = 63;
    picture.palette[1] = 0;
    picture.palette[2] = 0;
    set_palette(picture.palette);
    uint32_t expected[256];
    std::copy(color_table, color_table + 256, expected);
    // Wipes the result of set_palette, so the comparison cannot pass on old entries. The filler
    // cannot be a right answer: with components up to 63 a colour stays within 0x00FCFCFC.
    std::fill(color_table, color_table + 256, 0xDEADBEEF);
    set_palette_from_pcx(&picture);
    EXPECT_EQ(color_table[0], 0x00FC0000u);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(color_table[i], expected[i]) << i;
}

}  // namespace

TEST(LoadPcx, APictureLargerThanItsCallerCanUseIsRefusedBeforeItIsDecoded)
{
    // 4x3: 12 pixels as three runs of 4; the copy without its runs shows
    // that the size is refused before the runs are read.
    std::vector<uint8_t> good = pcx_file(0, 0, 3, 2, {0xC4, 1, 0xC4, 2, 0xC4, 3});
    std::vector<uint8_t> runless = pcx_file(0, 0, 3, 2, {});
    struct Case {
        std::vector<uint8_t> file;
        int64_t limit;
        const char* reason;  // "" when it decodes
    };
    // The limit is inclusive: 4 x 3 = 12 pixels pass at 12 and are refused at 11. The file without
    // runs gives the size as its reason at 11, and fails on its data only at 12, where the size is
    // accepted.
    const Case cases[] = {
        {good, 12, ""},
        {good, 11, "the picture is 4x3 (12 pixels), more than the 11 pixels the test can use"},
        {runless, 11, "the picture is 4x3 (12 pixels), more than the 11 pixels the test can use"},
        {runless, 12, "data ends early"},
    };
    for (const Case& c : cases) {
        std::string path = support_data::install_archive({{"pic.pcx", c.file}});
        clear_load_failure();
        // The second member of the limit is the wording that ends the refusal message, after the
        // number of pixels.
        PcxPicture* picture = load_pcx("pic.pcx", {c.limit, "the test can use"});
        if (c.reason[0] == '\0') {
            ASSERT_NE(picture, nullptr) << load_failure();
            EXPECT_EQ(picture->pixel_count, 12u);
        } else {
            EXPECT_EQ(picture, nullptr);
            EXPECT_EQ(std::string(load_failure()), path + ": \"pic.pcx\": " + c.reason) << c.limit;
        }
        // The picture is null here in the cases that are refused, so delete_pcx_picture has to
        // accept null.
        delete_pcx_picture(picture);
    }
}
