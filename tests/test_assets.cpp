// The default asset pack: built by brovanel-assets, the same bytes on
// every run, every picture the show asks for with the size and the
// properties its scene relies on, and music whose cues are the cue sheet's.
// How the pack looks and sounds (brightness, contrast, detail, dynamics) is
// no test's: brovanel-assets --report prints it (doc/asset-report.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/data_folder.h"
#include "core/failure.h"
#include "core/state.h"
#include "data/gif.h"
#include "data/pcx.h"
#include "platform/module_player.h"
#include "music/s3m_scan.h"
#include "scenes/rotating_texture.h"
#include "scenes/window_scene.h"
#include "show/sequence.h"
#include "support_data.h"
#include "support_pack.h"
#include "support_whole_show.h"

namespace {

using support_pack::run;

// The pack the build made (or, when the build was told not to make one, a
// pack made by the tool into a scratch folder).
class AssetPack : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = support_pack::built_pack();
        status_ = 0;
        if (folder_.empty()) {
            folder_ = support_data::make_scratch_folder();
            int status = 0;
            output_ = run(support_pack::assets_tool() + " " + folder_, &status);
            status_ = status;
        }
    }
    void SetUp() override
    {
        ASSERT_EQ(status_, 0) << output_;
        set_data_folder(folder_);
    }
    void TearDown() override { set_data_folder(""); }

    static std::string folder_, output_;
    static int status_;
};
std::string AssetPack::folder_, AssetPack::output_;
int AssetPack::status_ = -1;

// The build's run (or a first run here) and a second run of the tool.
TEST_F(AssetPack, TwoRunsGiveTheSameBytes)
{
    std::string again = support_data::make_scratch_folder();
    int status = 0;
    std::string output = run(support_pack::assets_tool() + " " + again, &status);
    ASSERT_EQ(status, 0) << output;
    for (const char* name : {"BROVANEL.DAT", "BROVANEL.S3M"}) {
        std::vector<uint8_t> first = support_data::read_file(folder_ + "/" + name);
        std::vector<uint8_t> second = support_data::read_file(again + "/" + name);
        EXPECT_GT(first.size(), 100000u) << name;
        EXPECT_TRUE(first == second) << name << " differs between two runs";
    }
}

// brovanel-assets --report: a line for every reading of every picture,
// scene and section of the music it measures, each with a value (and a
// bound to compare it with), and a count at the end that matches them.
// Whether the readings fall within their bounds is the report's to say.
TEST_F(AssetPack, ReportReadsThePicturesTheScenesAndTheMusic)
{
    int status = 0;
    std::string output = run(support_pack::assets_tool() + " --report " + folder_, &status);
    ASSERT_EQ(status, 0) << output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(output, m, std::regex(R"((\d+) readings, (\d+) outside their bounds)"))) << output;
    const int count = std::stoi(m[1].str()), count_outside = std::stoi(m[2].str());
    std::regex reading(R"((\S.*\S)\s{2,}(\S.*\S)\s+(-?\d+\.\d{3})(\s+(>=|> )\s+(-?\d+\.\d{3})\s+(ok|OUTSIDE))?)");
    std::map<std::string, int> subjects;
    std::istringstream lines(output);
    std::string line;
    int readings = 0, outside = 0;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, m, reading))
            continue;
        ++readings;
        ++subjects[m[1].str()];
        outside += m[7].str() == "OUTSIDE";
    }
    EXPECT_EQ(readings, count) << output;
    EXPECT_EQ(outside, count_outside) << output;
    const char* expected[] = {"fot1.gif",  "ovalt.gif", "fot2.gif",   "qek.gif",     "fot3.gif",    "yrno.gif",
                              "fot4.gif",  "pemsa.gif", "fot5.gif",   "dravil.gif",  "fenwur.gif",  "TUNROTX1.GIF",
                              "logo reveal", "window rain, step 300", "window rain, step 600", "window rain, step 1200",
                              "rotating texture, first texture", "rotating texture, second texture",
                              "rotating texture, light drifting away", "music gallery, bars 8-27",
                              "music tunnel, bars 32-51", "music object, bars 72-80", "music window, bars 81-91",
                              "music end text, bars 92-127", "music build-up, bars 28-31", "music rise, bars 64-71"};
    for (const char* subject : expected)
        EXPECT_GE(subjects[subject], 1) << subject << "\n" << output;
    EXPECT_EQ(subjects.size(), std::size(expected)) << output;
}

// --report names the file it cannot read, and takes no pack to write.
TEST(AssetTool, ReportRefusesAFolderWithoutAPackAndAnOutputFolder)
{
    std::string folder = support_data::make_scratch_folder();
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--report " + folder, 1, folder + "/BROVANEL.DAT: no such file"},
        {"--report " + folder + " " + folder + "/out", 2, "--report reads a pack and writes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = 0;
        std::string output = run(support_pack::assets_tool() + " " + c.arguments, &status);
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

TEST(AssetTool, ReportsABadCueSheetAndWritesNoModule)
{
    std::string folder = support_data::make_scratch_folder();
    support_data::write_file(folder + "/cues.txt", {'t', 'i', 't', 'l', 'e', ' ', '1', ' ', '0', ':', '0', '5', '.', '7', '7', '\n'});
    int status = 0;
    std::string output = run(support_pack::assets_tool() + " --cues " + folder + "/cues.txt " + folder + "/out", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("cues.txt:1: the time 0:05.77 is not on a row"), std::string::npos) << output;
    EXPECT_TRUE(support_data::read_file(folder + "/out/BROVANEL.S3M").empty());
}

// Luminance of a 6-bit palette entry, 0..63.
double luminance(const uint8_t* palette, int i)
{
    return 0.30 * palette[3 * i] + 0.59 * palette[3 * i + 1] + 0.11 * palette[3 * i + 2];
}

struct GifCase {
    std::string name;
    int width, height;
    std::function<void(const Picture&)> check;  // the scene's needs beyond the size
};

void expect_fits(const Picture& p, int x, int y, const std::string& what)
{
    EXPECT_LE(x + p.width, 640) << what;
    EXPECT_LE(y + p.height, 480) << what;
}

int count_value(const Picture& p, uint8_t v)
{
    return static_cast<int>(std::count(p.pixels, p.pixels + p.pixel_count, v));
}

void check_photo(const Picture& p)
{
    // Light added to the background: low values, and some of them lit.
    uint8_t top = *std::max_element(p.pixels, p.pixels + p.pixel_count);
    EXPECT_LE(top, 160);
    EXPECT_GE(top, 60);
    EXPECT_LT(count_value(p, 0), p.pixel_count);
}

// Seamless: stepping across the tile's edge changes no more than stepping
// inside it.
void check_seamless(const Picture& p, int tolerance_over_inside)
{
    auto at = [&](int x, int y) { return static_cast<int>(p.pixels[(y & 255) * 256 + (x & 255)]); };
    int inside = 0, across = 0;
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 255; ++j) {
            inside = std::max({inside, std::abs(at(j + 1, i) - at(j, i)), std::abs(at(i, j + 1) - at(i, j))});
        }
        across = std::max({across, std::abs(at(0, i) - at(255, i)), std::abs(at(i, 0) - at(i, 255))});
    }
    EXPECT_LE(across, inside + tolerance_over_inside);
}

std::vector<GifCase> gif_cases()
{
    std::vector<GifCase> cases = {
        {"logo1.GIF", 0, 0,
         [](const Picture& p) {
             expect_fits(p, 160, 50, "the logo at column 160, row 50");
             EXPECT_LE(*std::max_element(p.pixels, p.pixels + p.pixel_count), 63) << "low indices";
             EXPECT_GT(count_value(p, 1), 500) << "index 1: the glowing rim";
         }},
        {"present.GIF", 640, 480, nullptr},
        {"presents.GIF", 0, 0,
         [](const Picture& p) {
             expect_fits(p, 220, 200, "the caption at column 220, row 200");
             EXPECT_EQ(p.palette[0] + p.palette[1] + p.palette[2], 0) << "entry 0 black";
             EXPECT_GT(p.pixel_count - count_value(p, 0), 500);
         }},
        {"battle2.gif", 2855, 480,
         [](const Picture& p) {
             // Adding to an index must brighten it: the palette is one ramp.
             for (int i = 1; i < 256; ++i)
                 EXPECT_GE(luminance(p.palette, i) + 0.5, luminance(p.palette, i - 1)) << "entry " << i;
             EXPECT_LT(luminance(p.palette, 0), 2.0);
             EXPECT_GT(luminance(p.palette, 255), 60.0);
             // Dark enough that the photos' light reads over it.
             EXPECT_LE(*std::max_element(p.pixels, p.pixels + p.pixel_count), 120);
         }},
        {"TUNROTX1.GIF", 256, 256,
         [](const Picture& p) {
             auto bright = [&](int i) {
                 return std::max({p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2]}) >= 40;
             };
             for (int i = 1; i <= 16; ++i)
                 EXPECT_TRUE(bright(i)) << "glyph colour " << i;
             for (int i = 242; i <= 255; ++i)
                 EXPECT_TRUE(bright(i)) << "glyph colour " << i;
             check_seamless(p, 8);
         }},
        {"TUNNEL01.GIF", 0, 0, nullptr},
        {"TUNNEL02.GIF", 256, 256, nullptr},
        {"pas2.gif", 640, 200, nullptr},
        {"Finestr.gif", 320, 200,
         [](const Picture& p) {
             int glass = count_value(p, 255);
             EXPECT_GT(glass, p.pixel_count / 3) << "the view through the glass";
             EXPECT_LT(glass, p.pixel_count * 4 / 5) << "the window itself";
         }},
    };
    for (const char* name : {"fot1.gif", "ovalt.gif", "fot2.gif", "qek.gif", "fot3.gif", "yrno.gif", "fot4.gif",
                             "pemsa.gif", "fot5.gif", "dravil.gif", "fenwur.gif"})
        cases.push_back({name, 320, 200, check_photo});
    for (const char* name : {"ROTEX1.GIF", "ROTEX2.GIF", "ROTEX3.GIF"})
        cases.push_back({name, 256, 256, [](const Picture& p) { check_seamless(p, 4); }});
    for (int i = 0; i < 48; ++i)
        cases.push_back({std::to_string(i) + "GLYPH.GIF", 150, 150, [](const Picture& p) {
                             int shape = count_value(p, 0);
                             EXPECT_GT(shape, 1000) << "pixel 0 is the glyph";
                             EXPECT_LT(shape, p.pixel_count / 2);
                         }});
    return cases;
}

TEST_F(AssetPack, EveryPictureOfTheShowDecodesWithItsSizeAndProperties)
{
    for (const GifCase& c : gif_cases()) {
        SCOPED_TRACE(c.name);
        Picture* p = load_gif(c.name.c_str(), decoder_limit());
        ASSERT_NE(p, nullptr);
        if (c.width != 0) {
            EXPECT_EQ(p->width, c.width);
            EXPECT_EQ(p->height, c.height);
        }
        EXPECT_EQ(p->pixel_count, p->width * p->height);
        if (c.check)
            c.check(*p);
        delete_picture(p);
    }
}

TEST_F(AssetPack, LogoThresholdsRevealEveryLogoPixel)
{
    Picture* logo = load_gif("logo1.GIF", decoder_limit());
    Picture* threshold = load_gif("logof.GIF", decoder_limit());
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(threshold, nullptr);
    ASSERT_EQ(logo->width, threshold->width);
    ASSERT_EQ(logo->height, threshold->height);
    int shown = 0;
    for (int i = 0; i < logo->pixel_count; ++i) {
        if (logo->pixels[i] == 0)
            continue;
        ++shown;
        // The reveal copies a pixel once the level falls below threshold - value.
        int margin = threshold->pixels[i] - logo->pixels[i];
        EXPECT_GE(margin, 1) << "pixel " << i << " would never show";
    }
    EXPECT_GT(shown, 0) << "no logo pixel to reveal";
    delete_picture(logo);
    delete_picture(threshold);
}

// Regions of pixels for which `in` holds, joined through their eight
// neighbours: the bounding box and size of each.
struct Region {
    int left, top, right, bottom, size;
};

std::vector<Region> regions(int width, int height, const std::function<bool(int, int)>& in)
{
    std::vector<int> label(static_cast<size_t>(width) * height, -1);
    std::vector<Region> found;
    std::vector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (label[start] >= 0 || !in(start % width, start / width))
            continue;
        Region r{width, height, -1, -1, 0};
        label[start] = static_cast<int>(found.size());
        stack.push_back(start);
        while (!stack.empty()) {
            int k = stack.back();
            stack.pop_back();
            int x = k % width, y = k / width;
            r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x), std::max(r.bottom, y), r.size + 1};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    int n = ny * width + nx;
                    if (label[n] < 0 && in(nx, ny)) {
                        label[n] = label[start];
                        stack.push_back(n);
                    }
                }
        }
        found.push_back(r);
    }
    return found;
}

// The logo's metal (entries 2 and up) is the ring and the eight letters of
// the word, each standing free: a letter cut or touched by the ring would
// merge with it, and a letter cut by the picture's edge would touch it.
TEST_F(AssetPack, LogoLettersStandFreeInsideTheRing)
{
    Picture* logo = load_gif("logo1.GIF", decoder_limit());
    ASSERT_NE(logo, nullptr);
    const int w = logo->width, h = logo->height;
    std::vector<Region> parts =
        regions(w, h, [&](int x, int y) { return logo->pixels[static_cast<size_t>(y) * w + x] >= 2; });
    // Specks of a few pixels are dithering at the rim, not parts.
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const Region& r) { return r.size < 40; }), parts.end());
    ASSERT_EQ(parts.size(), 9u) << "the ring and the eight letters of BROVANEL";
    auto ring = std::max_element(parts.begin(), parts.end(),
                                 [](const Region& a, const Region& b) { return a.right - a.left < b.right - b.left; });
    for (const Region& r : parts) {
        EXPECT_GT(r.left, 0);
        EXPECT_GT(r.top, 0);
        EXPECT_LT(r.right, w - 1);
        EXPECT_LT(r.bottom, h - 1);
        if (&r == &*ring)
            continue;
        // Each letter lies within the ring's box and is a letter's size.
        EXPECT_GT(r.left, ring->left);
        EXPECT_LT(r.right, ring->right);
        EXPECT_GT(r.top, ring->top);
        EXPECT_LT(r.bottom, ring->bottom);
        EXPECT_GE(r.bottom - r.top, 24) << "letter at column " << r.left;
    }
    delete_picture(logo);
}

// The two scenes the report plays with their own routines load from the
// pack (their pictures, sizes and tables).
TEST_F(AssetPack, WindowAndRotatingTextureLoadFromThePack)
{
    if (!palette_a) {
        ASSERT_EQ(build_tables(), 0);
    }
    EXPECT_TRUE(load_window_scene()) << load_failure();
    free_window_scene();
    EXPECT_TRUE(load_rotating_texture()) << load_failure();
    release_rotating_texture();
}

TEST_F(AssetPack, WindowIsDrawnInTheLandscapePalette)
{
    Picture* land = load_gif("pas2.gif", decoder_limit());
    Picture* window = load_gif("Finestr.gif", decoder_limit());
    ASSERT_NE(land, nullptr);
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < window->pixel_count; ++i) {
        uint8_t v = window->pixels[i];
        if (v == 255)
            continue;
        ASSERT_EQ(0, std::memcmp(window->palette + 3 * v, land->palette + 3 * v, 3)) << "entry " << int(v);
    }
    delete_picture(land);
    delete_picture(window);
}

TEST_F(AssetPack, ClosingPicturesFitTheSpotlightAndTheScroll)
{
    PcxPicture* pool = load_pcx("kolmvara.pcx", decoder_limit());
    PcxPicture* text = load_pcx("scroll.pcx", decoder_limit());
    ASSERT_NE(pool, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(pool->width, 256);
    EXPECT_EQ(pool->height, 256);
    EXPECT_EQ(text->width, 256);
    EXPECT_GE(text->height, 200);
    EXPECT_LE(text->height, 1000);
    // The spotlight looks for brighter versions of each colour: the
    // palette's brightness covers the range without wide gaps.
    std::vector<double> levels;
    for (int i = 0; i < 256; ++i)
        levels.push_back(luminance(pool->palette, i));
    std::sort(levels.begin(), levels.end());
    EXPECT_LT(levels.front(), 10.0);
    EXPECT_GT(levels.back(), 55.0);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT(levels[i] - levels[i - 1], 6.0) << "gap above brightness " << levels[i - 1];
    // The text: transparent 0 around non-zero letters.
    uint32_t blank = static_cast<uint32_t>(std::count(text->pixels, text->pixels + text->pixel_count, 0));
    EXPECT_GT(blank, text->pixel_count / 2);
    EXPECT_LT(blank, text->pixel_count);
    delete_pcx_picture(pool);
    delete_pcx_picture(text);
}

// The sheet itself: the values and order the scenes react to, and the
// timing their logic needs.
TEST(CueSheet, DrivesEveryScenesLogic)
{
    std::vector<support_pack::SheetCue> cues = support_pack::read_cue_sheet(support_pack::cue_sheet_path());
    std::map<std::string, std::vector<int>> values;
    std::map<std::string, std::vector<double>> times;
    std::vector<std::string> order;
    for (const auto& c : cues) {
        if (order.empty() || order.back() != c.scene)
            order.push_back(c.scene);
        values[c.scene].push_back(c.value);
        times[c.scene].push_back(c.seconds);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"title", "gallery", "tunnel", "rotating-texture", "glyph-tunnel",
                                               "object", "window"}));
    EXPECT_EQ(values["title"], (std::vector<int>{1, 2, 3, 4}));
    std::vector<int> gallery(11, 5);
    gallery.push_back(4);
    EXPECT_EQ(values["gallery"], gallery);
    EXPECT_EQ(values["tunnel"], (std::vector<int>{9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(values["rotating-texture"], (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(values["glyph-tunnel"], std::vector<int>{9});
    EXPECT_EQ(values["object"], std::vector<int>{5});
    EXPECT_EQ(values["window"], std::vector<int>{5});
    ASSERT_EQ(times["title"].size(), 4u);
    ASSERT_EQ(times["gallery"].size(), 12u);
    // The logo's reveal (1.3 s) ends before cue 1; each of the title's
    // fades (1.1 s) ends before the next cue.
    EXPECT_GE(times["title"][0], 2.0);
    for (int i = 1; i < 4; ++i)
        EXPECT_GE(times["title"][i] - times["title"][i - 1], 1.5);
    double gallery_start = times["title"][3];
    // The scene's own first 5 comes after its 1.1 s fade-in; the music's
    // first must come well after that, or the two merge into one.
    EXPECT_GE(times["gallery"][0] - gallery_start, 2.5);
    for (int i = 1; i < 11; ++i)
        EXPECT_GE(times["gallery"][i] - times["gallery"][i - 1], 1.0);
    EXPECT_LT(times["gallery"][11] - gallery_start, 40.0) << "the background runs out after 41 s";
    // A scene that clears the value after loading must not get its first
    // cue before it has started (the previous scene's end plus its fade).
    EXPECT_GE(times["tunnel"][0] - times["gallery"][11], 3.0);
    EXPECT_GE(times["rotating-texture"][0] - times["tunnel"][5], 2.0);
    EXPECT_GE(times["glyph-tunnel"][0] - times["rotating-texture"][3], 2.0);
    EXPECT_GE(times["object"][0] - times["glyph-tunnel"][0], 2.0);
    // The object's 5 comes before its camera track (20 s or more) can end.
    EXPECT_LT(times["object"][0] - times["glyph-tunnel"][0], 19.0);
    EXPECT_GE(times["window"][0] - times["object"][0], 2.0);
    // After 3 the rotating texture's light drifts away: it is seen leaving
    // for a second or more, and the picture is dark about 2.5 s after 3,
    // so 4 ends the scene before that.
    EXPECT_GE(times["rotating-texture"][3] - times["rotating-texture"][2], 1.0);
    EXPECT_LE(times["rotating-texture"][3] - times["rotating-texture"][2], 2.2);
}

TEST_F(AssetPack, ModuleCuesAreTheCueSheets)
{
    std::vector<support_pack::SheetCue> sheet = support_pack::read_cue_sheet(support_pack::cue_sheet_path());
    int status = 0;
    std::string listing =
        run(std::string(BROVANEL_BUILD_DIR) + "/tools/cues/brovanel-cues " + folder_ + "/BROVANEL.S3M", &status);
    ASSERT_EQ(status, 0) << listing;
    // Lines: order pattern row channel value time(ms), after a heading.
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line);
    size_t i = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int order, pattern, row, channel, value;
        double ms;
        if (!(fields >> order >> pattern >> row >> channel >> value >> ms))
            continue;
        ASSERT_LT(i, sheet.size()) << "an extra cue: " << line;
        EXPECT_EQ(value, sheet[i].value) << line;
        EXPECT_NEAR(ms, sheet[i].seconds * 1000.0, 0.5) << line;
        ++i;
    }
    EXPECT_EQ(i, sheet.size()) << listing;
}

// The music as the show plays it (its W commands blanked), rendered to
// its end: when it last sounds above about -60 dB, and how long it lasts.
void music_ending(const std::string& module_path, double* last_sound, double* length)
{
    std::vector<uint8_t> file = support_data::read_file(module_path);
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string error;
    ASSERT_TRUE(scan_s3m(file.data(), file.size(), &scan, &blanked, &error)) << error;
    ModulePlayer* player = module_player_open(blanked.data(), blanked.size(), ModuleEnd::stop, nullptr, &error);
    ASSERT_NE(player, nullptr) << error;
    std::vector<int16_t> buffer(2 * 4800);
    size_t frames, total = 0, last_loud = 0;
    while ((frames = module_player_render(player, buffer.data(), 4800)) > 0) {
        for (size_t i = 0; i < 2 * frames; ++i)
            if (std::abs(buffer[i]) > 32)
                last_loud = total + i / 2 + 1;
        total += frames;
    }
    module_player_close(player);
    *last_sound = static_cast<double>(last_loud) / module_sample_rate;
    *length = static_cast<double>(total) / module_sample_rate;
}

// The show ends when the end text has passed; the music must have sounded
// its last note and died away by then, and must not run out (and start
// again) before it. The show is the run the whole show's tests share (on
// the built pack, or on a pack of the same bytes the tool makes).
TEST_F(AssetPack, ShowEndsAsTheMusicHasDiedAway)
{
    double last_sound = 0, length = 0;
    music_ending(folder_ + "/BROVANEL.S3M", &last_sound, &length);
    support_whole_show::ShowRun show = support_whole_show::whole_show("640x480");
    const std::string& log = show.output;
    ASSERT_EQ(show.status, 0) << log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(\[\s*(\d+\.\d+) s\] end closing: text passed)"))) << log;
    double show_end = std::stod(m[1].str());
    std::printf("music silent from %.3f s, module ends at %.3f s, show ends at %.3f s\n", last_sound, length, show_end);
    EXPECT_LE(last_sound + 0.5, show_end) << "the show cuts the music";
    EXPECT_GE(last_sound + 4.0, show_end) << "the show goes on long after the music";
    EXPECT_LE(show_end, length) << "the music runs out before the show ends";
}

}  // namespace
