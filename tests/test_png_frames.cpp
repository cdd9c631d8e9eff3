// A folder capture keeps an indexed picture as its indices and colours
// where the back buffer bears it out, and RGB otherwise. Whichever way a
// frame goes, its PNG must decode to the back buffer's pixels exactly: in
// every pixel format, with the rows a 320x200 picture leaves on a 640x480
// display, with a colour table that holds a colour many times, and when
// the back buffer no longer shows the picture laid out. Then the same over
// the real show: each captured PNG is a frame the digest saw.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "capture/png_frames.h"
#include "capture/png_queue.h"
#include "core/row_convert.h"
#include "platform/digest_hash.h"
#include "platform/display.h"
#include "platform/indexed_frame.h"
#include "support_data.h"
#include "support_pack.h"

namespace {

struct ReadPng {
    std::vector<uint8_t> rgb;  // decoded to RGB whatever the file's kind
    int width = 0;
    int height = 0;
    bool indexed = false;
};

ReadPng read_png(const std::string& file)
{
    ReadPng read;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return read;
    read.indexed = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    image.format = PNG_FORMAT_RGB;
    read.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, read.rgb.data(), 0, nullptr))
        read.rgb.clear();
    return read;
}

// A back buffer as presentation fills it: the picture looked up through
// the table, each index scale x scale, from row `top`; `border` elsewhere.
struct Screen {
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormatInfo format;
    std::vector<uint8_t> pixels;
};

Screen lay_out(DisplayPixelFormat kind, const std::vector<uint8_t>& picture, int width, int height,
               const uint32_t* table, int scale, int top, int screen_height, uint32_t border)
{
    Screen s;
    s.width = width * scale;
    s.height = screen_height;
    s.format = pixel_format_info(kind);
    s.pitch = s.width * (s.format.bits / 8) + 12;  // wider than the row, as a texture's
    s.pixels.assign(static_cast<size_t>(s.pitch) * s.height, 0xEE);
    RowConverter convert = choose_row_converter(s.format.bits, s.format.red_mask, s.format.green_mask,
                                                s.format.blue_mask);
    std::vector<uint32_t> row(s.width);
    for (int y = 0; y < s.height; ++y) {
        bool inside = y >= top && y < top + height * scale;
        for (int x = 0; x < s.width; ++x)
            row[x] = inside ? table[picture[static_cast<size_t>((y - top) / scale) * width + x / scale]] : border;
        convert(row.data(), s.pixels.data() + static_cast<size_t>(y) * s.pitch, s.width);
    }
    return s;
}

// What presentation tells the listener for that layout.
void note_layout(DisplayPixelFormat kind, const std::vector<uint8_t>& picture, int width, int height,
                 const uint32_t* table, int scale, int top, int screen_height)
{
    PixelFormatInfo format = pixel_format_info(kind);
    RowConverter convert = choose_row_converter(format.bits, format.red_mask, format.green_mask, format.blue_mask);
    uint8_t colours[256 * 4];
    convert(table, colours, 256);
    IndexedFrame laid;
    laid.pixels = picture.data();
    laid.width = width;
    laid.height = height;
    laid.scale = scale;
    laid.top = top;
    laid.display_width = width * scale;
    laid.display_height = screen_height;
    laid.colours = colours;
    note_indexed_frame(&laid);
}

// The back buffer's pixels as today's capture decodes them.
std::vector<uint8_t> rgb_of(const Screen& s)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(s.width) * s.height * 3);
    for (int y = 0; y < s.height; ++y)
        decode_row_to_rgb(s.pixels.data() + static_cast<size_t>(y) * s.pitch, s.format, s.width,
                          rgb.data() + static_cast<size_t>(y) * s.width * 3);
    return rgb;
}

// A picture of dithered bands and noise that uses indices 0 to used - 1.
std::vector<uint8_t> picture_of(int width, int height, uint32_t seed, int used)
{
    std::vector<uint8_t> p(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < p.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        p[i] = static_cast<uint8_t>(((i % width) * used / width ^ ((seed >> 16) & 3)) % used);
    }
    return p;
}

// distinct: 256 colours, none black; with_black: the same with black at
// index 200; repeated: 64 colours, each four times.
enum class TableKind { distinct, with_black, repeated };

void fill_table(TableKind kind, uint32_t* table)
{
    for (int i = 0; i < 256; ++i) {
        // 6-bit components shifted left by 2, as the show's tables are.
        uint32_t r = static_cast<uint32_t>(i * 7 % 64) << 2, g = static_cast<uint32_t>(i % 64) << 2,
                 b = static_cast<uint32_t>(63 - i / 4) << 2;
        table[i] = r << 16 | g << 8 | b;
        // Every colour four times over, scattered through the table (a fade
        // on its way to one colour holds many alike).
        if (kind == TableKind::repeated)
            table[i] = table[(i * 37) % 64];
    }
    if (kind == TableKind::with_black)
        table[200] = 0;
}

struct Case {
    const char* name;
    int width, height, scale, top, screen_height;
    int used;  // indices the picture uses
    TableKind table;
    uint32_t border;          // the rows outside the picture
    bool change_a_pixel;      // the back buffer changed after the layout
    bool expect_indexed;
};

}  // namespace

TEST(PngFrames, EveryFrameDecodesToTheBackBufferInEveryPixelFormat)
{
    const Case cases[] = {
        {"640x480 picture", 640, 480, 1, 0, 480, 256, TableKind::distinct, 0, false, true},
        {"320x200 picture", 320, 200, 1, 0, 200, 256, TableKind::distinct, 0, false, true},
        {"320x200 doubled, black rows around", 320, 200, 2, 40, 480, 256, TableKind::with_black, 0, false, true},
        {"doubled, rows of a colour the table lacks", 320, 200, 2, 40, 480, 180, TableKind::distinct, 0x123456,
         false, true},
        {"doubled, a colour the table lacks and no index free", 320, 200, 2, 40, 480, 256, TableKind::distinct, 0,
         false, false},
        {"table with each colour four times", 640, 480, 1, 0, 480, 256, TableKind::repeated, 0, false, true},
        {"a pixel changed after the layout", 640, 480, 1, 0, 480, 256, TableKind::distinct, 0, true, false},
    };
    const DisplayPixelFormat formats[] = {DisplayPixelFormat::rgb32,  DisplayPixelFormat::rgb32_swapped,
                                          DisplayPixelFormat::rgb24,  DisplayPixelFormat::rgb24_swapped,
                                          DisplayPixelFormat::rgb565, DisplayPixelFormat::rgb565_swapped};
    std::string folder = support_data::make_scratch_folder();
    uint64_t n = 0;
    std::vector<std::vector<uint8_t>> expected;
    std::vector<bool> indexed;
    std::vector<std::string> names;
    png_queue_start(2, 4);
    png_frames_start();
    for (DisplayPixelFormat format : formats) {
        for (const Case& c : cases) {
            uint32_t table[256];
            fill_table(c.table, table);
            std::vector<uint8_t> picture = picture_of(c.width, c.height, static_cast<uint32_t>(n), c.used);
            note_layout(format, picture, c.width, c.height, table, c.scale, c.top, c.screen_height);
            Screen screen = lay_out(format, picture, c.width, c.height, table, c.scale, c.top, c.screen_height,
                                    c.border);
            if (c.change_a_pixel)
                screen.pixels[static_cast<size_t>(screen.pitch) * 300 + 5 * (screen.format.bits / 8)] ^= 0x08;
            png_frames_update(screen.pixels.data(), screen.pitch, screen.format, screen.width, screen.height);
            std::shared_ptr<const PngFrame> frame = png_frames_shown(screen.width, screen.height);
            EXPECT_EQ(frame->colours > 0, c.expect_indexed) << c.name << ", " << screen.format.bits << " bits";
            char name[64];
            std::snprintf(name, sizeof name, "/frame-%03" PRIu64 ".png", n);
            png_queue_push(n++, folder + name, frame);
            expected.push_back(rgb_of(screen));
            names.push_back(std::string(c.name) + ", format " + std::to_string(static_cast<int>(format)));
        }
    }
    ASSERT_EQ(png_queue_finish(), n);
    png_frames_stop();
    for (uint64_t i = 0; i < n; ++i) {
        SCOPED_TRACE(names[i]);
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%03" PRIu64 ".png", i);
        ReadPng read = read_png(folder + name);
        ASSERT_FALSE(read.rgb.empty());
        EXPECT_TRUE(read.rgb == expected[i]);
    }
}

TEST(PngFrames, ARepeatedColourIsWrittenAsOneIndex)
{
    // A table holding each colour four times: in the file each colour has
    // one index (deflate then sees the runs the eye does), and the pixels
    // are still those of the back buffer.
    uint32_t table[256];
    fill_table(TableKind::repeated, table);
    std::vector<uint8_t> picture = picture_of(320, 200, 5, 256);
    std::string folder = support_data::make_scratch_folder();
    png_queue_start(1, 1);
    png_frames_start();
    note_layout(DisplayPixelFormat::rgb32, picture, 320, 200, table, 1, 0, 200);
    Screen screen = lay_out(DisplayPixelFormat::rgb32, picture, 320, 200, table, 1, 0, 200, 0);
    png_frames_update(screen.pixels.data(), screen.pitch, screen.format, 320, 200);
    png_queue_push(0, folder + "/frame.png", png_frames_shown(320, 200));
    ASSERT_EQ(png_queue_finish(), 1u);
    png_frames_stop();
    ReadPng read = read_png(folder + "/frame.png");
    EXPECT_TRUE(read.indexed);
    EXPECT_TRUE(read.rgb == rgb_of(screen));
    // The indices as written, and the palette: one index for each colour.
    FILE* file = std::fopen((folder + "/frame.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    ASSERT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    std::vector<png_color> colours(palette, palette + count);
    std::vector<uint8_t> indices(320 * 200);
    for (int y = 0; y < 200; ++y)
        png_read_row(png, indices.data() + y * 320, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    std::vector<int> index_of_colour(1 << 24, -1);
    for (uint8_t index : indices) {
        ASSERT_LT(index, count);
        png_color c = colours[index];
        int& seen = index_of_colour[c.red << 16 | c.green << 8 | c.blue];
        if (seen < 0)
            seen = index;
        ASSERT_EQ(seen, index) << "one colour written with two indices";
    }
}

namespace {

// The digest's frame hashes, in the order shown.
std::vector<uint64_t> digest_hashes(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::vector<uint64_t> hashes;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string frame, ms, scene, hash;
        if (fields >> frame >> ms >> scene >> hash)
            hashes.push_back(std::stoull(hash, nullptr, 16));
    }
    return hashes;
}

// A decoded PNG hashed as the digest hashes a 32-bit frame.
uint64_t hash_as_frame(const ReadPng& read)
{
    std::vector<uint32_t> frame(static_cast<size_t>(read.width) * read.height);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(read.rgb[3 * i]) << 16 | static_cast<uint32_t>(read.rgb[3 * i + 1]) << 8 |
                   read.rgb[3 * i + 2];
    std::vector<uint8_t> bytes(frame.size() * 4);
    for (size_t i = 0; i < frame.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<uint8_t>(frame[i] >> (8 * b));
    return hash64(bytes.data(), bytes.size());
}

}  // namespace

TEST(PngFrames, EachCapturedFrameOfTheShowIsAFrameTheDigestSaw)
{
    // Stretches of several scenes at both sizes: 640x480 pictures as they
    // are, 320x200 ones doubled with black rows around them, and 640x480
    // ones averaged down to 320x200 (more than 256 colours: RGB).
    const char* starts[] = {"title+3", "gallery+6", "tunnel+2", "rotating-texture+2", "glyph-tunnel+3", "object+2",
                            "window+3", "closing+6"};
    const char* sizes[] = {"640x480", "320x200"};
    std::string pack = support_pack::pack_folder();
    std::string scratch = support_data::make_scratch_folder();
    int run = 0;
    for (const char* size : sizes) {
        for (const char* start : starts) {
            SCOPED_TRACE(std::string(start) + " at " + size);
            std::string folder = scratch + "/run" + std::to_string(run);
            std::string digest = folder + ".txt";
            ++run;
            int status = 0;
            std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --data " + pack +
                                                       " --start " + start + " --seconds 0.3 --size " + size +
                                                       " --capture " + folder + " --digest " + digest,
                                                   &status);
            ASSERT_EQ(status, 0) << output;
            std::vector<uint64_t> shown = digest_hashes(digest);
            ASSERT_FALSE(shown.empty());
            // Each frame is one the show put on screen, in the order shown.
            size_t at = 0;
            int frames = 0;
            char name[32];
            for (;; ++frames) {
                std::snprintf(name, sizeof name, "/frame-%06d.png", frames);
                if (!std::filesystem::exists(folder + name))
                    break;
                ReadPng read = read_png(folder + name);
                ASSERT_FALSE(read.rgb.empty()) << name;
                uint64_t hash = hash_as_frame(read);
                while (at < shown.size() && shown[at] != hash)
                    ++at;
                ASSERT_LT(at, shown.size()) << name << " is no frame the show showed (or not in order)";
            }
            EXPECT_EQ(frames, 18);
        }
    }
}
