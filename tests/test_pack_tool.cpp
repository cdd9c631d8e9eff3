// brovanel-pack as a pack maker runs it: pictures of every kind through
// entries of every palette rule, what the scenes then show (the luminance
// of the show's own frames where the picture is shown), the round trip of
// the default pack through its exported pictures, and the files it writes.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/gif.h"
#include "data/pcx.h"
#include "support_data.h"
#include "support_cue_modules.h"
#include "support_pack.h"
#include "support_pack_pictures.h"
#include "writers/gif_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace support_pack_pictures;
using support_data::make_scratch_folder;
using support_data::shell_word;
using support_data::write_file;

std::string pack_tool()
{
    return std::string(BROVANEL_BUILD_DIR) + "/brovanel-pack";
}

std::string dat_tool()
{
    return std::string(BROVANEL_BUILD_DIR) + "/tools/dat/brovanel-dat";
}

struct ToolRun {
    int status = -1;
    std::string output;
};

ToolRun run_pack(const std::string& arguments)
{
    ToolRun r;
    r.output = support_pack::run(pack_tool() + " " + arguments, &r.status);
    return r;
}

std::string default_pack()
{
    return support_pack::pack_folder();
}

// One entry of a pack, decoded by the show's decoders.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> palette;
};

Decoded decode(const std::string& pack, const std::string& name)
{
    Decoded d;
    std::string archive = pack + "/BROVANEL.DAT";
    if (name.size() > 4 && (name.substr(name.size() - 4) == ".pcx" || name.substr(name.size() - 4) == ".PCX")) {
        PcxPicture* p = load_pcx_from(archive.c_str(), name.c_str(), decoder_limit());
        if (p) {
            d.width = p->width;
            d.height = p->height;
            d.pixels.assign(p->pixels, p->pixels + p->pixel_count);
            d.palette.assign(p->palette, p->palette + 768);
        }
        delete_pcx_picture(p);
        return d;
    }
    Picture* p = load_gif_from(archive.c_str(), name.c_str(), decoder_limit());
    if (p) {
        d.width = p->width;
        d.height = p->height;
        d.pixels.assign(p->pixels, p->pixels + p->pixel_count);
        d.palette.assign(p->palette, p->palette + 768);
    }
    delete_picture(p);
    return d;
}

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Frame read_frame(const std::string& path)
{
    Frame f;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return f;
    image.format = PNG_FORMAT_RGB;
    f.width = static_cast<int>(image.width);
    f.height = static_cast<int>(image.height);
    f.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, f.rgb.data(), 0, nullptr))
        f = Frame();
    return f;
}

// The show's frame at a moment (--start POINT) of the pack, headless.
Frame frame_at(const std::string& pack, const std::string& start, const std::string& size)
{
    std::string folder = make_scratch_folder();
    int status = -1;
    std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --headless --quiet --no-config --data " +
                                               shell_word(pack) + " --size " + size + " --start " + start +
                                               " --seconds 0.05 --digest " + folder + "/d.txt --digest-png 0-0",
                                           &status);
    EXPECT_EQ(status, 0) << output;
    return read_frame(folder + "/d.txt.frame-000000.png");
}

// A pack of the default one with these entries replaced by GIFs made here
// (the probes that tell which texel each pixel of a frame shows).
std::string pack_with_gifs(const std::map<std::string, std::vector<uint8_t>>& gifs)
{
    std::string folder = make_scratch_folder();
    std::string files;
    for (const auto& [name, bytes] : gifs) {
        write_file(folder + "/" + name, bytes);
        files += " " + shell_word(folder + "/" + name);
    }
    ToolRun r = run_pack(shell_word(folder + "/pack") + files + " --from " + shell_word(default_pack()));
    EXPECT_EQ(r.status, 0) << r.output;
    return folder + "/pack";
}

// A palette in which index i shows as red (i >> 2) x 4 and green
// ((i & 3) << 4) x 4: the index can be read back from the frame.
std::vector<uint8_t> probe_palette()
{
    std::vector<uint8_t> rgb(768, 0);
    for (int i = 0; i < 256; ++i) {
        rgb[3 * i] = static_cast<uint8_t>((i >> 2) << 2);
        rgb[3 * i + 1] = static_cast<uint8_t>(((i & 3) << 4) << 2);
    }
    return rgb;
}

int probe_index(const uint8_t* rgb)
{
    return (rgb[0] >> 2) << 2 | (rgb[1] >> 6);
}

std::vector<uint8_t> gif_of(int width, int height, const std::vector<uint8_t>& pixels,
                            const std::vector<uint8_t>& palette)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(encode_gif(width, height, pixels.data(), palette.data(), 256, &out, &error)) << error;
    return out;
}

std::vector<uint8_t> probe_gif(int width, int height, int (*value)(int x, int y))
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(value(x, y));
    return gif_of(width, height, pixels, probe_palette());
}

// --- the table of pictures --------------------------------------------------

Rgba invert(Rgba p)
{
    for (size_t i = 0; i < p.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            p.pixels[i + static_cast<size_t>(c)] = static_cast<uint8_t>(255 - p.pixels[i + static_cast<size_t>(c)]);
    return p;
}

struct PictureCase {
    const char* what;
    const char* file;  // its name decides the entry it replaces
    std::function<void(const std::string& path)> make;
    int status;
    const char* message;  // in what the tool prints
    int width;            // of the entry in the new pack (0: not checked)
    int height;
};

TEST(PackTool, PicturesOfEveryKindThroughEntriesOfEveryRule)
{
    std::string folder = make_scratch_folder();
    auto png = [](Rgba p, bool alpha) { return [p, alpha](const std::string& path) { ASSERT_TRUE(write_png(path, p, alpha)); }; };
    auto bytes = [](std::vector<uint8_t> b) { return [b](const std::string& path) { write_file(path, b); }; };
    std::vector<uint8_t> jpeg = jpeg_bytes(photo_like(1920, 1080), 90);
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2));
    std::vector<uint8_t> small_gif = gif_of(100, 100, std::vector<uint8_t>(10000, 3), probe_palette());
    const PictureCase cases[] = {
        {"a photo of the size, as a gallery photo (ramp)", "fot1.png", png(photo_like(320, 200), false), 0,
         "light from its lightness", 320, 200},
        {"a wide JPEG photo, scaled and cropped", "FOT2.JPG", bytes(jpeg), 0,
         "scaled 1920x1080 to 356x200, cropped 18 columns each side", 320, 200},
        {"the wrong size, filled and cropped, as the tunnel's texture (through)", "TUNNEL02.png",
         png(photo_like(400, 300), false), 0, "scaled 400x300 to 341x256, cropped 42 columns each side", 256, 256},
        {"line art as a glyph (shape)", "7GLYPH.png", png(line_art(300, 300), false), 0, "a shape of", 150, 150},
        {"a flat colour as heights (values)", "rotex1.png", png(flat(256, 256, 90, 120, 200), false), 0,
         "heights 0-255", 256, 256},
        {"alpha as the window picture (through, glass 255)", "Finestr.png", png(framed_with_alpha(640, 400), true), 0,
         "transparent pixels as 255", 320, 200},
        {"alpha as the logo (own, 0 and the rim reserved)", "logo1.png", png(disc_with_alpha(300, 300), true), 0,
         "its outline", 300, 300},
        {"a photo as the glyph tunnel's texture (own, glyph colours reserved)", "TUNROTX1.png",
         png(photo_like(256, 256), false), 0, "in entries 17-241", 256, 256},
        {"a photo as the closing picture (own, PCX)", "kolmvara.png", png(photo_like(256, 256), false), 0,
         "colours by libimagequant", 256, 256},
        {"a photo as a palette (palette_only)", "Vorn.png", png(photo_like(800, 600), false), 0,
         "scaled 800x600 down to 640x480", 640, 480},
        {"light text on black as the end text (through, its black clear)", "scroll.png",
         png(invert(line_art(512, 1024)), false), 0, "its black is transparent", 256, 512},
        {"the window's view alone: the window follows its new palette", "pas2.png", png(photo_like(640, 200), false),
         0, "re-mapped to the nearest of pas2.gif's new palette", 640, 200},
        {"a JPEG of more pixels than are decoded, decoded at half its size", "dravil.jpg",
         bytes(flat_jpeg_bytes(7000, 6000, 200, 180, 90)), 0,
         "JPEG 7000x6000 decoded at 1/2 of its size (3500x3000)", 320, 200},
        {"a huge PNG is refused before it is decoded", "fot3.png", bytes(png_header_only(50000, 50000)), 1,
         "the picture is 50000x50000 (2500000000 pixels), more than the 40000000 pixels", 0, 0},
        {"a truncated JPEG", "fot4.jpg", bytes(cut), 1, "fot4.jpg: the JPEG is cut short", 0, 0},
        {"a GIF as it is, of a size the gallery cannot use", "fot5.gif", bytes(small_gif), 1,
         "\"fot5.gif\": the picture is 100x100; the gallery needs exactly 320x200", 0, 0},
        {"a name that is no entry", "holiday.png", png(flat(10, 10, 0, 0, 0), false), 1,
         "holiday.png: names no entry of the pack", 0, 0},
        {"a name near an entry's", "fot7.png", png(flat(10, 10, 0, 0, 0), false), 1, "did you mean fot1.gif?", 0, 0},
        {"a module given as a FILE", "song.s3m", bytes({1, 2, 3}), 1, "the module is given with --music", 0, 0},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder + "/" + c.file;
        c.make(path);
        std::string out = folder + "/out-" + c.file;
        ToolRun r = run_pack(shell_word(out) + " " + shell_word(path) + " --from " + shell_word(default_pack()));
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(out + "/BROVANEL.DAT")) << "a refused file leaves no pack";
            continue;
        }
        EXPECT_NE(r.output.find("error: "), std::string::npos) << r.output;
        std::string stem = fs::path(c.file).stem().string();
        // The entry of the new pack, found by the show's own look-up.
        std::string entry = stem == "Vorn" ? "Vorn.GIF" : stem == "kolmvara" || stem == "scroll" ? stem + ".pcx" : stem + ".gif";
        Decoded d = decode(out, entry);
        EXPECT_EQ(d.width, c.width) << entry;
        EXPECT_EQ(d.height, c.height) << entry;
        if (entry == "scroll.pcx") {
            // Black (most of the picture) is 0, the lines are text.
            size_t clear = 0;
            for (uint8_t v : d.pixels)
                clear += v == 0;
            EXPECT_GT(clear, d.pixels.size() / 2);
            EXPECT_LT(clear, d.pixels.size());
        }
        int check = -1;
        std::string said = support_pack::run(dat_tool() + " check " + out + "/BROVANEL.DAT", &check);
        EXPECT_EQ(check, 0) << said;
    }
}

// What the reserved entries keep: the glyph tunnel's glyph colours, the
// window's glass, the logo's surroundings.
TEST(PackTool, ReservedEntriesAndValuesAreLeftToTheScene)
{
    std::string folder = make_scratch_folder();
    ASSERT_TRUE(write_png(folder + "/TUNROTX1.png", photo_like(256, 256), false));
    ASSERT_TRUE(write_png(folder + "/Finestr.png", framed_with_alpha(320, 200), true));
    ASSERT_TRUE(write_png(folder + "/logo1.png", disc_with_alpha(200, 200), true));
    ToolRun r = run_pack(shell_word(folder + "/out") + " " + folder + "/TUNROTX1.png " + folder + "/Finestr.png " +
                     folder + "/logo1.png --from " + shell_word(default_pack()));
    ASSERT_EQ(r.status, 0) << r.output;
    Decoded before = decode(default_pack(), "TUNROTX1.GIF");
    Decoded after = decode(folder + "/out", "TUNROTX1.GIF");
    for (int i : {0, 1, 8, 16, 242, 250, 255})
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(after.palette[3 * i + c], before.palette[3 * i + c]) << "glyph colour " << i;
        }
    for (uint8_t v : after.pixels)
        ASSERT_TRUE(v >= 17 && v <= 241) << int(v);
    Decoded window = decode(folder + "/out", "Finestr.gif");
    Rgba given = framed_with_alpha(320, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(window.pixels[static_cast<size_t>(y) * 320 + x] == 255, given.at(x, y)[3] == 0) << x << "," << y;
    Decoded logo = decode(folder + "/out", "logo1.GIF");
    Rgba disc = disc_with_alpha(200, 200);
    EXPECT_EQ(logo.pixels[0], 0);                     // a corner, outside the disc
    EXPECT_EQ(logo.pixels[100 * 200 + 100] > 1, true);  // the middle, a colour of its own
    EXPECT_EQ(disc.at(0, 0)[3], 0);
    // The new logo comes with thresholds of its own size, each above the
    // logo's value, so that every pixel of it shows.
    Decoded thresholds = decode(folder + "/out", "logof.GIF");
    ASSERT_EQ(thresholds.width, logo.width);
    ASSERT_EQ(thresholds.height, logo.height);
    for (size_t i = 0; i < logo.pixels.size(); ++i) {
        if (logo.pixels[i] != 0) {
            ASSERT_GT(thresholds.pixels[i], logo.pixels[i]) << i;
        }
    }
}

// --- in the show -------------------------------------------------------------

// The luminance of the frame where the scene shows the picture against the
// picture's own, through the map `place` gives (frame pixel to picture
// pixel, or false where the picture is not shown).
template <typename Place>
double frame_correlation(const Frame& frame, const Rgba& picture, Place place)
{
    std::vector<double> shown, given;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            int px = 0, py = 0;
            if (!place(x, y, &px, &py))
                continue;
            shown.push_back(luma(frame.at(x, y)));
            given.push_back(luma(picture.at(px, py)));
        }
    EXPECT_GT(shown.size(), 1000u);
    return correlation(shown, given);
}

TEST(PackTool, AGalleryPhotoIsRecognisableInTheShow)
{
    std::string folder = make_scratch_folder();
    Rgba photo = photo_like(320, 200);
    ASSERT_TRUE(write_png(folder + "/fot1.png", photo, false));
    ToolRun r = run_pack(shell_word(folder + "/out") + " " + folder + "/fot1.png --from " + shell_word(default_pack()));
    ASSERT_EQ(r.status, 0) << r.output;
    // The first photo rises at (0, 0) as the gallery starts.
    Frame frame = frame_at(folder + "/out", "gallery+2.5", "640x480");
    ASSERT_EQ(frame.width, 640);
    auto slot_0 = [](int x, int y, int* px, int* py) {
        *px = x;
        *py = y;
        return x < 320 && y >= 1 && y < 198;  // rows the rising photo reaches
    };
    double c = frame_correlation(frame, photo, slot_0);
    std::printf("gallery photo: luminance correlation %.3f\n", c);
    EXPECT_GE(c, 0.8);
    // The measure tells pictures apart: the default pack's photo there does
    // not follow this one.
    double other = frame_correlation(frame_at(default_pack(), "gallery+2.5", "640x480"), photo, slot_0);
    std::printf("the default pack's photo against it: %.3f\n", other);
    EXPECT_LT(other, 0.5);
}

TEST(PackTool, ATunnelTextureIsRecognisableInTheShow)
{
    std::string folder = make_scratch_folder();
    Rgba texture = photo_like(256, 256);
    ASSERT_TRUE(write_png(folder + "/TUNNEL02.png", texture, false));
    ToolRun r = run_pack(shell_word(folder + "/out") + " " + folder + "/TUNNEL02.png --from " + shell_word(default_pack()));
    ASSERT_EQ(r.status, 0) << r.output;
    // Which texel each pixel shows at that moment: two probe packs whose
    // texture holds its column, then its row, in a palette that can be read back.
    std::vector<uint8_t> palette_gif = probe_gif(16, 16, [](int, int) { return 0; });
    std::string by_column = pack_with_gifs({{"TUNNEL01.GIF", palette_gif}, {"TUNNEL02.GIF", probe_gif(256, 256, [](int x, int) { return x; })}});
    std::string by_row = pack_with_gifs({{"TUNNEL01.GIF", palette_gif}, {"TUNNEL02.GIF", probe_gif(256, 256, [](int, int y) { return y; })}});
    const char* moment = "tunnel+3";
    Frame columns = frame_at(by_column, moment, "320x200");
    Frame rows = frame_at(by_row, moment, "320x200");
    Frame frame = frame_at(folder + "/out", moment, "320x200");
    ASSERT_EQ(frame.width, 320);
    double c = frame_correlation(frame, texture, [&](int x, int y, int* px, int* py) {
        *px = probe_index(columns.at(x, y));
        *py = probe_index(rows.at(x, y));
        return std::abs(x - 160) > 2 || std::abs(y - 100) > 2;  // the centre is never drawn
    });
    std::printf("tunnel texture: luminance correlation %.3f\n", c);
    EXPECT_GE(c, 0.8);
}

TEST(PackTool, TheWindowsViewAndTheWindowAreRecognisableInTheShow)
{
    std::string folder = make_scratch_folder();
    Rgba view = photo_like(640, 200);
    Rgba window = framed_with_alpha(320, 200);
    ASSERT_TRUE(write_png(folder + "/pas2.png", view, false));
    ASSERT_TRUE(write_png(folder + "/Finestr.png", window, true));
    ToolRun r = run_pack(shell_word(folder + "/out") + " " + folder + "/pas2.png " + folder + "/Finestr.png --from " +
                     shell_word(default_pack()));
    ASSERT_EQ(r.status, 0) << r.output;
    // Probes: all glass, and a view that holds its column (low and high
    // byte) and its row.
    std::vector<uint8_t> glass = gif_of(320, 200, std::vector<uint8_t>(64000, 255), probe_palette());
    auto probe = [&](int (*value)(int, int)) {
        return pack_with_gifs({{"Finestr.gif", glass}, {"pas2.gif", probe_gif(640, 200, value)}});
    };
    const char* moment = "window+3";
    Frame low = frame_at(probe([](int x, int) { return x & 255; }), moment, "320x200");
    Frame high = frame_at(probe([](int x, int) { return x >> 8; }), moment, "320x200");
    Frame rows = frame_at(probe([](int, int y) { return y; }), moment, "320x200");
    Frame frame = frame_at(folder + "/out", moment, "320x200");
    ASSERT_EQ(frame.width, 320);
    double c_view = frame_correlation(frame, view, [&](int x, int y, int* px, int* py) {
        *px = probe_index(high.at(x, y)) * 256 + probe_index(low.at(x, y));
        *py = probe_index(rows.at(x, y));
        return window.at(x, y)[3] == 0 && *px < 640 && *py < 200;
    });
    double c_window = frame_correlation(frame, window, [&](int x, int y, int* px, int* py) {
        *px = x;
        *py = y;
        return window.at(x, y)[3] == 255;
    });
    std::printf("window's view: luminance correlation %.3f; the window: %.3f\n", c_view, c_window);
    EXPECT_GE(c_view, 0.8);
    EXPECT_GE(c_window, 0.8);
}

// --- the round trip ------------------------------------------------------------

std::string show_digest(const std::string& pack, const std::string& size)
{
    std::string folder = make_scratch_folder();
    int status = -1;
    std::string output = support_pack::run(std::string(BROVANEL_BINARY) + " --headless --quiet --no-config --seconds 420 --size " +
                                               size + " --data " + shell_word(pack) + " --digest " + folder + "/d.txt",
                                           &status);
    EXPECT_EQ(status, 0) << output;
    std::ifstream in(folder + "/d.txt");
    std::string line, show;
    while (std::getline(in, line)) {
        if (line.rfind("show ", 0) == 0)
            show = line;
    }
    return show;
}

// Every picture of the default pack exported as PNG (brovanel-dat export)
// and put back, with its object file: every entry decodes to the same
// indices and palette, and the whole show, every frame at both sizes, has
// the same digest as with the default pack.
TEST(PackTool, EveryEntryExportedAndPutBackGivesTheSameShow)
{
    std::string folder = make_scratch_folder();
    std::string pack = default_pack();
    int status = -1;
    std::string listing = support_pack::run(dat_tool() + " list " + pack + "/BROVANEL.DAT", &status);
    ASSERT_EQ(status, 0) << listing;
    std::istringstream lines(listing);
    std::string line, files;
    std::vector<std::string> pictures;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string index, name, offset, length, kind;
        if (!(words >> index >> name >> offset >> length >> kind))
            continue;
        if (kind == "GIF" || kind == "PCX") {
            std::string png = folder + "/" + fs::path(name).stem().string() + ".png";
            std::string out = support_pack::run(dat_tool() + " export " + pack + "/BROVANEL.DAT " + name + " " + png, &status);
            ASSERT_EQ(status, 0) << out;
            files += " " + png;
            pictures.push_back(name);
        } else if (kind == "Y3D") {
            std::string out = support_pack::run(dat_tool() + " extract " + pack + "/BROVANEL.DAT " + name + " -C " + folder, &status);
            ASSERT_EQ(status, 0) << out;
            files += " " + folder + "/" + name;
        }
    }
    ASSERT_GT(pictures.size(), 70u);
    ToolRun r = run_pack(shell_word(folder + "/out") + files + " --from " + shell_word(pack));
    ASSERT_EQ(r.status, 0) << r.output;
    size_t kept = 0;
    for (size_t at = 0; (at = r.output.find("kept its indices", at)) != std::string::npos; ++at)
        ++kept;
    EXPECT_EQ(kept, pictures.size()) << r.output;
    for (const std::string& name : pictures) {
        Decoded a = decode(pack, name), b = decode(folder + "/out", name);
        EXPECT_EQ(a.width, b.width) << name;
        EXPECT_EQ(a.height, b.height) << name;
        EXPECT_TRUE(a.pixels == b.pixels) << name;
        EXPECT_TRUE(a.palette == b.palette) << name;
    }
    for (const char* size : {"320x200", "640x480"}) {
        std::string golden = show_digest(pack, size);
        ASSERT_FALSE(golden.empty());
        EXPECT_EQ(show_digest(folder + "/out", size), golden) << size;
    }
}

// --- the files it writes ---------------------------------------------------------

TEST(PackTool, WritesNothingThroughASymbolicLinkAndLeavesAnOldPackWholeOnAFault)
{
    std::string folder = make_scratch_folder();
    ASSERT_TRUE(write_png(folder + "/fot1.png", photo_like(320, 200), false));
    std::string from = " --from " + shell_word(default_pack());
    // OUT made with its parents.
    ToolRun made = run_pack(shell_word(folder + "/a/b/out") + " " + folder + "/fot1.png" + from);
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_TRUE(fs::is_regular_file(folder + "/a/b/out/BROVANEL.DAT"));
    EXPECT_TRUE(fs::is_regular_file(folder + "/a/b/out/BROVANEL.S3M"));
    // A symbolic link in OUT's place, or in the archive's.
    fs::create_directory(folder + "/real");
    fs::create_directory_symlink(folder + "/real", folder + "/linked");
    ToolRun linked = run_pack(shell_word(folder + "/linked") + " " + folder + "/fot1.png" + from);
    EXPECT_EQ(linked.status, 1) << linked.output;
    EXPECT_NE(linked.output.find("is a symbolic link"), std::string::npos) << linked.output;
    EXPECT_TRUE(fs::is_empty(folder + "/real"));
    fs::create_directory(folder + "/out2");
    support_data::write_file(folder + "/victim", {1, 2, 3});
    fs::create_symlink(folder + "/victim", folder + "/out2/BROVANEL.DAT");
    ToolRun through = run_pack(shell_word(folder + "/out2") + " " + folder + "/fot1.png" + from);
    EXPECT_EQ(through.status, 1) << through.output;
    EXPECT_EQ(support_data::read_file(folder + "/victim"), (std::vector<uint8_t>{1, 2, 3}));
    // A fault leaves the pack that was there as it was, and no temporaries.
    std::vector<uint8_t> before = support_data::read_file(folder + "/a/b/out/BROVANEL.DAT");
    support_data::write_file(folder + "/fot2.jpg", {0xff, 0xd8, 0xff, 0xe0, 0, 16});
    ToolRun bad = run_pack(shell_word(folder + "/a/b/out") + " " + folder + "/fot2.jpg" + from);
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_EQ(support_data::read_file(folder + "/a/b/out/BROVANEL.DAT"), before);
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder + "/a/b/out"))
        files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
}

TEST(PackTool, AModuleIsCheckedBeforeItGoesIn)
{
    std::string folder = make_scratch_folder();
    support_data::write_file(folder + "/song.s3m", std::vector<uint8_t>(200, 7));
    ToolRun bad = run_pack(shell_word(folder + "/out") + " --music " + folder + "/song.s3m --from " + shell_word(default_pack()));
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_NE(bad.output.find(folder + "/song.s3m: "), std::string::npos) << bad.output;
    // A module that plays but lacks a cue a scene waits for: refused with
    // the scene and the cue named, and no pack is written.
    support_data::write_file(folder + "/no12.s3m", support_cue_modules::module_of(support_cue_modules::edited_sheet(
                                                       {{{"tunnel", 12}}, {}, {}})));
    ToolRun lacking = run_pack(shell_word(folder + "/lacking") + " --music " + folder + "/no12.s3m --from " +
                               shell_word(default_pack()));
    EXPECT_EQ(lacking.status, 1) << lacking.output;
    EXPECT_NE(lacking.output.find(folder + "/no12.s3m: the tunnel waits for cue 12 after cue 11"), std::string::npos)
        << lacking.output;
    EXPECT_FALSE(fs::exists(folder + "/lacking/BROVANEL.S3M"));
    EXPECT_FALSE(fs::exists(folder + "/lacking/BROVANEL.DAT"));
    ToolRun good = run_pack(shell_word(folder + "/out") + " --music " + default_pack() + "/BROVANEL.S3M --from " +
                        shell_word(default_pack()));
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_EQ(support_data::read_file(folder + "/out/BROVANEL.S3M"),
              support_data::read_file(default_pack() + "/BROVANEL.S3M"));
    // Without --from, from a folder that holds no pack: the pack the show
    // would play, the build's beside the program.
    if (support_pack::built_pack().empty())
        return;
    int status = -1;
    std::string output = support_pack::run("cd " + shell_word(folder) + " && " + pack_tool() + " out2 --music " +
                                               default_pack() + "/BROVANEL.S3M",
                                           &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("from " + fs::canonical(support_pack::built_pack()).string() + "/BROVANEL.DAT"),
              std::string::npos)
        << output;
}

TEST(PackTool, PreviewsShowEachSceneOfAReplacedEntryAtAMomentItIsOnScreen)
{
    std::string folder = make_scratch_folder();
    Rgba photo = photo_like(320, 200);
    ASSERT_TRUE(write_png(folder + "/fot3.png", photo, false));
    ASSERT_TRUE(write_png(folder + "/ovalt.png", photo_like(320, 200), false));
    ASSERT_TRUE(write_png(folder + "/TUNNEL02.png", photo_like(256, 256), false));
    ToolRun r = run_pack(shell_word(folder + "/out") + " " + folder + "/fot3.png " + folder + "/ovalt.png " + folder +
                     "/TUNNEL02.png --preview " + folder + "/preview --from " + shell_word(default_pack()));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("after the cue 5 that brings fot3.gif"), std::string::npos) << r.output;
    Frame tunnel = read_frame(folder + "/preview/tunnel.png");
    EXPECT_EQ(tunnel.width, 320);
    EXPECT_EQ(tunnel.height, 200);
    // fot3.gif is slot 4, at column 400, row 57 of the 640x480 frame (and
    // on into the next row): where it shows, the frame follows it.
    Frame gallery = read_frame(folder + "/preview/gallery-fot3.png");
    ASSERT_EQ(gallery.width, 640);
    double c = frame_correlation(gallery, photo, [](int x, int y, int* px, int* py) {
        *px = x - 400;
        *py = y - 57;
        return *px >= 0 && *px < 240 && *py >= 1 && *py < 198;
    });
    EXPECT_GE(c, 0.8);
    EXPECT_TRUE(fs::exists(folder + "/preview/gallery-ovalt.png"));
}

TEST(PackTool, HelpAndManPageAgree)
{
    int status = -1;
    std::string help = support_pack::run(pack_tool() + " --help", &status);
    EXPECT_EQ(status, 0);
    std::ifstream in(std::string(BROVANEL_SOURCE_DIR) + "/doc/brovanel-pack.1");
    std::stringstream page;
    page << in.rdbuf();
    for (const char* option : {"--from", "--music", "--preview", "--no-dither"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
        std::string roff;  // every minus sign written as roff's \-
        for (const char* c = option; *c; ++c)
            roff += *c == '-' ? std::string("\\-") : std::string(1, *c);
        EXPECT_NE(page.str().find(roff), std::string::npos) << option;
    }
    ToolRun usage = run_pack("");
    EXPECT_EQ(usage.status, 2);
    ToolRun unknown = run_pack("out --frm x");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("unknown option --frm"), std::string::npos) << unknown.output;
}

}  // namespace
