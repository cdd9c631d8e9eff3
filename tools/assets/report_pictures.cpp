// The report's readings of the pictures: the gallery's photos, the glyph
// tunnel's texture and the order of the logo's reveal.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "assets/pack_report.h"
#include "core/failure.h"
#include "data/gif.h"
#include "data/picture_limit.h"

namespace {

const char* const gallery_photos[] = {"fot1.gif", "ovalt.gif", "fot2.gif",  "qek.gif",   "fot3.gif",  "yrno.gif",
                                      "fot4.gif", "pemsa.gif", "fot5.gif", "dravil.gif", "fenwur.gif"};

Picture* load_named(const char* name, std::string* error)
{
    Picture* p = load_gif(name, decoder_limit());
    if (!p)
        *error = std::string(name) + ": " + load_failure();
    return p;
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
    double plain = n ? std::sqrt(std::max(0.0, s2 / n - (s1 / n) * (s1 / n))) : 0.0;
    double blurred = n ? std::sqrt(std::max(0.0, b2 / n - (b1 / n) * (b1 / n))) : 0.0;
    return {sum / p.pixel_count, static_cast<double>(lit) / p.pixel_count, plain > 0 ? blurred / plain : 0.0};
}

}  // namespace

// Each photo should read at a glance through the scene's dimming: bright on
// average, a subject that fills a good part of the frame, and features
// large enough to survive a blur of a few pixels.
bool read_gallery_photos(std::vector<PackReading>* readings, std::string* error)
{
    for (const char* name : gallery_photos) {
        Picture* p = load_named(name, error);
        if (!p)
            return false;
        PhotoReading r = read_photo(*p);
        delete_picture(p);
        readings->push_back({name, "mean value (the light it adds)", r.mean, 40.0});
        readings->push_back({name, "share lit to half its brightest", r.lit_share, 0.12});
        readings->push_back({name, "share of its spread after a 9x9 blur", r.coarse_share, 0.55});
    }
    return true;
}

// The glyph tunnel's texture fills the screen behind the glyphs: its
// brightness should span the ramp (a wide spread, dark and bright texels
// both common) with structure a viewer sees at the scene's zoom, not grain.
bool read_tunnel_texture(std::vector<PackReading>* readings, std::string* error)
{
    Picture* p = load_named("TUNROTX1.GIF", error);
    if (!p)
        return false;
    if (p->width != 256 || p->height != 256) {
        *error = "TUNROTX1.GIF: " + std::to_string(p->width) + "x" + std::to_string(p->height) + ", not 256x256";
        delete_picture(p);
        return false;
    }
    std::vector<double> light(p->pixel_count);
    for (int i = 0; i < p->pixel_count; ++i)
        light[i] = palette_luminance(p->palette, p->pixels[i]);
    delete_picture(p);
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
    readings->push_back({"TUNROTX1.GIF", "spread of brightness (of 63)", spread, 16.0});
    readings->push_back({"TUNROTX1.GIF", "10%..90% brightness span (of 63)", high - low, 35.0});
    readings->push_back({"TUNROTX1.GIF", "share of the spread after a 5x5 blur", spread > 0 ? blurred / spread : 0.0,
                         0.7});
    return true;
}

// The logo's reveal copies a pixel once the level falls below threshold -
// value: the order should spread over the reveal rather than show all at
// once, with some pixels early (margin over 192) and some late (under 64).
bool read_logo_reveal(std::vector<PackReading>* readings, std::string* error)
{
    Picture* logo = load_named("logo1.GIF", error);
    if (!logo)
        return false;
    Picture* threshold = load_named("logof.GIF", error);
    if (!threshold) {
        delete_picture(logo);
        return false;
    }
    int early = 0, late = 0, shown = 0;
    if (logo->pixel_count == threshold->pixel_count) {
        for (int i = 0; i < logo->pixel_count; ++i) {
            if (logo->pixels[i] == 0)
                continue;
            ++shown;
            int margin = threshold->pixels[i] - logo->pixels[i];
            early += margin > 192;
            late += margin < 64;
        }
    }
    delete_picture(logo);
    delete_picture(threshold);
    if (shown == 0) {
        *error = "logo1.GIF and logof.GIF: no logo pixel to reveal, or pictures of different sizes";
        return false;
    }
    readings->push_back({"logo reveal", "share of the logo shown early", static_cast<double>(early) / shown, 0.05, true});
    readings->push_back({"logo reveal", "share of the logo shown late", static_cast<double>(late) / shown, 0.05, true});
    return true;
}
