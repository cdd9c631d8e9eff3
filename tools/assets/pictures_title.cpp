// The title pictures: the logo and its reveal order, the "presents"
// caption and the full-screen title picture.
#include <algorithm>
#include <cmath>

#include "assets/field_tools.h"
#include "assets/noise.h"
#include "assets/palette_tools.h"
#include "assets/pictures.h"

namespace {

// The scene places the logo's top left corner at column 160, row 50 of the
// 640x480 frame: a picture 320 wide with its middle on row 190 is centred
// on the screen.
constexpr int logo_width = 320;
constexpr int logo_height = 380;
// The logo uses entries 0..63 only: 0 background, 1 rim, 2..63 the metal.
constexpr int logo_metal_first = 2;
constexpr int logo_metal_count = 62;

// Renders the largest size of `text` whose width fits `max_width`.
bool fit_text(const char* font, const std::string& text, int start_size, int max_width, int tracking,
              TextMask* mask, std::string* error)
{
    for (int size = start_size; size > 8; size -= 2) {
        if (!render_text(dejavu_font(font), size, text, tracking, mask, error))
            return false;
        if (mask->width <= max_width)
            return true;
    }
    return true;
}

// The height of the logo's relief: the bevelled word and a ring around it
// that passes behind the word at the top and in front of it at the bottom.
struct LogoShape {
    Field height;   // 0 outside, up to 1 on the crests
    Field inside;   // 1 inside the logo (word or ring), else 0
    Field band;     // 0 at the top of each part (word, ring tube) .. 1 at its bottom
    Field halo;     // 1 at the ring's outer edge, fading to 0 away from it
};

// The ring around the word: an ellipse tilted a little, drawn as a tube.
struct LogoRing {
    float a = 150.0f, b = 116.0f, tube = 7.0f, tilt = -0.07f;

    // The ring's distance at (x, y), its normalised radius r (1 on the
    // tube's centre line) and v (> 0 on the near, lower half).
    float distance(float x, float y, float* r, float* v) const
    {
        const float ct = std::cos(tilt), st = std::sin(tilt);
        float dxp = x - logo_width / 2.0f, dyp = y - logo_height / 2.0f;
        float u = dxp * ct + dyp * st;
        *v = -dxp * st + dyp * ct;
        // Distance to the ellipse, approximated through its radial scale.
        *r = std::sqrt(u * u / (a * a) + *v * *v / (b * b));
        float radial_scale = std::sqrt(u * u / (a * a * a * a) + *v * *v / (b * b * b * b)) + 1e-6f;
        return std::fabs(*r - 1.0f) / (radial_scale * *r + 1e-6f) * *r;
    }
};

// True when every inked pixel of the word lies inside the ring, clear of
// the tube by `gap` pixels, so that no letter is cut by it.
bool word_clears_ring(const Field& word_mask, const LogoRing& ring, float gap)
{
    for (int y = 0; y < word_mask.height; ++y)
        for (int x = 0; x < word_mask.width; ++x) {
            if (word_mask.at(x, y) <= 0.0f)
                continue;
            float r, v;
            float d = ring.distance(x + 0.5f, y + 0.5f, &r, &v);
            if (r >= 1.0f || d < ring.tube + gap)
                return false;
        }
    return true;
}

// The word's mask narrowed to `width` pixels (bilinear across columns):
// tall letters in the ring's width, like a condensed display face.
Field narrowed_word(const TextMask& word, int width, int x0, int y0)
{
    Field source(word.width, word.height);
    for (int y = 0; y < word.height; ++y)
        for (int x = 0; x < word.width; ++x)
            source.at(x, y) = word.at(x, y) / 255.0f;
    Field out(logo_width, logo_height);
    const float step = static_cast<float>(word.width) / width;
    for (int y = 0; y < word.height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = sample(source, (x + 0.5f) * step - 0.5f, static_cast<float>(y));
            out.at(x0 + x, y0 + y) = v >= 0.5f ? 1.0f : 0.0f;
        }
    return out;
}

bool logo_shape(LogoShape* shape, std::string* error)
{
    const LogoRing ring;
    // The largest word that fits inside the ring with room to spare,
    // rendered wide-spaced and narrowed to at most 250 pixels.
    TextMask word;
    Field word_mask;
    int wx = 0, wy = 0;
    for (int size = 120;; size -= 2) {
        if (!render_text(dejavu_font("DejaVuSerif-Bold.ttf"), size, "BROVANEL", size / 8, &word, error))
            return false;
        int width = std::min(word.width, 250);
        wx = (logo_width - width) / 2;
        wy = (logo_height - word.height) / 2;
        word_mask = narrowed_word(word, width, wx, wy);
        if (word_clears_ring(word_mask, ring, 4.0f))
            break;
        if (size <= 16) {
            *error = "logo1.GIF: the word does not fit inside the ring";
            return false;
        }
    }
    Field word_distance = inside_distance(word_mask);

    shape->height = Field(logo_width, logo_height);
    shape->inside = Field(logo_width, logo_height);
    shape->band = Field(logo_width, logo_height);
    shape->halo = Field(logo_width, logo_height);
    for (int y = 0; y < logo_height; ++y) {
        for (int x = 0; x < logo_width; ++x) {
            float r, v;
            float ring_distance = ring.distance(x, y, &r, &v);
            const float tube = ring.tube;
            float ring_h = ring_distance < tube ? std::sqrt(1.0f - (ring_distance / tube) * (ring_distance / tube)) : 0.0f;
            float word_in = word_mask.at(x, y);
            float word_h = word_in >= 0.5f ? std::min(1.0f, word_distance.at(x, y) / 4.0f) : 0.0f;
            bool ring_in_front = v > 0;
            float h = 0.0f;
            bool in = false;
            float band = 0.0f;
            if (ring_h > 0 && (ring_in_front || word_in < 0.5f)) {
                h = 0.6f + 0.4f * ring_h;
                in = true;
                band = 0.5f + 0.5f * (r - 1.0f) / (std::fabs(r - 1.0f) + 1e-6f) * (ring_distance / tube);
            } else if (word_in >= 0.5f) {
                h = word_h;
                in = true;
                band = static_cast<float>(y - wy) / word.height;
            }
            shape->band.at(x, y) = band;
            // A blue glow outside the ring, joined to its tube, fading out
            // before the picture's sides.
            if (r > 1.0f && ring_distance >= tube - 1.0f) {
                float fade = 1.0f - (ring_distance - tube) / 14.0f;
                float side = clamp01((std::min(x, logo_width - 1 - x) - 2.0f) / 8.0f);
                shape->halo.at(x, y) = clamp01(fade) * side;
            }
            shape->height.at(x, y) = h;
            shape->inside.at(x, y) = in ? 1.0f : 0.0f;
        }
    }
    return true;
}

std::vector<RampStop> chrome_stops()
{
    return {
        {0.00f, rgb8(8, 10, 40)},    {0.30f, rgb8(40, 70, 150)},  {0.47f, rgb8(190, 215, 255)},
        {0.50f, rgb8(70, 40, 50)},   {0.56f, rgb8(150, 80, 40)},  {0.75f, rgb8(250, 190, 90)},
        {1.00f, rgb8(255, 255, 235)},
    };
}

void make_logo(const LogoShape& shape, std::vector<PackPicture>* out)
{
    Canvas logo(logo_width, logo_height);
    logo.set_color(0, Rgb{});
    // The rim's own colour shows only while the logo fades out: a deep blue
    // just above black, so the glow burns out rather than switching colour.
    logo.set_color(1, rgb8(12, 16, 44));
    set_ramp(&logo, logo_metal_first, logo_metal_count, chrome_stops());

    Canvas threshold(logo_width, logo_height);
    for (int i = 0; i < 64; ++i) {
        float g = i / 63.0f;
        threshold.set_color(i, Rgb{g, g, g});
    }
    Field outer = shape.inside;
    blur(&outer, 1, 2, false);

    const float lx = -0.45f, ly = -0.65f, lz = 0.62f;
    for (int y = 0; y < logo_height; ++y) {
        for (int x = 0; x < logo_width; ++x) {
            int value = 0;
            bool rim = false;
            if (shape.inside.at(x, y) >= 0.5f) {
                float dx, dy;
                gradient_at(shape.height, x, y, &dx, &dy);
                float nx = -dx * 3.0f, ny = -dy * 3.0f, nz = 1.0f;
                float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                nx /= len;
                ny /= len;
                nz /= len;
                // Chrome: the horizon of the reflected sky runs across the
                // middle and bends with the surface normal.
                float t = 1.0f - shape.band.at(x, y) * 0.95f + ny * 0.25f - nx * 0.06f;
                float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
                float specular = std::pow(std::max(0.0f, diffuse), 24.0f);
                t = t * (0.75f + 0.25f * diffuse) + specular * 0.5f;
                value = ramp_index(t, logo_metal_first, logo_metal_count, x, y);
            } else if (shape.halo.at(x, y) > 0.05f) {
                float glow = shape.halo.at(x, y);
                value = ramp_index(0.02f + 0.26f * glow * glow, logo_metal_first, logo_metal_count, x, y);
            } else if (outer.at(x, y) > 0.05f) {
                value = 1;
                rim = true;
            }
            logo.at(x, y) = static_cast<uint8_t>(value);
            if (value == 0)
                continue;
            // Reveal order o: a diagonal sweep from the top left with a
            // ragged front; the rim leads the metal a little, so a white
            // edge runs ahead of the logo while entry 1 glows.
            float o = 0.72f * x / logo_width + 0.28f * y / logo_height;
            o += 0.10f * fractal_noise(x / 9.0f, y / 9.0f, 3, 0, 0, 4242u);
            if (rim)
                o -= 0.06f;
            o = clamp01(o * 0.9f + 0.05f);
            // A pixel shows once the falling level is below threshold -
            // value; thresholds above the value by 1 .. 255 - value.
            int span = 255 - value;
            int d = 1 + static_cast<int>((1.0f - o) * (span - 1));
            threshold.at(x, y) = static_cast<uint8_t>(value + d);
        }
    }
    for (int i = 0; i < 256; ++i) {
        float g = i / 255.0f;
        threshold.set_color(i, Rgb{g, g, g});
    }
    out->push_back({"logo1.GIF", PictureFormat::gif, logo, 64});
    out->push_back({"logof.GIF", PictureFormat::gif, threshold, 256});
}

bool make_presents(std::vector<PackPicture>* out, std::string* error)
{
    // Placed at column 220, row 200: 200 x 80 pixels centre it on the
    // screen, with the word as large as that width allows.
    TextMask text;
    if (!fit_text("DejaVuSerif-Italic.ttf", "presents", 60, 192, 1, &text, error))
        return false;
    const int w = 200, h = 80;
    Canvas c(w, h);
    set_ramp(&c, 0, 64,
             {{0.0f, Rgb{}}, {0.25f, rgb8(60, 20, 10)}, {0.6f, rgb8(220, 140, 50)}, {1.0f, rgb8(255, 245, 210)}});
    Field ink = mask_field(text, w, h, (w - text.width) / 2, (h - text.height) / 2);
    Field glow = ink;
    blur(&glow, 4, 3, false);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The letters carry a vertical sheen; the glow lies around them.
            float sheen = 0.75f + 0.25f * (1.0f - static_cast<float>(y) / h);
            float v = std::max(ink.at(x, y) * sheen, std::min(0.55f, glow.at(x, y) * 0.7f));
            c.at(x, y) = static_cast<uint8_t>(ramp_index(v, 0, 64, x, y));
        }
    }
    out->push_back({"presents.GIF", PictureFormat::gif, c, 64});
    return true;
}

// Sky, ringed planet, mountains and a lake at dusk, with the title.
bool make_title_backdrop(std::vector<PackPicture>* out, std::string* error)
{
    const int w = 640, h = 480, horizon = 318;
    FloatImage img(w, h);
    Rng rng(20240611u);
    const std::vector<RampStop> sky = {
        {0.0f, rgb8(6, 4, 28)}, {0.45f, rgb8(40, 22, 90)}, {0.75f, rgb8(150, 60, 110)}, {1.0f, rgb8(255, 150, 90)}};
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < w; ++x) {
            float t = static_cast<float>(y) / horizon;
            t += 0.04f * fractal_noise(x / 90.0f, y / 25.0f, 4, 0, 0, 77u);
            img.at(x, y) = ramp_color(sky, t);
        }
    // Stars, fading towards the horizon.
    for (int i = 0; i < 700; ++i) {
        int x = rng.below(w), y = rng.below(horizon);
        float b = rng.unit();
        float fade = 1.0f - static_cast<float>(y) / horizon;
        b = b * b * fade * fade;
        img.at(x, y) = add(img.at(x, y), Rgb{b, b, b * 0.9f});
    }
    // The planet: lit from the lower left (the set sun), banded surface.
    // Low on the right, its ring tilted down to the left: clear of the title.
    const float pcx = 500, pcy = 196, pr = 80;
    const float ring_in = 1.35f, ring_out = 2.1f, tilt = -0.25f;
    auto ring_at = [&](float x, float y, float* alpha) {
        float dx = x - pcx, dy = y - pcy;
        float u = dx * std::cos(tilt) + dy * std::sin(tilt);
        float v = (-dx * std::sin(tilt) + dy * std::cos(tilt)) / 0.22f;
        float r = std::sqrt(u * u + v * v) / pr;
        *alpha = 0.0f;
        if (r > ring_in && r < ring_out) {
            float band = 0.55f + 0.45f * std::sin(r * 40.0f) * std::sin(r * 13.0f);
            *alpha = band * smoothstep(ring_in, ring_in + 0.05f, r) * (1.0f - smoothstep(ring_out - 0.1f, ring_out, r));
        }
        return v;  // > 0: the near half of the ring
    };
    for (int y = 0; y < horizon; ++y) {
        for (int x = 0; x < w; ++x) {
            float ring_alpha;
            float v = ring_at(x + 0.5f, y + 0.5f, &ring_alpha);
            Rgb c = img.at(x, y);
            float dx = (x - pcx) / pr, dy = (y - pcy) / pr;
            float d2 = dx * dx + dy * dy;
            Rgb ring_color = mix(rgb8(120, 90, 140), rgb8(255, 210, 170), ring_alpha);
            if (v <= 0 && ring_alpha > 0)
                c = mix(c, ring_color, ring_alpha * 0.8f);
            if (d2 < 1.0f) {
                float nz = std::sqrt(1.0f - d2);
                float light = std::max(0.0f, -0.55f * dx + 0.35f * dy + 0.75f * nz);
                float lat = dy + 0.25f * dx;
                float bands = 0.5f + 0.5f * fractal_noise(lat * 6.0f, dx * 0.6f, 4, 0, 0, 9u);
                Rgb surface = mix(rgb8(90, 60, 120), rgb8(250, 190, 150), bands);
                Rgb lit = scale(surface, 0.08f + 0.95f * light);
                float edge = smoothstep(1.0f, 0.97f, d2);
                c = mix(c, lit, edge);
                // Atmosphere rim on the lit side.
                c = add(c, scale(rgb8(255, 140, 120), std::pow(1.0f - nz, 3.0f) * light * 0.6f));
            }
            if (v > 0 && ring_alpha > 0)
                c = mix(c, ring_color, ring_alpha * 0.85f);
            img.at(x, y) = c;
        }
    }
    // Three mountain ranges, the far ones paler (haze towards the sky).
    const Rgb haze = rgb8(200, 110, 110);
    for (int layer = 0; layer < 3; ++layer) {
        float base = horizon - 70.0f + layer * 28.0f;
        float amp = 95.0f - layer * 25.0f;
        Rgb dark = mix(rgb8(8, 4, 20), haze, 0.42f - layer * 0.2f);
        for (int x = 0; x < w; ++x) {
            float ridge = ridged_noise(x / (180.0f - layer * 40.0f), layer * 3.7f, 5, 0, 0, 300u + layer);
            float top = base - amp * ridge + 25.0f;
            for (int y = std::max(0, static_cast<int>(top)); y < horizon; ++y) {
                float shade = 0.8f + 0.2f * fractal_noise(x / 15.0f, y / 15.0f, 3, 0, 0, 500u + layer);
                float rim = std::max(0.0f, 1.0f - (y - top) / 6.0f) * (0.25f - layer * 0.05f);
                img.at(x, y) = add(scale(dark, shade), scale(haze, rim));
            }
        }
    }
    // The lake mirrors the sky and the mountains, darker and rippled.
    for (int y = horizon; y < h; ++y) {
        float depth = static_cast<float>(y - horizon) / (h - horizon);
        for (int x = 0; x < w; ++x) {
            float ripple = 3.0f * depth * fractal_noise(x / 40.0f, y / 3.0f, 3, 0, 0, 600u);
            int sy = 2 * horizon - y - 1 + static_cast<int>(ripple);
            int sx = std::clamp(x + static_cast<int>(ripple * 2.0f), 0, w - 1);
            sy = std::clamp(sy, 0, horizon - 1);
            Rgb c = scale(img.at(sx, sy), 0.55f - 0.25f * depth);
            img.at(x, y) = add(c, rgb8(2, 4, 16));
        }
    }
    // The title in gold with a warm glow.
    TextMask title;
    if (!fit_text("DejaVuSerif-Bold.ttf", "BROVANEL", 92, 420, 6, &title, error))
        return false;
    Field ink = mask_field(title, w, h, 36, 52);
    Field glow = ink;
    blur(&glow, 6, 3, false);
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = add(img.at(x, y), scale(rgb8(255, 120, 60), glow.at(x, y) * 0.9f));
            float t = ink.at(x, y);
            if (t > 0) {
                float sheen = static_cast<float>(y - 52) / title.height;
                Rgb gold = ramp_color({{0.0f, rgb8(255, 250, 220)}, {0.5f, rgb8(255, 200, 90)}, {1.0f, rgb8(170, 80, 30)}},
                                      sheen);
                c = mix(c, gold, t);
            }
            img.at(x, y) = c;
        }
    TextMask sub;
    if (!render_text(dejavu_font("DejaVuSans.ttf"), 17, "a real-time journey in eight scenes", 1, &sub, error))
        return false;
    Field sub_ink = mask_field(sub, w, h, 36 + (title.width - sub.width) / 2, 52 + title.height + 16);
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < w; ++x)
            img.at(x, y) = mix(img.at(x, y), rgb8(255, 220, 200), sub_ink.at(x, y) * 0.85f);

    Canvas c(w, h);
    reduce_colors(img, &c, 0, 256, true);
    out->push_back({"present.GIF", PictureFormat::gif, c, 256});
    return true;
}

}  // namespace

bool make_title_pictures(std::vector<PackPicture>* out, std::string* error)
{
    LogoShape shape;
    if (!logo_shape(&shape, error))
        return false;
    make_logo(shape, out);
    return make_title_backdrop(out, error) && make_presents(out, error);
}
