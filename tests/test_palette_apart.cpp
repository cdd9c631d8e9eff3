// The colour mapping that keeps neighbouring pixels apart in brightness:
// smooth pictures come out as a fine alternation that still averages to
// the picture's tones.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "assets/canvas.h"
#include "assets/palette_tools.h"

namespace {

// A canvas whose entries 0..63 are the 64 greys the show displays.
Canvas grey_canvas(int w, int h)
{
    Canvas c(w, h);
    // Dividing by 63 makes entry 63 full white and lets an index stand for brightness in 63rds, so
    // the tests can compare indices as if they were greys.
    for (int i = 0; i < 64; ++i)
        c.set_color(i, {i / 63.0f, i / 63.0f, i / 63.0f});
    return c;
}

struct ApartCase {
    const char* name;
    float left, right;  // the picture's grey at its left and right edges, 0..1
    int apart;          // how many left neighbours each pixel keeps apart from
};

class ColourMappingApart : public testing::TestWithParam<ApartCase> {};

TEST_P(ColourMappingApart, NeighboursDifferByTheStepAndRowsKeepTheirTone)
{
    const ApartCase& k = GetParam();
    const int w = 96, h = 24;
    FloatImage img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Dividing by w - 1 makes the last column reach the right edge's grey exactly: from
            // 0.2 to 0.8, x = 95 gives 0.8.
            float v = k.left + (k.right - k.left) * x / (w - 1);
            img.at(x, y) = {v, v, v};
        }
    Canvas c = grey_canvas(w, h);
    map_colors_apart(img, &c, 0, 64, 4.0, std::vector<uint8_t>(img.pixels.size(), static_cast<uint8_t>(k.apart)));
    double wanted = 0, got = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int level = c.at(x, y);
            // The bound lag <= x stays inside the row: with two apart, pixel 0 is compared with
            // nothing and pixel 1 only with pixel 0.
            for (int lag = 1; lag <= k.apart && lag <= x; ++lag)
                ASSERT_GE(std::abs(level - c.at(x - lag, y)), 4) << k.name << ": pixel " << x << ", " << y << ", lag " << lag;
            got += level;
            // Times 63 puts the picture's grey on the scale of the indices, so 0.5 counts as 31.5.
            wanted += img.at(x, y).r * 63.0;
        }
    EXPECT_NEAR(got / (w * h), wanted / (w * h), 0.5) << k.name << ": the mean grey";
}

// 20/63 matches entry 20 exactly, yet the pixels must still alternate around it.
INSTANTIATE_TEST_SUITE_P(Cases, ColourMappingApart,
                         testing::Values(ApartCase{"flat mid grey", 0.5f, 0.5f, 1},
                                         ApartCase{"flat grey on an entry", 20 / 63.0f, 20 / 63.0f, 1},
                                         ApartCase{"flat grey, two apart", 0.4f, 0.4f, 2},
                                         ApartCase{"gradient, two apart", 0.2f, 0.8f, 2}),
                         [](const testing::TestParamInfo<ApartCase>& param_info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: "flat grey, two apart" becomes
                             // "flatgreytwoapart".
                             std::string name;
                             for (const char* p = param_info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// The two greys lie 0.02 x 63 = 1.26 levels apart, short of the step of 4, so no choice can
// satisfy it and the exact match, entry 0, must win in every pixel.
TEST(ColourMappingApart, TakesTheNearestWhereNoEntryIsFarEnough)
{
    Canvas c(8, 1);
    c.set_color(0, {0.5f, 0.5f, 0.5f});
    c.set_color(1, {0.52f, 0.52f, 0.52f});
    FloatImage img(8, 1);
    for (Rgb& p : img.pixels)
        p = {0.5f, 0.5f, 0.5f};
    map_colors_apart(img, &c, 0, 2, 4.0, std::vector<uint8_t>(8, 1));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(c.at(x, 0), 0) << "pixel " << x;
}

}  // namespace
