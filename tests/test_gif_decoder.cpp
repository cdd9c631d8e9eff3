// load_gif on whole files: against giflib's own reader, the quirks of the
// subset it reads, and damaged input.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/failure.h"
#include "data/gif.h"
#include "support_data.h"
#include "writers/gif_writer.h"

namespace {

using support_data::as_sub_blocks;
using support_data::CodePacker;
using support_data::gif_around;

// giflib's reading of a GIF file held in memory.
struct GiflibPicture {
    // Set only when giflib read the whole file and found an image and a global colour table.
    bool ok = false;
    int width = 0;
    int height = 0;
    // One palette index per pixel, row after row from the top.
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette_rgb;  // 8-bit, as in the file
};

// The read position that giflib hands back through UserData. It does not own the bytes, which must
// outlive the open file.
struct MemorySource {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// Near the end it returns fewer bytes than asked for, which giflib takes as a read error. `at`
// never passes the size, so the subtraction cannot wrap.
int read_memory(GifFileType* file, GifByteType* into, int length)
{
    auto* source = static_cast<MemorySource*>(file->UserData);
    size_t n = std::min(static_cast<size_t>(length), source->bytes->size() - source->at);
    std::memcpy(into, source->bytes->data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

// Returns the first image only. `source` is a local that giflib keeps a pointer to, which works
// because the file is closed before this function returns.
GiflibPicture giflib_decode(const std::vector<uint8_t>& bytes)
{
    GiflibPicture out;
    MemorySource source{&bytes, 0};
    int error = 0;
    GifFileType* file = DGifOpen(&source, read_memory, &error);
    if (!file)
        return out;
    if (DGifSlurp(file) == GIF_OK && file->ImageCount >= 1 && file->SColorMap) {
        const SavedImage& image = file->SavedImages[0];
        out.width = image.ImageDesc.Width;
        out.height = image.ImageDesc.Height;
        // Copied out now, because closing the file frees giflib's raster and colour map.
        out.pixels.assign(image.RasterBits, image.RasterBits + static_cast<size_t>(out.width) * out.height);
        for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
            const GifColorType& c = file->SColorMap->Colors[i];
            out.palette_rgb.insert(out.palette_rgb.end(), {c.Red, c.Green, c.Blue});
        }
        out.ok = true;
    }
    DGifCloseFile(file, &error);
    return out;
}

// The same seed gives the same picture. Smooth content has slow ramps with a step of 1 added about
// one time in three, so strings repeat and the LZW table gets reused; random content gives mostly
// short matches.
std::vector<uint8_t> picture_content(int width, int height, int colors, bool smooth, uint32_t seed)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps by definition. The bits from 16 up are used because the
            // low bits of such a generator repeat after short cycles.
            seed = seed * 1103515245u + 12345u;
            int value = smooth ? (x / 3 + y / 2 + ((seed >> 16) % 3 == 0)) : static_cast<int>(seed >> 16);
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value % colors);
        }
    }
    return pixels;
}

// The bytes use the full 8-bit range, so the decoder's reduction to 6 bits has low bits to drop.
std::vector<uint8_t> palette_content(int colors, uint32_t seed)
{
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(colors));
    for (uint8_t& c : rgb) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<uint8_t>(seed >> 16);
    }
    return rgb;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// encode the test goes on with whatever is in `bytes`.
std::vector<uint8_t> encoded(int width, int height, const std::vector<uint8_t>& pixels,
                             const std::vector<uint8_t>& rgb, int colors)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(encode_gif(width, height, pixels.data(), rgb.data(), colors, &bytes, &error)) << error;
    return bytes;
}

// The wanted entry comes second, so the loader has to find it by name and not just take the first
// one. The caller must release the result with delete_picture().
Picture* load_only_entry(const std::vector<uint8_t>& file, const char* name = "pic.gif")
{
    support_data::install_archive({{"other.pcx", {1, 2, 3}}, {name, file}});
    return load_gif(name, decoder_limit());
}

TEST(LoadGif, MatchesGiflibPixelForPixelAndEntryForEntry)
{
    struct Size {
        int width, height;
    };
    // From a single pixel up to the size of the gallery's background; with the colour counts and
    // both kinds of content this makes 24 files.
    const Size sizes[] = {{1, 1}, {320, 200}, {2855, 480}, {256, 256}};
    uint32_t seed = 1;
    for (Size size : sizes) {
        for (int colors : {2, 16, 256}) {
            for (bool smooth : {false, true}) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << ", " << colors
                                                << " colours, " << (smooth ? "smooth" : "random"));
                // The seed moves on before each use, so no two pictures or palettes share one.
                std::vector<uint8_t> pixels = picture_content(size.width, size.height, colors, smooth, ++seed);
                std::vector<uint8_t> rgb = palette_content(colors, ++seed);
                std::vector<uint8_t> file = encoded(size.width, size.height, pixels, rgb, colors);
                GiflibPicture reference = giflib_decode(file);
                ASSERT_TRUE(reference.ok);

                Picture* picture = load_only_entry(file);
                ASSERT_NE(picture, nullptr) << load_failure();
                EXPECT_EQ(picture->width, reference.width);
                EXPECT_EQ(picture->height, reference.height);
                EXPECT_EQ(picture->pixel_count, reference.width * reference.height);
                ASSERT_EQ(std::vector<uint8_t>(picture->pixels, picture->pixels + picture->pixel_count),
                          reference.pixels);
                // Exact because 2, 16 and 256 are all sizes a GIF colour table can have; other
                // counts would be rounded up to a power of two.
                ASSERT_EQ(reference.palette_rgb.size(), 3u * colors);
                for (size_t i = 0; i < 768; ++i) {
                    // Dropping two bits maps 0 to 255 onto 0 to 63. With 2 colours only bytes 0 to
                    // 5 come from the file, and the other 762 must be zero.
                    uint8_t expected = i < reference.palette_rgb.size() ? reference.palette_rgb[i] >> 2 : 0;
                    ASSERT_EQ(picture->palette[i], expected) << "palette byte " << i;
                }
                // And giflib read back what we asked it to write.
                EXPECT_EQ(reference.pixels, pixels);
                delete_picture(picture);
            }
        }
    }
}

TEST(LoadGif, ColourTablesOfTwoTo256EntriesFillOnlyTheirEntries)
{
    for (int bits = 0; bits < 8; ++bits) {
        // Runs through all eight table sizes the format allows, from 2 << 0 = 2 to 2 << 7 = 256.
        int colors = 2 << bits;
        std::vector<uint8_t> rgb(3 * static_cast<size_t>(colors));
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<uint8_t>(255 - (i % 256));  // 0xFF gives 63, 0x03 gives 0
        rgb[0] = 0x03;
        std::vector<uint8_t> pixels = picture_content(7, 5, colors, false, 9);
        Picture* picture = load_only_entry(encoded(7, 5, pixels, rgb, colors));
        ASSERT_NE(picture, nullptr) << load_failure();
        EXPECT_EQ(picture->palette[0], 0) << colors;
        // Byte 1 is 254 in the file, and 254 >> 2 is 63.
        EXPECT_EQ(picture->palette[1], 63) << colors;
        for (int i = 0; i < 768; ++i) {
            uint8_t expected = i < 3 * colors ? rgb[static_cast<size_t>(i)] >> 2 : 0;
            ASSERT_EQ(picture->palette[i], expected) << colors << " colours, byte " << i;
        }
        EXPECT_EQ(std::vector<uint8_t>(picture->pixels, picture->pixels + 35), pixels);
        delete_picture(picture);
    }
}

// A 4x2 picture of min code size 2 with the codes clear, 0, 1, 2, 3, 1, 1,
// 0, 0 (all roots) and end; the widths follow the table's growth.
std::vector<uint8_t> small_stream()
{
    CodePacker p;
    const uint32_t roots[] = {0, 1, 2, 3, 1, 1, 0, 0};
    size_t next_free = 6;
    // Clear is code 4 and end is code 5, so the first free entry is 6 and codes start at 3 bits.
    p.put(4, 3);
    for (int t = 0; t < 8; ++t) {
        // The first three roots take 3 bits. Entry 7 is then assigned, which makes 8 the next free
        // code, so the other five take 4.
        p.put(roots[t], next_free < 8 ? 3 : 4);
        // The first root after a clear has no string before it and adds no entry.
        if (t > 0)
            ++next_free;
    }
    // The next free code is now 13, still within 4 bits. The stream totals 36 bits, so it packs
    // into 5 bytes, a length the damage tests rely on.
    p.put(5, 4);
    return as_sub_blocks(p.finish(), 255);
}

TEST(LoadGif, ReadsTheSubsetAsStoredWhateverTheFlagsSay)
{
    const std::vector<uint8_t> expected = {0, 1, 2, 3, 1, 1, 0, 0};
    // GIF89a without extensions, a 16-entry table with its flag clear, and
    // an image whose packed byte says "interlaced, local table" all decode
    // the same: the flags are not read and rows stay in stored order.
    std::vector<uint8_t> plain = gif_around(4, 2, 3, 2, small_stream());
    std::vector<uint8_t> version89 = gif_around(4, 2, 3, 2, small_stream(), "89a");
    std::vector<uint8_t> no_flag = plain;
    // Byte 10 is the packed field of the screen descriptor, and its top bit says that a global
    // table follows. The size bits stay as they were.
    no_flag[10] &= 0x7F;
    std::vector<uint8_t> interlaced = plain;
    // The image descriptor starts at 61, after 13 bytes of header and 48 of colour table. Its byte
    // 9 is the packed field, where 0x40 is the interlace bit.
    interlaced[13 + 48 + 9] = 0x40;
    for (const auto* file : {&plain, &version89, &no_flag, &interlaced}) {
        Picture* picture = load_only_entry(*file);
        ASSERT_NE(picture, nullptr) << load_failure();
        EXPECT_EQ(picture->width, 4);
        EXPECT_EQ(picture->height, 2);
        EXPECT_EQ(std::vector<uint8_t>(picture->pixels, picture->pixels + 8), expected);
        // Entry i of the table is (i, 255 - i, i / 2) in 8 bits.
        EXPECT_EQ(picture->palette[3 * 15], 15 >> 2);
        EXPECT_EQ(picture->palette[3 * 15 + 1], 240 >> 2);
        // Entry 16 is the first past the table. The formula would give 239 >> 2 = 59 there, so
        // zero shows that nothing was written beyond the 16 entries.
        EXPECT_EQ(picture->palette[3 * 16 + 1], 0);
        delete_picture(picture);
    }
}

TEST(DecodeGifAsset, LeavesTheReaderRightAfterTheSubBlockWithTheEndCode)
{
    // The entry is last, so the data area ends with its terminator and
    // trailer, the two bytes after the last sub-block read.
    support_data::install_archive({{"pic.gif", gif_around(4, 2, 3, 2, small_stream())}});
    // Opens the entry itself, since load_gif() gives no access to the read position afterwards.
    AssetReader reader;
    ASSERT_TRUE(open_asset("pic.gif", &reader));
    Picture* picture = decode_gif_asset(&reader, decoder_limit());
    ASSERT_NE(picture, nullptr) << load_failure();
    EXPECT_EQ(asset_bytes_left(&reader), 2);
    uint8_t rest[2];
    EXPECT_TRUE(read_asset_bytes(&reader, rest, 2));
    EXPECT_EQ(rest[0], 0);
    EXPECT_EQ(rest[1], 0x3B);
    // Decoding leaves the reader open, so the code that opened it closes it.
    close_asset(&reader);
    delete_picture(picture);
}

TEST(LoadGif, EndCodeBeforeTheLastPixelLeavesTheRestZero)
{
    // The picture has 12 pixels and the stream only 8. An end code makes that a complete picture,
    // unlike data that runs out before one.
    Picture* picture = load_only_entry(gif_around(4, 3, 3, 2, small_stream()));
    ASSERT_NE(picture, nullptr) << load_failure();
    EXPECT_EQ(std::vector<uint8_t>(picture->pixels, picture->pixels + 12),
              (std::vector<uint8_t>{0, 1, 2, 3, 1, 1, 0, 0, 0, 0, 0, 0}));
    delete_picture(picture);
}

TEST(LoadGif, MissingNameFailsEvenWhenTheArchiveStartsWithAGif)
{
    std::vector<uint8_t> rgb(6, 0);
    uint8_t pixel = 1;
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(encode_gif(1, 1, &pixel, rgb.data(), 2, &file, &error));
    std::string path = support_data::install_archive({{"first.gif", file}});
    // The entry is stored in lower case, so this also shows that names match regardless of case.
    Picture* first = load_gif("FIRST.GIF", decoder_limit());
    ASSERT_NE(first, nullptr) << load_failure();
    delete_picture(first);
    EXPECT_EQ(load_gif("second.gif", decoder_limit()), nullptr);
    // The message is the archive path, the quoted entry name and the reason, in that order.
    EXPECT_EQ(std::string(load_failure()), path + ": \"second.gif\": not in the archive");
}

TEST(LoadGif, DamagedFilesFailWithAReason)
{
    std::vector<uint8_t> good = gif_around(4, 2, 3, 2, small_stream());
    // Both helpers refer to `good` and return changed copies, so it must stay intact for the later
    // cases.
    auto cut = [&good](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + size); };
    auto with = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Offset 71: header 13, colour table 48, image descriptor 10. The length of the first
    // sub-block follows at 72 and its 5 data bytes at 73 to 77.
    const size_t code_size_at = 13 + 48 + 10;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* reason;
    };
    // Three bytes are enough to pass the signature check, so that cut fails for lack of data
    // instead. Writing 0 at offset 72 turns the first sub-block into the terminator, and a cut at
    // 75 keeps two of the five data bytes.
    const Case cases[] = {
        {"empty entry", {}, "not a GIF picture"},
        {"PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, "not a GIF picture"},
        {"lower-case signature", with(0, 'g'), "not a GIF picture"},
        {"signature only", cut(3), "data ends early"},
        {"cut in the screen descriptor", cut(9), "data ends early"},
        {"cut in the colour table", cut(13 + 20), "data ends early"},
        {"cut in the image descriptor", cut(13 + 48 + 4), "data ends early"},
        {"code size 1", with(code_size_at, 1), "LZW code size 1 out of range"},
        {"code size 10", with(code_size_at, 10), "LZW code size 10 out of range"},
        {"code size 12", with(code_size_at, 12), "LZW code size 12 out of range"},
        {"no image data", cut(code_size_at + 1), "data ends early"},
        {"terminator before the end code", with(code_size_at + 1, 0), "data ends early"},
        {"cut in the image data", cut(code_size_at + 4), "data ends early"},
    };
    for (const Case& c : cases) {
        std::string path = support_data::install_archive({{"pic.gif", c.file}});
        clear_load_failure();
        EXPECT_EQ(load_gif("pic.gif", decoder_limit()), nullptr) << c.what;
        EXPECT_EQ(std::string(load_failure()), path + ": \"pic.gif\": " + c.reason) << c.what;
    }

    // 65535 x 65535 does not fit the 32-bit pixel count.
    std::vector<uint8_t> huge = good;
    // Bytes 5 to 8 of the image descriptor are the width and height, two bytes each. Their product
    // in a signed 32-bit integer would wrap to -131071, which would slip past a simple upper
    // limit.
    for (size_t at : {13 + 48 + 5, 13 + 48 + 6, 13 + 48 + 7, 13 + 48 + 8})
        huge[at] = 0xFF;
    support_data::install_archive({{"pic.gif", huge}});
    EXPECT_EQ(load_gif("pic.gif", decoder_limit()), nullptr);
    EXPECT_NE(std::string(load_failure())
                  .find("the picture is 65535x65535 (4294836225 pixels), more than the 2147483647 pixels a picture "
                        "can hold"),
              std::string::npos)
        << load_failure();

    // A missing archive.
    set_data_folder(support_data::make_scratch_folder());
    EXPECT_EQ(load_gif("pic.gif", decoder_limit()), nullptr);
    EXPECT_NE(std::string(load_failure()).find("cannot open"), std::string::npos) << load_failure();
}

TEST(FreePicture, ReleasesOnceAndToleratesNoneAndRepeats)
{
    free_picture(nullptr);
    Picture* picture = load_only_entry(gif_around(4, 2, 3, 2, small_stream()));
    ASSERT_NE(picture, nullptr) << load_failure();
    // Frees the buffers and clears the fields but keeps the Picture itself, so reading it below is
    // valid. Only delete_picture() ends its life.
    free_picture(picture);
    EXPECT_EQ(picture->pixels, nullptr);
    EXPECT_EQ(picture->palette, nullptr);
    EXPECT_EQ(picture->pixel_count, 0);
    EXPECT_EQ(picture->width, 0);
    EXPECT_EQ(picture->height, 0);
    free_picture(picture);  // a second time: nothing happens (ASan checks)
    delete_picture(picture);
}

}  // namespace

TEST(LoadGif, APictureLargerThanItsCallerCanUseIsRefusedBeforeItIsDecoded)
{
    // 4x2: 8 pixels. Its LZW code size is made invalid in the second copy,
    // so a refusal of the size shows it came before any decoding.
    std::vector<uint8_t> good = gif_around(4, 2, 3, 2, small_stream());
    std::vector<uint8_t> undecodable = good;
    // Offset 71 again, the LZW code size; 12 is one of the values refused as out of range.
    undecodable[13 + 48 + 10] = 12;
    struct Case {
        std::vector<uint8_t> file;
        int64_t limit;
        const char* reason;  // "" when it decodes
    };
    // The limit is inclusive: 8 pixels pass a limit of 8 and fail at 7. The last case shows that
    // the damaged copy does fail in decoding once its size is accepted.
    const Case cases[] = {
        {good, 8, ""},
        {good, 7, "the picture is 4x2 (8 pixels), more than the 7 pixels the test can use"},
        {good, 0, "the picture is 4x2 (8 pixels), more than the 0 pixels the test can use"},
        {undecodable, 7, "the picture is 4x2 (8 pixels), more than the 7 pixels the test can use"},
        {undecodable, 8, "LZW code size 12 out of range"},
    };
    for (const Case& c : cases) {
        std::string path = support_data::install_archive({{"pic.gif", c.file}});
        clear_load_failure();
        // The text given with the limit becomes the end of the refusal message, so the reader
        // learns whose limit it was.
        Picture* picture = load_gif("pic.gif", {c.limit, "the test can use"});
        if (c.reason[0] == '\0') {
            ASSERT_NE(picture, nullptr) << load_failure();
            EXPECT_EQ(picture->pixel_count, 8);
        } else {
            EXPECT_EQ(picture, nullptr);
            EXPECT_EQ(std::string(load_failure()), path + ": \"pic.gif\": " + c.reason) << c.limit;
        }
        // Also reached with a null picture after each refusal, so delete_picture() has to accept
        // null.
        delete_picture(picture);
    }
}
