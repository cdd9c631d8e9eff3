// Frame digests: what --digest writes for each frame and for the whole show,
// checked against xxHash used directly; and runs that must give the same
// digest file (again, in another pixel format, while capturing).
#include <gtest/gtest.h>
#include <png.h>
#include <xxhash.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_digest.h"
#include "core/scene_log.h"
#include "music/audio_digest.h"
#include "platform/clock.h"
#include "platform/virtual_clock.h"
#include "support_data.h"
#include "support_digest.h"
#include "support_pack.h"

namespace {

// Gives the text form the digest file is compared in: sixteen lower-case digits with leading
// zeros, so 255 becomes 00000000000000ff. The buffer holds those sixteen and the closing zero.
std::string hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The frame's pixels as the digest is defined on: 4 little-endian bytes each.
uint64_t expected_frame_hash(const std::vector<uint32_t>& frame)
{
    std::vector<uint8_t> bytes;
    for (uint32_t p : frame) {
        // Shifting, instead of copying memory, fixes the byte order whatever the machine: pixel
        // 0x00123456 gives 56 34 12 00. The zero top byte is hashed too.
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(p >> (8 * b)));
    }
    return XXH3_64bits(bytes.data(), bytes.size());
}

// Repeatable pixels: the same size and seed give the same frame, and pixel 0 is the seed itself.
// The product wraps modulo 2^32, and the mask clears the top byte, which a picture read back as
// RGB could not return.
std::vector<uint32_t> test_frame(int width, int height, uint32_t seed)
{
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = (static_cast<uint32_t>(i) * 2654435761u + seed) & 0x00FFFFFF;
    return frame;
}

// An RGB PNG read back with libpng (empty when it is not 8-bit RGB).
bool read_rgb_rows(FILE* file, std::vector<uint8_t>* rgb, int* width, int* height)
{
    // With no error handlers given, libpng reports a fatal error by jumping back to the setjmp
    // below, so that must be set before any reading call.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Returns nonzero when libpng jumps back here after an error; both structs are then freed and
    // nothing has been added to rgb.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    *width = static_cast<int>(png_get_image_width(png, info));
    *height = static_cast<int>(png_get_image_height(png, info));
    bool rgb8 = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    // The copy takes 3 bytes a pixel, which is right only for 8-bit RGB, so any other format must
    // be turned away first.
    if (rgb8) {
        png_bytepp rows = png_get_rows(png, info);
        for (int y = 0; y < *height; ++y)
            rgb->insert(rgb->end(), rows[y], rows[y] + 3 * *width);
    }
    // This also frees the rows that png_read_png allocated, so they have to be copied before it.
    png_destroy_read_struct(&png, &info, nullptr);
    return rgb8;
}

std::vector<uint8_t> read_rgb_png(const std::string& path, int* width, int* height)
{
    std::vector<uint8_t> rgb;
    FILE* file = std::fopen(path.c_str(), "rb");
    // A missing file leaves width and height untouched, so callers set them beforehand if they
    // mean to check them.
    if (!file)
        return rgb;
    if (!read_rgb_rows(file, &rgb, width, height))
        rgb.clear();
    std::fclose(file);
    return rgb;
}

TEST(FrameDigest, EachFrameIsListedAndTheShowDigestChainsTheirHashes)
{
    const int width = 7, height = 3;
    std::string folder = support_data::make_scratch_folder();
    std::string path = folder + "/digest.txt";
    clock_use_virtual(60);
    std::string error;
    ASSERT_TRUE(frame_digest_start(path, &error)) << error;
    // First and last frame are the same number, so one picture is expected, that of the second
    // step.
    frame_digest_write_pngs(1, 1);

    struct Step {
        const char* scene;
        uint64_t advance_ms;
        uint32_t seed;
    };
    // The last step repeats the seed and moves the clock by 0: an unchanged picture at an
    // unchanged time must still get its own line.
    const Step steps[] = {{"alpha", 5, 1}, {"alpha", 17, 2}, {"beta", 40, 3}, {"beta", 0, 3}};
    std::vector<std::vector<uint32_t>> frames;
    std::vector<uint32_t> times;
    for (const Step& s : steps) {
        scene_log_start(s.scene);
        virtual_clock_advance(s.advance_ms * 48);
        frames.push_back(test_frame(width, height, s.seed));
        // The time is read back from the clock and handed to the digest, so the later check is
        // that the digest lists the time it was given.
        times.push_back(platform_clock_peek());
        frame_digest_record(frames.back().data(), width, height, times.back(), s.scene);
    }
    // Two samples make one audio frame, so these six count as 3. No audio_digest_start is called
    // here: the expected audio value depends on frame_digest_start having set that digest going.
    const int16_t samples[6] = {1, -1, 300, -300, 32767, -32768};
    audio_digest_add(samples, 3);
    ShowDigest digest;
    ASSERT_TRUE(frame_digest_finish(&digest, &error)) << error;
    EXPECT_FALSE(frame_digest_active());

    support_digest::DigestFile file = support_digest::read_digest(path);
    ASSERT_TRUE(file.read);
    EXPECT_EQ(file.bad_line, "");
    ASSERT_EQ(file.frames.size(), std::size(steps));
    std::vector<uint8_t> chain;
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        uint64_t hash = expected_frame_hash(frames[i]);
        EXPECT_EQ(file.frames[i].frame, i);
        EXPECT_EQ(file.frames[i].ms, times[i]);
        EXPECT_EQ(file.frames[i].scene, steps[i].scene);
        EXPECT_EQ(file.frames[i].hash, hex(hash));
        // The show digest is a hash of hashes: each frame adds its 8 hash bytes, lowest first, in
        // the order shown, so four frames make 32 bytes.
        for (int b = 0; b < 8; ++b)
            chain.push_back(static_cast<uint8_t>(hash >> (8 * b)));
    }
    // The same frame shown twice has the same hash; different frames do not.
    EXPECT_EQ(file.frames[2].hash, file.frames[3].hash);
    EXPECT_NE(file.frames[0].hash, file.frames[1].hash);

    uint64_t show = XXH3_64bits(chain.data(), chain.size());
    // The samples above as little-endian 16-bit values: 300 is 0x012C, giving 2C 01, and -300 is
    // 0xFED4, giving D4 FE.
    const uint8_t sample_bytes[12] = {1, 0, 0xFF, 0xFF, 0x2C, 1, 0xD4, 0xFE, 0xFF, 0x7F, 0, 0x80};
    uint64_t audio = XXH3_64bits(sample_bytes, sizeof sample_bytes);
    EXPECT_EQ(digest.show, show);
    EXPECT_EQ(digest.frames, std::size(steps));
    EXPECT_EQ(digest.audio, audio);
    EXPECT_EQ(digest.audio_frames, 3u);
    EXPECT_EQ(file.ends["size"], "7x3");
    EXPECT_EQ(file.ends["frames"], "4");
    EXPECT_EQ(file.ends["show"], hex(show));
    EXPECT_EQ(file.ends["audio"], hex(audio) + " 3");

    // Only frame 1 was asked for as a picture, and it holds its pixels.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"digest.txt", "digest.txt.frame-000001.png"}));
    int png_width = 0, png_height = 0;
    std::vector<uint8_t> rgb = read_rgb_png(path + ".frame-000001.png", &png_width, &png_height);
    ASSERT_EQ(png_width, width);
    ASSERT_EQ(png_height, height);
    // Checked before the loop, which would otherwise read past the end of a short or empty result.
    ASSERT_EQ(rgb.size(), frames[1].size() * 3);
    for (size_t i = 0; i < frames[1].size(); ++i) {
        uint32_t got = static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
        ASSERT_EQ(got, frames[1][i]) << "pixel " << i;
    }
}

TEST(FrameDigest, OneChangedPixelAnywhereChangesTheFrameHash)
{
    const int width = 320, height = 200;
    const std::vector<uint32_t> base = test_frame(width, height, 7);
    const uint64_t base_hash = hash_true_color_frame(base.data(), width, height);
    EXPECT_EQ(base_hash, expected_frame_hash(base));
    struct Change {
        size_t pixel;
        uint32_t flip;
    };
    // The frame has 64000 pixels, so these reach the first and the last, one inside row 0 and the
    // start of row 100 (32000 / 320), in both the lowest and the highest colour bit.
    const Change changes[] = {
        {0, 0x000001},      {0, 0x800000},     {159, 0x000100},
        {32000, 0x010000},  {63999, 0x000001}, {63999, 0x800000},
    };
    std::vector<uint64_t> seen = {base_hash};
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.pixel << " flip " << c.flip);
        std::vector<uint32_t> frame = base;
        frame[c.pixel] ^= c.flip;
        uint64_t hash = hash_true_color_frame(frame.data(), width, height);
        EXPECT_EQ(hash, expected_frame_hash(frame));
        // Comparing with every earlier hash, not just the base, also shows that two different
        // changes to the same pixel are told apart.
        for (uint64_t other : seen)
            EXPECT_NE(hash, other);
        seen.push_back(hash);
    }
}

TEST(FrameDigest, AudioDigestIsTheHashOfEverySampleInTurn)
{
    ASSERT_TRUE(audio_digest_start());
    std::vector<int16_t> samples(2 * 1000);
    // The values run past 16 bits and the cast keeps the low 16, so they cover both signs: sample
    // 0 is -30000 and sample 1999 is 22479.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 977 - 30000);
    audio_digest_add(samples.data(), 300);
    // The count is in frames but the pointer moves in samples: 300 frames are 600 samples. The
    // uneven split shows that the hash does not depend on how the sound is cut into calls.
    audio_digest_add(samples.data() + 600, 700);
    uint64_t value = 0, frames = 0;
    audio_digest_stop(&value, &frames);
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) {
        // Going through uint16_t first makes the shift for the high byte work on the plain bit
        // pattern of a negative sample.
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s)));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    EXPECT_EQ(value, XXH3_64bits(bytes.data(), bytes.size()));
    EXPECT_EQ(frames, 1000u);
    EXPECT_FALSE(audio_digest_active());
}

// Runs of the same show that must give the same digest file, byte for byte:
// again, in each back-buffer format, and while capturing to PNG files.
TEST(FrameDigest, RunsOfTheSameShowGiveTheSameDigestFile)
{
    std::string pack = support_pack::pack_folder();
    // pack_folder returns a string, so a failure inside it does not end this test by itself; it is
    // looked for here.
    ASSERT_FALSE(HasFailure()) << "no asset pack";
    std::string folder = support_data::make_scratch_folder();
    // Through the title and into the gallery, at both sizes.
    const char* sizes[] = {"640x480", "320x200"};
    for (const char* size : sizes) {
        SCOPED_TRACE(size);
        auto run = [&](const std::string& name, const std::string& extra) {
            std::string path = folder + "/" + size + "-" + name + ".txt";
            int status = 0;
            std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --headless --seconds 8 --size " +
                                                       size + " --data " + pack + " --digest " + path + " " + extra,
                                                   &status);
            // An ASSERT cannot be used in a lambda that returns a value, so a failed run is noted
            // and its file is still read.
            EXPECT_EQ(status, 0) << output;
            return support_data::read_file(path);
        };
        std::vector<uint8_t> reference = run("first", "");
        support_digest::DigestFile parsed = support_digest::read_digest(folder + "/" + size + "-first.txt");
        // Over 400 frames in 8 seconds is more than 50 a second. Without this, runs that all wrote
        // empty files would compare as equal.
        ASSERT_GT(parsed.frames.size(), 400u);
        // The audio entry is a hash, a space and a frame count. With no space, find() + 1 would
        // wrap to 0 and the next check would compare the whole entry.
        ASSERT_NE(parsed.ends["audio"].find(' '), std::string::npos);
        EXPECT_NE(parsed.ends["audio"].substr(parsed.ends["audio"].find(' ') + 1), "0") << "no music was hashed";
        struct Variant {
            const char* name;
            std::string extra;
        };
        const Variant variants[] = {
            {"again", ""},
            {"565", "--pixel-format 565"},
            {"24-swapped", "--pixel-format 24-swapped"},
            {"capture", "--capture " + folder + "/" + size + "-frames"},
        };
        for (const Variant& v : variants) {
            SCOPED_TRACE(v.name);
            EXPECT_EQ(run(v.name, v.extra), reference);
        }
    }
}

TEST(FrameDigest, BadDigestOptionsAreRefused)
{
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The last three are a range running backwards, a single number without a range, and a range
    // with a letter after it. The first looks for just the path in the output, leaving the wording
    // of the message free.
    const Case cases[] = {
        {"--digest /nonexistent-folder/d.txt", "/nonexistent-folder/d.txt"},
        {"--digest ''", "--digest needs a file name"},
        {"--digest d.txt --digest-png 9-3", "--digest-png takes"},
        {"--digest d.txt --digest-png 3", "--digest-png takes"},
        {"--digest d.txt --digest-png 1-2x", "--digest-png takes"},
    };
    // A real pack, so that the data check passes and the digest's own
    // refusal is what is seen.
    std::string pack = support_pack::built_pack();
    if (pack.empty())
        GTEST_SKIP() << "no asset pack built";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = 0;
        std::string output =
            support_pack::run(std::string(BROVANEL_BINARY) + " --data " + pack + " " + c.arguments, &status);
        // The status and the message are checked together, so a run that stops for some other
        // reason does not pass as a refusal.
        EXPECT_EQ(status, 2) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

}  // namespace
