// The default asset pack: built by brovanel-assets, the same bytes on
// every run, every picture the show asks for with the size and the
// properties its scene relies on, and music whose cues are the cue sheet's.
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
#include "core/state.h"
#include "data/gif.h"
#include "data/pcx.h"
#include "platform/module_player.h"
#include "platform/s3m_scan.h"
#include "scenes/rotating_texture.h"
#include "scenes/window_scene.h"
#include "show/sequence.h"
#include "support_data.h"
#include "support_pack.h"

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

// How a gallery photo reads: its mean value (the light it adds), the share
// of its pixels lit to at least half its brightest value (how much of the
// frame the subject fills), and, inside the photo's faded edges, the share
// of its spread that survives a 9 x 9 box blur (1.0 when every feature is
// much larger than 9 pixels, near 0 for dots, thin lines and grain).
struct PhotoReading {
    double mean, lit_share, coarse_share;
};

PhotoReading read_photo(const Picture& p)
{
    const int w = p.width, h = p.height, r = 4;
    auto at = [&](int x, int y) { return static_cast<double>(p.pixels[y * w + x]); };
    double sum = 0;
    uint8_t top = *std::max_element(p.pixels, p.pixels + p.pixel_count);
    int lit = 0;
    for (int i = 0; i < p.pixel_count; ++i) {
        sum += p.pixels[i];
        lit += p.pixels[i] * 2 >= top;
    }
    // Spread of the pixels inside the faded edges, plain and blurred.
    double s1 = 0, s2 = 0, b1 = 0, b2 = 0;
    int n = 0;
    for (int y = h / 8; y < h - h / 8; ++y)
        for (int x = w / 8; x < w - w / 8; ++x) {
            double box = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    box += at(x + dx, y + dy);
            box /= (2 * r + 1) * (2 * r + 1);
            s1 += at(x, y);
            s2 += at(x, y) * at(x, y);
            b1 += box;
            b2 += box * box;
            ++n;
        }
    double plain = std::sqrt(std::max(0.0, s2 / n - (s1 / n) * (s1 / n)));
    double blurred = std::sqrt(std::max(0.0, b2 / n - (b1 / n) * (b1 / n)));
    return {sum / p.pixel_count, static_cast<double>(lit) / p.pixel_count, plain > 0 ? blurred / plain : 0.0};
}

// Each photo must read at a glance through the scene's dimming: bright on
// average, a subject that fills a good part of the frame, and features
// large enough to survive a blur of a few pixels.
TEST_F(AssetPack, GalleryPhotosAreBrightAndLargeFeatured)
{
    for (const char* name : {"fot1.gif", "ovalt.gif", "fot2.gif", "qek.gif", "fot3.gif", "yrno.gif", "fot4.gif",
                             "pemsa.gif", "fot5.gif", "dravil.gif", "fenwur.gif"}) {
        SCOPED_TRACE(name);
        Picture* p = load_gif(name, decoder_limit());
        ASSERT_NE(p, nullptr);
        PhotoReading r = read_photo(*p);
        std::printf("%-10s mean %5.1f  lit %4.1f%%  coarse %.2f\n", name, r.mean, 100.0 * r.lit_share,
                    r.coarse_share);
        EXPECT_GE(r.mean, 40.0) << "light added on average";
        EXPECT_GE(r.lit_share, 0.12) << "share of the frame the subject fills";
        EXPECT_GE(r.coarse_share, 0.55) << "spread left after a 9 x 9 blur";
        delete_picture(p);
    }
}

// The glyph tunnel's texture fills the screen behind the glyphs: its
// brightness must span the ramp (a wide spread, dark and bright texels
// both common) with structure a viewer sees at the scene's zoom, not grain.
TEST_F(AssetPack, TunnelTextureHasStructureAndContrast)
{
    Picture* p = load_gif("TUNROTX1.GIF", decoder_limit());
    ASSERT_NE(p, nullptr);
    std::vector<double> light(p->pixel_count);
    for (int i = 0; i < p->pixel_count; ++i)
        light[i] = luminance(p->palette, p->pixels[i]);
    double sum = 0, squares = 0;
    for (double v : light) {
        sum += v;
        squares += v * v;
    }
    double mean = sum / light.size();
    double spread = std::sqrt(std::max(0.0, squares / light.size() - mean * mean));
    std::vector<double> sorted = light;
    std::sort(sorted.begin(), sorted.end());
    double low = sorted[sorted.size() / 10], high = sorted[sorted.size() * 9 / 10];
    // Spread left after a 5 x 5 box blur (wrapping, as the texture tiles).
    double b1 = 0, b2 = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double box = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    box += light[((y + dy) & 255) * 256 + ((x + dx) & 255)];
            box /= 25;
            b1 += box;
            b2 += box * box;
        }
    double blurred = std::sqrt(std::max(0.0, b2 / 65536 - (b1 / 65536) * (b1 / 65536)));
    std::printf("TUNROTX1: brightness mean %.1f, spread %.1f, 10%%..90%% %.1f..%.1f (of 63), %.0f%% of the spread "
                "after a 5 x 5 blur\n",
                mean, spread, low, high, 100.0 * blurred / spread);
    EXPECT_GE(spread, 16.0);
    EXPECT_GE(high - low, 35.0) << "the middle 80% of the texels";
    EXPECT_GE(blurred, 0.7 * spread) << "the structure is larger than a few texels";
    delete_picture(p);
}

TEST_F(AssetPack, LogoThresholdsRevealEveryLogoPixel)
{
    Picture* logo = load_gif("logo1.GIF", decoder_limit());
    Picture* threshold = load_gif("logof.GIF", decoder_limit());
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(threshold, nullptr);
    ASSERT_EQ(logo->width, threshold->width);
    ASSERT_EQ(logo->height, threshold->height);
    int early = 0, late = 0, shown = 0;
    for (int i = 0; i < logo->pixel_count; ++i) {
        if (logo->pixels[i] == 0)
            continue;
        ++shown;
        // The reveal copies a pixel once the level falls below threshold - value.
        int margin = threshold->pixels[i] - logo->pixels[i];
        EXPECT_GE(margin, 1) << "pixel " << i << " would never show";
        early += margin > 192;
        late += margin < 64;
    }
    // The order spreads over the reveal rather than showing all at once.
    EXPECT_GT(early, shown / 20);
    EXPECT_GT(late, shown / 20);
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

// The window scene played for `steps` steps with its own routines; for
// the last step, among the glass pixels of the warped rows that lie under
// a drop's trail, the share whose brightness the trail's displacement
// changes by at least `contrast` (of 63): how much of the rain a viewer
// can see. Also, when asked: the share of all the glass pixels of those
// rows that the trails change so (`pane_share`), and the share of them
// that lies under a trail at all (`trail_cover`), which bounds it.
double visible_rain_share(int steps, double contrast, double* pane_share = nullptr, double* trail_cover = nullptr)
{
    if (!palette_a) {
        EXPECT_EQ(build_tables(), 0);
    }
    scenery_offset = 80;
    scenery_step = 2;
    active_drops = 50;
    random_state = 1;
    if (!load_window_scene()) {
        ADD_FAILURE() << "the window scene does not load";
        return 0.0;
    }
    build_warp_table(warp_table, 30);
    for (int i = 1; i < steps; ++i)
        window_scene_step();
    // The last step by its passes, keeping the undisplaced view.
    relax_displacement_map(displacement_map);
    for (int32_t i = 0; i < active_drops; ++i) {
        raise_drop_trail(displacement_map, drops[i].position);
        move_drop(&drops[i]);
    }
    copy_scenery_view();
    warp_scenery();
    std::vector<uint8_t> plain(window_frame, window_frame + window_frame_size);
    displace_view();
    int glass = 0, changed = 0, pane = 0;
    for (int j = 0; j < 57600; ++j) {
        if (window_picture->pixels[j] != 255)
            continue;
        ++pane;
        if (displacement_map[j] == 0)
            continue;
        ++glass;
        changed += std::fabs(luminance(palette_a, scenery_view[j]) - luminance(palette_a, plain[j])) >= contrast;
    }
    free_window_scene();
    if (pane_share)
        *pane_share = pane ? static_cast<double>(changed) / pane : 0.0;
    if (trail_cover)
        *trail_cover = pane ? static_cast<double>(glass) / pane : 0.0;
    return glass ? static_cast<double>(changed) / glass : 0.0;
}

// The drops' trails shift the view sideways; the scenery behind the glass
// must change under that shift for the rain to be seen. Steps come about
// one per refresh, so 600 steps are the scene's tenth second. The scenery
// is soft (lights and trunks out of focus, edges a few pixels wide), so a
// trail over the middle of a shape changes nothing and one over its edge
// bends it, as a drop does: about 40% of the trails show. Hard-edged
// grain would show more of them, as noise; a flat view none.
TEST_F(AssetPack, WindowRainIsVisibleOnTheScenery)
{
    for (int steps : {300, 600, 1200}) {
        double pane = 0, cover = 0;
        double share = visible_rain_share(steps, 4.0, &pane, &cover);
        EXPECT_GT(share, 0.33) << "after " << steps << " steps";
        // The trails of the scene's 50 drops cover about 15% of the glass, so
        // the share of the whole pane that changes stays below that.
        EXPECT_GT(pane, 0.045) << "after " << steps << " steps, of the whole pane";
        std::printf("after %d steps: %.1f%% of the trails show; trails cover %.1f%% of the glass, %.1f%% of the "
                    "glass changes\n",
                    steps, 100.0 * share, 100.0 * cover, 100.0 * pane);
    }
}

// The spread (standard deviation, 0..255) of the brightness of a frame's
// inner pixels as color_table shows them.
double brightness_spread(const uint8_t* frame)
{
    double sum = 0, squares = 0;
    int count = 0;
    for (int y = 1; y < 199; ++y)
        for (int x = 1; x < 319; ++x) {
            uint32_t c = color_table[frame[y * 320 + x]];
            double v = 0.30 * ((c >> 16) & 255) + 0.59 * ((c >> 8) & 255) + 0.11 * (c & 255);
            sum += v;
            squares += v * v;
            ++count;
        }
    double mean = sum / count;
    return std::sqrt(std::max(0.0, squares / count - mean * mean));
}

// The relief a frame shows: the spread of its brightness seen through a
// 3 x 3 pixel mean (so single-pixel sparkle counts little) around the
// mean of the 17 x 17 pixels about each. A smooth pool of light has
// almost none, however bright; lit shapes across it have much.
double brightness_relief(const uint8_t* frame)
{
    // Summed brightness of the rectangle [0, x) x [0, y), 321 x 201.
    std::vector<double> sums(321 * 201, 0.0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            uint32_t c = color_table[frame[y * 320 + x]];
            double v = 0.30 * ((c >> 16) & 255) + 0.59 * ((c >> 8) & 255) + 0.11 * (c & 255);
            sums[(y + 1) * 321 + x + 1] = v + sums[y * 321 + x + 1] + sums[(y + 1) * 321 + x] - sums[y * 321 + x];
        }
    auto mean = [&](int x, int y, int r) {
        double total = sums[(y + r + 1) * 321 + x + r + 1] - sums[(y - r) * 321 + x + r + 1] -
                       sums[(y + r + 1) * 321 + x - r] + sums[(y - r) * 321 + x - r];
        return total / ((2 * r + 1) * (2 * r + 1));
    };
    double squares = 0;
    int count = 0;
    for (int y = 9; y < 191; ++y)
        for (int x = 9; x < 311; ++x) {
            double d = mean(x, y, 1) - mean(x, y, 8);
            squares += d * d;
            ++count;
        }
    return std::sqrt(squares / count);
}

// The rotating texture played from the cue sheet with the scene's own
// routines, a frame every 15 ms (the fastest the scene draws, so its light
// drifts away soonest): no frame may go flat before cue 4 ends the scene,
// and the light must show relief, not a smooth pool, in every part.
TEST_F(AssetPack, RotatingTextureNeverGoesFlatBeforeItEnds)
{
    std::map<std::string, std::vector<double>> times;
    for (const auto& c : support_pack::read_cue_sheet(support_pack::cue_sheet_path()))
        times[c.scene].push_back(c.seconds);
    ASSERT_EQ(times["tunnel"].size(), 6u);
    ASSERT_EQ(times["rotating-texture"].size(), 4u);
    const double start = times["tunnel"][5];
    const std::vector<double>& cue = times["rotating-texture"];
    ASSERT_TRUE(load_rotating_texture());
    std::vector<uint8_t> frame(64000, 0);
    RotatingTextureCounters counters;
    int32_t phase = 1, offset = 0, drift = 160;
    const uint8_t* texture = rotating_texture_pictures[0]->pixels;
    double lowest[3] = {1e9, 1e9, 1e9};  // before cue 2, before cue 3, after it
    double relief[3] = {0, 0, 0};         // the same parts' mean relief
    int frames[3] = {0, 0, 0};
    for (double t = start + 0.015; t < cue[3]; t += 0.015) {
        if (phase == 1 && t >= cue[0])
            offset = 1;
        if (phase == 1 && t >= cue[1] && texture == rotating_texture_pictures[0]->pixels) {
            texture = rotating_texture_pictures[1]->pixels;
            set_color_ramp(2);
        }
        if (phase == 1 && t >= cue[2]) {
            phase = 2;
            offset = 2;
            texture = rotating_texture_pictures[0]->pixels;
            set_color_ramp(3);
        }
        RotatingTextureFrame f = next_rotating_texture_frame(&counters, phase);
        draw_rotozoom(f.step_x, f.step_y, offset, texture, height_frame);
        if (phase == 1) {
            shade_height_frame(f.light_dx + 160, f.light_dy + 100, height_frame, frame.data());
        } else {
            ++drift;
            shade_height_frame(drift + f.light_dx, drift + f.light_dy - 60, height_frame, frame.data());
        }
        double spread = brightness_spread(frame.data());
        int part = phase == 2 ? 2 : texture == rotating_texture_pictures[1]->pixels ? 1 : 0;
        lowest[part] = std::min(lowest[part], spread);
        relief[part] += brightness_relief(frame.data());
        ++frames[part];
    }
    release_rotating_texture();
    std::printf("lowest brightness spread: first texture %.1f, second %.1f, drifting light %.1f\n", lowest[0],
                lowest[1], lowest[2]);
    for (int part = 0; part < 3; ++part) {
        ASSERT_GT(frames[part], 0);
        relief[part] /= frames[part];
    }
    std::printf("mean relief: first texture %.1f, second %.1f, drifting light %.1f\n", relief[0], relief[1],
                relief[2]);
    EXPECT_GT(lowest[0], 12.0) << "the first texture";
    EXPECT_GT(lowest[1], 12.0) << "the second texture";
    EXPECT_GT(lowest[2], 3.0) << "the light drifting away";
    EXPECT_GT(relief[0], 7.3) << "the first texture";
    EXPECT_GT(relief[1], 7.2) << "the second texture";
    EXPECT_GT(relief[2], 3.4) << "the light drifting away";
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

// The music as the show plays it, as the level (RMS, dB of full scale) of
// each half bar (0.96 s).
std::vector<double> half_bar_levels(const std::string& module_path)
{
    std::vector<double> levels;
    std::vector<uint8_t> file = support_data::read_file(module_path);
    S3mScan scan;
    std::vector<uint8_t> blanked;
    std::string error;
    EXPECT_TRUE(scan_s3m(file.data(), file.size(), &scan, &blanked, &error)) << error;
    ModulePlayer* player = module_player_open(blanked.data(), blanked.size(), ModuleEnd::stop, nullptr, &error);
    EXPECT_NE(player, nullptr) << error;
    if (!player)
        return levels;
    const size_t half_bar = static_cast<size_t>(module_sample_rate) * 96 / 100;
    std::vector<int16_t> buffer(2 * half_bar);
    size_t frames;
    while ((frames = module_player_render(player, buffer.data(), half_bar)) == half_bar) {
        double squares = 0;
        for (size_t i = 0; i < 2 * frames; ++i)
            squares += static_cast<double>(buffer[i]) * buffer[i];
        double rms = std::sqrt(squares / (2.0 * frames)) / 32768.0;
        levels.push_back(20.0 * std::log10(std::max(rms, 1e-6)));
    }
    module_player_close(player);
    return levels;
}

// Outside the builds and the breakdown every section of the music has a
// shape of its own: its level moves by several dB from half bar to half
// bar (instruments entering and leaving, swells, accents), not a flat run.
TEST_F(AssetPack, EverySectionOfTheMusicHasItsOwnDynamics)
{
    std::vector<double> level = half_bar_levels(folder_ + "/BROVANEL.S3M");
    struct Span {
        const char* name;
        int first_bar, end_bar;
    };
    const Span spans[] = {{"gallery", 8, 28}, {"tunnel", 32, 52}, {"object", 72, 81}, {"window", 81, 92},
                          {"end text", 92, 128}};
    for (const Span& span : spans) {
        ASSERT_LE(static_cast<size_t>(2 * span.end_bar), level.size()) << span.name;
        auto first = level.begin() + 2 * span.first_bar, last = level.begin() + 2 * span.end_bar;
        double low = *std::min_element(first, last), high = *std::max_element(first, last);
        std::printf("%-9s bars %3d-%3d: half-bar level %.1f..%.1f dB, range %.1f dB\n", span.name, span.first_bar,
                    span.end_bar - 1, low, high, high - low);
        EXPECT_GE(high - low, 5.0) << span.name;
    }
}

// The builds into the tunnel's drive and into the object's climax grow:
// instruments enter bar by bar, so each bar (its two half bars' mean
// level) is at least about as loud as the one before, and the last is
// clearly louder than the first.
TEST_F(AssetPack, TheMusicsBuildsGrowBarByBar)
{
    std::vector<double> level = half_bar_levels(folder_ + "/BROVANEL.S3M");
    struct Span {
        const char* name;
        int first_bar, end_bar;
    };
    const Span spans[] = {{"build-up", 28, 32}, {"rise", 64, 72}};
    for (const Span& span : spans) {
        ASSERT_LE(static_cast<size_t>(2 * span.end_bar), level.size()) << span.name;
        std::vector<double> bars;
        for (int bar = span.first_bar; bar < span.end_bar; ++bar)
            bars.push_back((level[2 * bar] + level[2 * bar + 1]) / 2);
        std::printf("%-9s bars %3d-%3d:", span.name, span.first_bar, span.end_bar - 1);
        for (double b : bars)
            std::printf(" %.1f", b);
        std::printf(" dB\n");
        for (size_t i = 1; i < bars.size(); ++i)
            EXPECT_GE(bars[i], bars[i - 1] - 1.0) << span.name << ", bar " << span.first_bar + static_cast<int>(i);
        EXPECT_GE(bars.back() - bars.front(), 5.0) << span.name;
    }
}

// The show ends when the end text has passed; the music must have sounded
// its last note and died away by then, and must not run out (and start
// again) before it.
TEST_F(AssetPack, ShowEndsAsTheMusicHasDiedAway)
{
    double last_sound = 0, length = 0;
    music_ending(folder_ + "/BROVANEL.S3M", &last_sound, &length);
    int status = 0;
    std::string log = run(std::string(BROVANEL_BINARY) + " --headless --verbose --seconds 420 --data " + folder_, &status);
    ASSERT_EQ(status, 0) << log;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(\[\s*(\d+\.\d+) s\] end closing: text passed)"))) << log;
    double show_end = std::stod(m[1].str());
    std::printf("music silent from %.3f s, module ends at %.3f s, show ends at %.3f s\n", last_sound, length, show_end);
    EXPECT_LE(last_sound + 0.5, show_end) << "the show cuts the music";
    EXPECT_GE(last_sound + 4.0, show_end) << "the show goes on long after the music";
    EXPECT_LE(show_end, length) << "the music runs out before the show ends";
}

}  // namespace
