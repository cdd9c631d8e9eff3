// The closing scroller's tables, built once at set-up: distances and
// directions about the field's centre, the two wave tables, the ripple
// profile and the shade table that brightens the picture's colours.
#include <cmath>
#include <cstdint>

#include "scenes/closing_scroller.h"

namespace {
constexpr int32_t far_distance = 120;
}

// About (column 128, row 100); a row weighs 1.2 columns. Beyond 120 the
// entry is (120, 0, 0), so the light and the ripples fade out there.
void build_distance_table()
{
    for (int32_t r = 0; r < field_height; ++r) {
        for (int32_t c = 0; c < field_width; ++c) {
            int32_t b = 100 - r;
            int32_t e = 128 - c;
            double f = std::sqrt(static_cast<double>(e * e) + (1.2 * b) * (1.2 * b));
            DistanceEntry& entry = closing_state.distance_table[r * field_width + c];
            if (f > far_distance) {
                entry = {static_cast<uint8_t>(far_distance), 0, 0};
                continue;
            }
            // The distance goes through single precision; 1 at the centre
            // keeps the division defined.
            float g = static_cast<float>(f);
            if (g == 0.0f)
                g = 1.0f;
            double inverse = 1.0 / static_cast<double>(g);
            entry.distance = static_cast<uint8_t>(g);  // truncates
            entry.dir_x = static_cast<int8_t>(static_cast<int32_t>(10.0 * e * inverse));
            entry.dir_y = static_cast<int8_t>(static_cast<int32_t>(10.0 * b * inverse));
        }
    }
}

// x: -10..10 with a period of 40; y: -1, 0 or 1 with a period of 130.
void build_wave_tables()
{
    ClosingState& s = closing_state;
    for (int32_t i = 0; i < 400; ++i) {
        s.wave_x_table[i] = static_cast<int8_t>(static_cast<int32_t>(10.0 * std::sin(0.1570796326795 * i)));
        s.wave_y_table[i] = static_cast<int8_t>(static_cast<int32_t>(1.25 * std::sin(0.04833219467061539 * i)));
    }
}

// Row j (the ring's phase), column k (its amplitude 0..16): 6 plus a sine
// of height 0.375 k, 0..12. Columns 17..63 stay 0 and are never read.
void build_ripple_profile()
{
    for (int32_t k = 0; k <= 16; ++k) {
        for (int32_t j = 0; j < 32; ++j) {
            double v = -6.0 * k * std::sin(0.39269908169875 * j) * 0.0625;
            closing_state.ripple_profile[j * 64 + k] = static_cast<uint8_t>(6 - static_cast<int32_t>(v));
        }
    }
}

// Level d of colour j: the palette entry nearest to colour j at 70 percent
// plus 1.2 d on every component; the lowest index wins a tie.
void build_shade_table(const uint8_t* palette)
{
    for (int32_t d = 0; d <= 32; ++d) {
        for (int32_t j = 0; j < 256; ++j) {
            int32_t target[3];
            for (int32_t i = 0; i < 3; ++i)
                target[i] = (70 * palette[3 * j + i] + 120 * d) / 100;
            int32_t best = 0;
            int32_t best_distance = INT32_MAX;
            for (int32_t n = 0; n < 256; ++n) {
                int32_t distance = 0;
                for (int32_t i = 0; i < 3; ++i) {
                    int32_t delta = palette[3 * n + i] - target[i];
                    distance += delta * delta;
                }
                if (distance < best_distance) {  // strict: the earlier entry keeps a tie
                    best_distance = distance;
                    best = n;
                }
            }
            closing_state.shade_table[d * 256 + j] = static_cast<uint8_t>(best);
        }
    }
}
