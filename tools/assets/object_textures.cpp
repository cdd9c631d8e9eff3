#include <algorithm>
#include <cmath>
#include <cstdint>

#include "assets/object_parts.h"

namespace vorn {

namespace {

constexpr double pi = 3.14159265358979323846;

// Brightness of the four quadrants of a shaded texture, lit to dark.
constexpr double shade_light[shade_count] = {1.0, 0.8, 0.62, 0.46};

// A fixed integer hash: the same noise on every run and machine.
uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double lattice(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return hash(x, y, seed) / 4294967296.0;
}

// Value noise with a smooth blend, repeating every `period` cells.
double value_noise(double x, double y, int period, uint32_t seed)
{
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    double fx = x - ix, fy = y - iy;
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
    double c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Noise over a tile of `size` texels that repeats seamlessly, 0..1.
double tile_noise(double x, double y, int size, int cells, int octaves, uint32_t seed)
{
    double sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        int period = cells << o;
        sum += amplitude * value_noise(x * period / size, y * period / size, period, seed + 17u * o);
        weight += amplitude;
        amplitude *= 0.5;
    }
    return sum / weight;
}

using Pattern = uint8_t (*)(int x, int y, double light);

// Four 128x128 copies of a pattern, one per shade.
std::vector<uint8_t> shaded(Pattern pattern)
{
    std::vector<uint8_t> pixels(65536);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int shade = (x / 128) + 2 * (y / 128);
            pixels[y * 256 + x] = pattern(x % 128, y % 128, shade_light[shade]);
        }
    return pixels;
}

// Floor slabs of sandstone, four to a repeat in two tones like a chequer
// that still reads far off, with a shallow groove round each. The
// perspective filler takes one texel per pixel without filtering, and the
// dissolve shows each pixel from one of the last few frames, a few pixels
// away while the camera pans: a thin line of strong contrast (a dark
// groove, an inlaid ring of another colour) breaks up into specks. So the
// slabs differ by broad tones, and the groove is wide, soft and shallow.
uint8_t floor_slab(int x, int y, double light)
{
    double grain = tile_noise(x, y, 128, 4, 1, 11);
    bool dark_slab = ((x / 64) + (y / 64)) % 2 == 1;
    double b = (dark_slab ? 0.34 : 0.52) + 0.12 * grain;
    int sx = x % 64, sy = y % 64;
    int edge = std::min(std::min(sx, 63 - sx), std::min(sy, 63 - sy));
    if (edge < 8)
        b -= 0.10 * (1 - edge / 8.0);
    return ramp_colour(ramp_sand, b * light);
}

// Riveted brass panels, brushed vertically.
uint8_t brass_panel(int x, int y, double light)
{
    double streak = tile_noise(x, y * 0.25, 128, 8, 2, 23);
    double b = 0.45 + 0.2 * streak;
    if (x < 3 || y < 3)
        b += 0.25;  // bevel towards the light
    if (x > 124 || y > 124)
        b -= 0.3;
    for (int rx : {10, 64, 117})
        for (int ry : {10, 117}) {
            double d = std::hypot(x - rx, y - ry);
            if (d < 4.5)
                b = 0.4 + 0.5 * (1 - d / 4.5) * (x < rx ? 1.0 : 0.6);
        }
    return ramp_colour(ramp_brass, b * light);
}

// Hammered copper with patches of verdigris.
uint8_t copper_plate(int x, int y, double light)
{
    double dents = tile_noise(x, y, 128, 8, 2, 31);
    double patina = tile_noise(x, y, 128, 4, 2, 37);
    if (patina > 0.68)
        return ramp_colour(ramp_teal, (0.3 + (patina - 0.68) * 1.5 + 0.15 * dents) * light);
    return ramp_colour(ramp_copper, (0.45 + 0.3 * dents) * light);
}

// Crystal facets: broad bright bands across a violet body (thin glowing
// veins would turn into specks on so small a surface).
uint8_t crystal_facet(int x, int y, double light)
{
    double band = 0.5 + 0.5 * std::sin((x + 2 * y) * 2 * pi / 64.0);
    double cloud = tile_noise(x, y, 128, 4, 2, 41);
    double b = 0.3 + 0.35 * band * cloud + 0.3 * cloud;
    return ramp_colour(ramp_violet, b * light);
}

// The dish: its inside rings of teal round a glowing feed (quadrants 0 and
// 2), its back ribbed brass (quadrants 1 and 3).
std::vector<uint8_t> dish_texture()
{
    std::vector<uint8_t> pixels(65536);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int tx = x % 128, ty = y % 128;
            double light = y < 128 ? 1.0 : 0.6;
            double r = std::hypot(tx - 63.5, ty - 63.5);
            uint8_t colour;
            if (x < 128) {
                if (r < 7)
                    colour = ramp_colour(ramp_glow, 1.0 - r / 14);
                else
                    colour = ramp_colour(ramp_teal, (0.3 + 0.3 * (0.5 + 0.5 * std::cos(r * 2 * pi / 18)) +
                                                     0.2 * (1 - r / 90)) * light);
            } else {
                double angle = std::atan2(ty - 63.5, tx - 63.5);
                double rib = 0.5 + 0.5 * std::cos(angle * 12);
                colour = ramp_colour(ramp_brass, (0.3 + 0.3 * rib + (std::fabs(r - 30) < 2 ? 0.25 : 0)) * light);
            }
            pixels[y * 256 + x] = colour;
        }
    return pixels;
}

// The hall's wall: courses of stone round a tall arched window onto the
// night, one bay per repeat.
std::vector<uint8_t> wall_texture()
{
    std::vector<uint8_t> pixels(65536);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double dx = x - 127.5;
            bool in_window = std::fabs(dx) < 38 && y > 40 && (y > 96 || std::hypot(dx, y - 96) < 38);
            bool in_frame = std::fabs(dx) < 44 && y > 34 && (y > 96 || std::hypot(dx, y - 96) < 44) && y < 236;
            uint8_t colour;
            if (in_window && y < 230) {
                double sky = 0.48 + 0.12 * (y - 40) / 190.0 + 0.1 * tile_noise(x, y, 256, 8, 1, 53);
                colour = ramp_colour(ramp_night, sky);
            } else if (in_frame) {
                // A frame of paler dressed stone: brass or stars beside the
                // night would scatter as specks of gold while the view pans.
                colour = ramp_colour(ramp_stone, 0.42 + 0.06 * tile_noise(x, y, 256, 8, 1, 61));
            } else {
                int course = y / 16;
                int brick_x = (x + (course % 2) * 24) % 48;
                // Bricks told apart by their tones, joined by shallow mortar.
                double b = 0.3 + 0.08 * tile_noise(x, y, 256, 8, 1, 67) + 0.03 * (hash(course, (x + (course % 2) * 24) / 48, 71) % 4);
                if (y % 16 < 3 || brick_x < 3)
                    b = 0.24;
                colour = ramp_colour(ramp_stone, b);
            }
            pixels[y * 256 + x] = colour;
        }
    return pixels;
}

}  // namespace

std::vector<Texture> make_textures()
{
    std::vector<Texture> textures(texture_count);
    textures[texture_floor] = Texture{"VornFlr.GIF", shaded(floor_slab)};
    textures[texture_wall] = Texture{"VornWal.GIF", wall_texture()};
    textures[texture_brass] = Texture{"VornBrs.GIF", shaded(brass_panel)};
    textures[texture_copper] = Texture{"VornCop.GIF", shaded(copper_plate)};
    textures[texture_crystal] = Texture{"VornCry.GIF", shaded(crystal_facet)};
    textures[texture_dish] = Texture{"VornDsh.GIF", dish_texture()};
    return textures;
}

std::vector<uint8_t> make_background()
{
    // Eight bands of 25 rows, one per ramp, ten columns per entry.
    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[y * 320 + x] = static_cast<uint8_t>((y / 25) * ramp_length + x / 10);
    return pixels;
}

}  // namespace vorn
