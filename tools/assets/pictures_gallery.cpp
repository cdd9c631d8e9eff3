// The gallery's pictures. The wide background "battle2.gif" carries the
// palette of the whole scene: one ramp from black through blue, magenta
// and orange to white, so that a larger index is always a brighter colour.
// The eleven photos have no colours of their own: their values are added
// to the background's indices, so each is drawn as light (0 = none) and
// stays low enough to leave headroom over the background.
#include <algorithm>
#include <cmath>

#include "assets/field_tools.h"
#include "assets/noise.h"
#include "assets/palette_tools.h"
#include "assets/pictures.h"

namespace {

constexpr int photo_width = 320;
constexpr int photo_height = 200;
// The scene adds a photo's values to the background's and shows a rising
// photo up to 6 below its values: the background stays dark and the photos
// use the rest of the ramp, lifted in the mid-tones, on a faint panel of
// their own so that each reads as a picture at a glance.
constexpr float photo_peak = 160.0f;      // brightest value a photo adds
constexpr float background_peak = 118.0f;  // brightest background index
constexpr float photo_gamma = 0.5f;
constexpr float photo_panel = 0.16f;

const std::vector<RampStop>& gallery_ramp()
{
    static const std::vector<RampStop> stops = {
        {0.00f, rgb8(0, 0, 0)},       {0.14f, rgb8(10, 14, 52)},   {0.32f, rgb8(52, 40, 130)},
        {0.50f, rgb8(160, 60, 150)},  {0.68f, rgb8(245, 120, 70)}, {0.84f, rgb8(255, 215, 110)},
        {1.00f, rgb8(255, 255, 255)},
    };
    return stops;
}

void set_gallery_palette(Canvas* c)
{
    set_ramp(c, 0, 256, gallery_ramp());
}

float vignette(int x, int y);

// Light intensity 0..1 to photo values, dithered between levels.
PackPicture photo_from(const char* name, const Field& light)
{
    Canvas c(photo_width, photo_height);
    set_gallery_palette(&c);
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float lifted = std::pow(clamp01(light.at(x, y)), photo_gamma);
            float v = std::max(lifted, photo_panel * vignette(x, y)) * photo_peak;
            int base = static_cast<int>(v);
            c.at(x, y) = static_cast<uint8_t>(base + ((v - base) > bayer4(x, y) ? 1 : 0));
        }
    return {name, PictureFormat::gif, c, 256};
}

// A soft vignette so that a photo's edges melt into the background.
float vignette(int x, int y)
{
    float u = (x + 0.5f) / photo_width * 2.0f - 1.0f, v = (y + 0.5f) / photo_height * 2.0f - 1.0f;
    return smoothstep(1.0f, 0.75f, std::max(std::fabs(u), std::fabs(v)));
}

// Spheres over a chequered floor, ray-traced with one bounce.
Field spheres_photo()
{
    struct Sphere {
        float x, y, z, r, shine;
    };
    // Three large spheres that fill the frame, on tiles two units wide.
    const Sphere spheres[] = {{-1.25f, 1.05f, 4.4f, 1.05f, 0.6f}, {1.35f, 1.25f, 5.2f, 1.25f, 0.7f},
                              {0.1f, 0.55f, 3.1f, 0.55f, 0.5f}};
    const float lx = -0.5f, ly = 0.8f, lz = -0.35f;
    Field f(photo_width, photo_height);
    auto trace = [&](float ox, float oy, float oz, float dx, float dy, float dz, int depth, auto&& self) -> float {
        float best = 1e9f;
        int hit = -1;
        for (int i = 0; i < 3; ++i) {
            const Sphere& s = spheres[i];
            float px = ox - s.x, py = oy - s.y, pz = oz - s.z;
            float b = px * dx + py * dy + pz * dz;
            float c = px * px + py * py + pz * pz - s.r * s.r;
            float disc = b * b - c;
            if (disc > 0) {
                float t = -b - std::sqrt(disc);
                if (t > 1e-3f && t < best) {
                    best = t;
                    hit = i;
                }
            }
        }
        float floor_t = dy < 0 ? -oy / dy : 1e9f;
        if (hit < 0 && floor_t >= 1e9f)
            return 0.02f + 0.1f * std::max(0.0f, dy);  // dark sky
        if (hit < 0 || floor_t < best) {
            float hx = ox + dx * floor_t, hz = oz + dz * floor_t;
            bool check = (static_cast<int>(std::floor(hx * 0.5f)) + static_cast<int>(std::floor(hz * 0.5f))) & 1;
            float fade = std::exp(-0.08f * floor_t);
            float base = (check ? 0.7f : 0.12f) * fade;
            // Soft shadow of the spheres under the light.
            for (const Sphere& s : spheres) {
                float ddx = hx - s.x, ddz = hz - s.z;
                float d = std::sqrt(ddx * ddx + ddz * ddz);
                base *= 0.45f + 0.55f * smoothstep(s.r * 0.6f, s.r * 1.3f, d);
            }
            if (depth < 1)
                base += 0.3f * self(hx, 0.0f, hz, dx, -dy, dz, depth + 1, self) * fade;
            return base;
        }
        const Sphere& s = spheres[hit];
        float hx = ox + dx * best, hy = oy + dy * best, hz = oz + dz * best;
        float nx = (hx - s.x) / s.r, ny = (hy - s.y) / s.r, nz = (hz - s.z) / s.r;
        float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
        float dot = dx * nx + dy * ny + dz * nz;
        float rx = dx - 2 * dot * nx, ry = dy - 2 * dot * ny, rz = dz - 2 * dot * nz;
        float specular = std::pow(std::max(0.0f, rx * lx + ry * ly + rz * lz), 40.0f);
        float c = 0.1f + 0.6f * diffuse + specular;
        if (depth < 2)
            c += s.shine * 0.5f * self(hx, hy, hz, rx, ry, rz, depth + 1, self);
        return c;
    };
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float dx = (x - 160.0f) / 200.0f, dy = -(y - 90.0f) / 200.0f - 0.12f, dz = 1.0f;
            float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            f.at(x, y) = trace(0.0f, 1.6f, 0.0f, dx / len, dy / len, dz / len, 0, trace) * vignette(x, y);
        }
    return f;
}

// An oval bevelled frame with a Julia set inside.
Field oval_photo()
{
    Field f(photo_width, photo_height);
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float u = (x - 160.0f) / 140.0f, v = (y - 100.0f) / 88.0f;
            float r = std::sqrt(u * u + v * v);
            float value = 0.0f;
            if (r < 0.9f) {
                float zr = u * 1.5f, zi = v * 1.0f;
                int i = 0;
                for (; i < 120 && zr * zr + zi * zi < 16.0f; ++i) {
                    float t = zr * zr - zi * zi - 0.745f;
                    zi = 2 * zr * zi + 0.113f;
                    zr = t;
                }
                float smooth = i < 120 ? i + 1 - std::log2(std::log2(zr * zr + zi * zi) * 0.5f) : 0.0f;
                // The set itself lit as one large shape, its outside a
                // smooth glow towards it.
                value = i < 120 ? std::pow(smooth / 120.0f, 1.2f) * 0.6f : 0.85f;
            }
            // The frame: a rounded tube lit from the top left.
            float d = std::fabs(r - 0.95f) / 0.05f;
            if (d < 1.0f) {
                float h = std::sqrt(1.0f - d * d);
                float side = (r - 0.95f) >= 0 ? 1.0f : -1.0f;
                float lit = 0.5f + 0.5f * (-(u + v) * 0.7f * side * std::sqrt(1.0f - h * h) + h);
                value = 0.25f + 0.6f * lit;
            }
            f.at(x, y) = value;
        }
    return f;
}

// A lit height-field landscape at night, drawn front to back column by
// column (each column keeps the highest row drawn so far).
Field mountains_photo()
{
    Field f(photo_width, photo_height);
    const float horizon = 70.0f, eye = 4.2f;
    auto terrain = [](float x, float z) { return ridged_noise(x * 0.07f, z * 0.07f, 3, 0, 0, 8080u) * 4.0f; };
    for (int x = 0; x < photo_width; ++x) {
        int ymax = photo_height;
        for (float z = 2.0f; z < 90.0f; z *= 1.006f) {
            float wx = (x - 160.0f) / 160.0f * z;
            float h = terrain(wx, z);
            int row = static_cast<int>(horizon + (eye - h) / z * 140.0f);
            if (row >= ymax)
                continue;
            // Light from the far left: compare with the ground a step nearer
            // the light.
            float slope = (h - terrain(wx - 0.15f, z + 0.1f)) / 0.15f;
            float shade = clamp01(0.4f + 0.45f * slope) * std::exp(-z * 0.015f) + 0.04f;
            float snow = smoothstep(2.6f, 3.3f, h) * 0.35f * std::exp(-z * 0.02f);
            if (ymax == photo_height)
                shade = snow = 0.02f;  // the unseen ground below the first ridge stays dark
            for (int y = std::max(row, 0); y < ymax; ++y)
                f.at(x, y) = shade + snow;
            ymax = std::max(row, 0);
        }
        for (int y = 0; y < ymax; ++y)
            f.at(x, y) = 0.06f + 0.3f * std::exp(-std::fabs(y - horizon) / 40.0f);
    }
    // A crescent moon.
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float d1 = std::hypot(x - 235.0f, y - 42.0f), d2 = std::hypot(x - 251.0f, y - 34.0f);
            if (d1 < 30.0f && d2 > 27.0f && f.at(x, y) < 0.4f)
                f.at(x, y) = 0.95f;
            f.at(x, y) *= vignette(x, y);
        }
    return f;
}

// The Mandelbrot set, its edge glowing.
Field mandelbrot_photo()
{
    Field f(photo_width, photo_height);
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            double cr = -0.62 + (x - 160.0) / 320.0 * 2.7, ci = (y - 100.0) / 320.0 * 2.7;
            double zr = 0, zi = 0;
            int i = 0;
            for (; i < 200 && zr * zr + zi * zi < 64.0; ++i) {
                double t = zr * zr - zi * zi + cr;
                zi = 2 * zr * zi + ci;
                zr = t;
            }
            float v = 0.0f;
            if (i < 200) {
                double smooth = i + 1 - std::log2(std::log2(zr * zr + zi * zi) * 0.5);
                v = static_cast<float>(std::pow(std::max(0.0, smooth) / 40.0, 1.3));
                v = std::min(v, 1.0f);
            } else {
                v = 0.7f;  // the set itself, one large lit shape
            }
            f.at(x, y) = v * vignette(x, y);
        }
    return f;
}

// A torus, sphere-traced and lit, with a glow around it.
Field torus_photo()
{
    Field f(photo_width, photo_height);
    const float ca = std::cos(0.9f), sa = std::sin(0.9f), cb = std::cos(0.4f), sb = std::sin(0.4f);
    auto sdf = [&](float x, float y, float z) {
        // Rotate the point into the torus' frame.
        float y1 = y * ca - z * sa, z1 = y * sa + z * ca;
        float x2 = x * cb - y1 * sb, y2 = x * sb + y1 * cb;
        float q = std::sqrt(x2 * x2 + z1 * z1) - 1.3f;
        return std::sqrt(q * q + y2 * y2) - 0.6f;
    };
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float dx = (x - 160.0f) / 160.0f, dy = -(y - 100.0f) / 160.0f, dz = 1.0f;
            float len = std::sqrt(dx * dx + dy * dy + dz * dz);
            dx /= len;
            dy /= len;
            dz /= len;
            float t = 0.0f, nearest = 1e9f, v = 0.0f;
            for (int i = 0; i < 80; ++i) {
                float d = sdf(dx * t, dy * t, dz * t - 4.2f);
                nearest = std::min(nearest, d);
                if (d < 1e-3f) {
                    float px = dx * t, py = dy * t, pz = dz * t - 4.2f, e = 1e-3f;
                    float nx = sdf(px + e, py, pz) - sdf(px - e, py, pz);
                    float ny = sdf(px, py + e, pz) - sdf(px, py - e, pz);
                    float nz = sdf(px, py, pz + e) - sdf(px, py, pz - e);
                    float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
                    nx /= nl;
                    ny /= nl;
                    nz /= nl;
                    float diffuse = std::max(0.0f, -0.5f * nx + 0.7f * ny - 0.5f * nz);
                    float rim = std::pow(1.0f - std::fabs(nx * dx + ny * dy + nz * dz), 3.0f);
                    float stripes = 0.8f + 0.2f * std::sin(std::atan2(pz, px) * 24.0f);
                    v = (0.3f + 0.7f * diffuse) * stripes + 0.4f * rim;
                    break;
                }
                t += d;
                if (t > 10.0f)
                    break;
            }
            if (v == 0.0f)
                v = 0.5f * std::exp(-nearest * 3.0f);
            f.at(x, y) = v * vignette(x, y);
        }
    return f;
}

// Nebula clouds and stars.
Field nebula_photo()
{
    Field f(photo_width, photo_height);
    Rng rng(1234567u);
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float n = fractal_noise(x / 70.0f, y / 70.0f, 6, 0, 0, 3131u, 0.55f);
            float wisps = ridged_noise(x / 110.0f + 3.0f, y / 60.0f, 5, 0, 0, 4141u);
            float v = std::max(0.0f, n * 0.7f + 0.3f) * 0.9f + wisps * wisps * 0.6f;
            f.at(x, y) = v * v * 1.3f;
        }
    for (int i = 0; i < 350; ++i) {
        int x = rng.below(photo_width), y = rng.below(photo_height);
        float b = rng.unit();
        f.at(x, y) += b * b * 0.9f;
        if (b > 0.93f) {  // the brightest stars get a cross of light
            for (int k = 1; k < 6; ++k) {
                float fall = 0.5f * b / k;
                for (auto [ox, oy] : {std::pair{k, 0}, {-k, 0}, {0, k}, {0, -k}})
                    if (x + ox >= 0 && x + ox < photo_width && y + oy >= 0 && y + oy < photo_height)
                        f.at(x + ox, y + oy) += fall;
            }
        }
    }
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x)
            f.at(x, y) *= vignette(x, y);
    return f;
}

// A city skyline at night: lit windows, a reflection in the water.
Field city_photo()
{
    Field f(photo_width, photo_height);
    Rng rng(777u);
    const int waterline = 150;
    std::vector<int> top(photo_width, waterline);
    std::vector<int> building(photo_width, -1);
    int x = 0, id = 0;
    while (x < photo_width) {
        int w = 34 + rng.below(30);
        int h = 40 + rng.below(70);
        if (rng.below(5) == 0)
            h += 30;  // a tower now and then
        for (int i = x; i < std::min(photo_width, x + w); ++i) {
            if (waterline - h < top[i]) {
                top[i] = waterline - h;
                building[i] = id;
            }
        }
        x += w - rng.below(8);
        ++id;
    }
    for (int y = 0; y < waterline; ++y)
        for (int xx = 0; xx < photo_width; ++xx) {
            float sky = 0.1f + 0.45f * std::pow(static_cast<float>(y) / waterline, 2.0f);
            if (y < top[xx]) {
                f.at(xx, y) = sky;
                continue;
            }
            // Windows: a grid per building, each lit or dark by a hash.
            int b = building[xx];
            int wx = (xx + b * 3) / 14, wy = y / 16;
            bool in_window = ((xx + b * 3) % 14) > 3 && (y % 16) > 5;
            uint32_t h = hash2(wx, wy, static_cast<uint32_t>(b) * 31u + 5u);
            float lit = (h & 7) < 5 ? 0.7f + 0.3f * ((h >> 8) & 255) / 255.0f : 0.0f;
            f.at(xx, y) = in_window ? lit : 0.03f;
        }
    // The reflection: each row of water smears the row it mirrors sideways
    // into streaks of light, brighter on the crests of the ripples.
    for (int y = waterline; y < photo_height; ++y) {
        int sy = std::clamp(2 * waterline - y, 0, waterline - 1);
        float ripple = 0.75f + 0.25f * std::sin(y * 1.7f);
        for (int xx = 0; xx < photo_width; ++xx) {
            float sum = 0.0f;
            for (int k = -4; k <= 4; ++k)
                sum += f.at(std::clamp(xx + k, 0, photo_width - 1), sy);
            f.at(xx, y) = sum / 9.0f * 0.95f * ripple * (1.0f - (y - waterline) / 70.0f);
        }
    }
    for (int y = 0; y < photo_height; ++y)
        for (int xx = 0; xx < photo_width; ++xx)
            f.at(xx, y) *= vignette(xx, y);
    return f;
}

// A spiral galaxy: two logarithmic arms of stars and dust.
Field galaxy_photo()
{
    Field f(photo_width, photo_height);
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float u = (x - 160.0f) / 125.0f, v = (y - 100.0f) / 80.0f;
            // Tilt: the disc is seen at an angle, rotated a little.
            float ru = u * 0.94f + v * 0.34f, rv = -u * 0.34f + v * 0.94f;
            float r = std::sqrt(ru * ru + rv * rv) + 1e-4f;
            float a = std::atan2(rv, ru);
            float arm = std::cos(2.0f * (a - std::log(r) * 2.6f));
            float arms = std::pow(0.5f + 0.5f * arm, 2.0f) * std::exp(-r * 0.8f);
            float dust = 0.7f + 0.3f * fractal_noise(x / 12.0f, y / 12.0f, 4, 0, 0, 999u);
            float core = std::exp(-r * r * 5.0f);
            f.at(x, y) = (arms * 1.2f * dust + core * 0.9f + 0.03f * std::exp(-r)) * vignette(x, y);
        }
    Rng rng(31337u);
    for (int i = 0; i < 250; ++i) {
        int x = rng.below(photo_width), y = rng.below(photo_height);
        float b = rng.unit();
        f.at(x, y) += b * b * b * 0.8f;
    }
    return f;
}

// The moon over the sea, its light broken on the waves.
Field sea_photo()
{
    Field f(photo_width, photo_height);
    const int horizon = 95;
    const float mx = 190.0f, my = 50.0f, mr = 36.0f;
    for (int y = 0; y < photo_height; ++y)
        for (int x = 0; x < photo_width; ++x) {
            float v;
            if (y < horizon) {
                float d = std::hypot(x - mx, y - my);
                v = 0.08f + 0.45f * std::exp(-d / 60.0f);
                if (d < mr) {
                    float crater = 0.85f + 0.15f * fractal_noise(x / 14.0f, y / 14.0f, 2, 0, 0, 55u);
                    v = 0.95f * crater;
                }
                v += 0.06f * std::max(0.0f, fractal_noise(x / 60.0f, y / 12.0f, 4, 0, 0, 66u));
            } else {
                float depth = static_cast<float>(y - horizon + 1);
                float wave = fractal_noise(x / (14.0f + depth * 0.6f), depth * depth * 0.004f, 2, 0, 0, 77u);
                float path = std::exp(-std::pow((x - mx) / (30.0f + depth * 1.2f), 2.0f));
                float glint = smoothstep(0.15f, 0.55f, wave) * path;
                v = 0.06f + 0.2f * path + 0.75f * glint + 0.1f * std::max(0.0f, wave);
            }
            f.at(x, y) = v * vignette(x, y);
        }
    return f;
}

// The dragon curve, drawn as a glowing line, scaled to fill the photo.
Field dragon_photo()
{
    // Turn sequence: at step n the turn is decided by the bit above the
    // lowest set bit of n.
    const int steps = 1 << 12;
    std::vector<std::pair<int, int>> points;
    int x = 0, y = 0, dir = 0;
    const int dxs[4] = {1, 0, -1, 0}, dys[4] = {0, 1, 0, -1};
    points.push_back({0, 0});
    for (int n = 1; n <= steps; ++n) {
        x += dxs[dir];
        y += dys[dir];
        points.push_back({x, y});
        int m = n;
        while ((m & 1) == 0)
            m >>= 1;
        dir = (m & 2) ? (dir + 3) % 4 : (dir + 1) % 4;
    }
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    for (auto [px, py] : points) {
        min_x = std::min(min_x, px);
        max_x = std::max(max_x, px);
        min_y = std::min(min_y, py);
        max_y = std::max(max_y, py);
    }
    float s = std::min(280.0f / (max_x - min_x), 170.0f / (max_y - min_y));
    float ox = (photo_width - (max_x - min_x) * s) / 2 - min_x * s;
    float oy = (photo_height - (max_y - min_y) * s) / 2 - min_y * s;
    Field ink(photo_width, photo_height);
    for (size_t i = 1; i < points.size(); ++i) {
        for (int k = 0; k <= 8; ++k) {
            float t = k / 8.0f;
            float px = ox + s * (points[i - 1].first + (points[i].first - points[i - 1].first) * t);
            float py = oy + s * (points[i - 1].second + (points[i].second - points[i - 1].second) * t);
            int ix = static_cast<int>(px), iy = static_cast<int>(py);
            // The ink brightens along the curve, so the latest segment over a
            // pixel is its brightest: kept by max, not by the order of the
            // writes, which GCC's -O3 loop unroll-and-jam changes.
            if (ix >= 0 && iy >= 0 && ix < photo_width && iy < photo_height)
                ink.at(ix, iy) = std::max(ink.at(ix, iy), 0.4f + 0.6f * static_cast<float>(i) / points.size());
        }
    }
    Field glow = ink;
    blur(&glow, 3, 3, false);
    Field f(photo_width, photo_height);
    for (int yy = 0; yy < photo_height; ++yy)
        for (int xx = 0; xx < photo_width; ++xx)
            f.at(xx, yy) = (ink.at(xx, yy) * 0.55f + glow.at(xx, yy) * 1.3f) * vignette(xx, yy);
    return f;
}

// Barnsley's fern, by the chaos game, with density as light.
Field fern_photo()
{
    Field count(photo_width, photo_height);
    Rng rng(4711u);
    float x = 0, y = 0;
    for (int i = 0; i < 300000; ++i) {
        float r = rng.unit(), nx, ny;
        if (r < 0.01f) {
            nx = 0;
            ny = 0.16f * y;
        } else if (r < 0.86f) {
            nx = 0.85f * x + 0.04f * y;
            ny = -0.04f * x + 0.85f * y + 1.6f;
        } else if (r < 0.93f) {
            nx = 0.2f * x - 0.26f * y;
            ny = 0.23f * x + 0.22f * y + 1.6f;
        } else {
            nx = -0.15f * x + 0.28f * y;
            ny = 0.26f * x + 0.24f * y + 0.44f;
        }
        x = nx;
        y = ny;
        // Lay the fern on its side, curving across the picture.
        int px = static_cast<int>(30 + y * 27.0f), py = static_cast<int>(105 - x * 30.0f - y * 3.0f);
        if (i > 20 && px >= 0 && py >= 0 && px < photo_width && py < photo_height)
            count.at(px, py) += 1.0f;
    }
    Field glow = count;
    blur(&glow, 4, 2, false);
    Field f(photo_width, photo_height);
    for (int yy = 0; yy < photo_height; ++yy)
        for (int xx = 0; xx < photo_width; ++xx) {
            float v = 1.0f - std::exp(-count.at(xx, yy) * 0.25f);
            f.at(xx, yy) = (v * 0.9f + std::min(1.0f, glow.at(xx, yy) * 0.08f)) * vignette(xx, yy);
        }
    return f;
}

// The panorama: a moonlit night sky with a nebula band and stars over
// ranges of mountains and a walled town with lit windows; blue and violet
// rather than black, so the scene reads on a monitor in a lit room, yet
// low enough in the ramp that the photos' light reads on top of it.
PackPicture background()
{
    const int w = 2855, h = 480;
    Canvas c(w, h);
    set_gallery_palette(&c);
    Field v(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A moonlit night: deep blue overhead, paler towards the hills.
            float sky = 0.57f + 0.20f * std::pow(static_cast<float>(y) / h, 2.0f);
            // The nebula band winds along the panorama.
            float band_y = 150.0f + 60.0f * std::sin(x / 420.0f) + 30.0f * std::sin(x / 130.0f);
            float band = std::exp(-std::pow((y - band_y) / 70.0f, 2.0f));
            float cloud = fractal_noise(x / 160.0f, y / 90.0f, 5, 0, 0, 2020u, 0.55f);
            float wisps = ridged_noise(x / 200.0f, y / 70.0f, 4, 0, 0, 2121u);
            sky += band * (0.35f * (0.5f + 0.5f * cloud) + 0.4f * wisps * wisps);
            v.at(x, y) = sky;
        }
    Rng rng(90210u);
    for (int i = 0; i < 5200; ++i) {
        int x = rng.below(w), y = rng.below(h * 3 / 4);
        float b = rng.unit();
        v.at(x, y) += 0.3f + 0.7f * b * b;
    }
    // Mountain ranges, far (lighter) to near (darkest).
    for (int layer = 0; layer < 3; ++layer) {
        float base = 330.0f + layer * 45.0f;
        float amp = 150.0f - layer * 40.0f;
        float tone = 0.58f - layer * 0.12f;
        for (int x = 0; x < w; ++x) {
            float ridge = ridged_noise(x / (300.0f - layer * 80.0f), layer * 5.3f, 6, 0, 0, 6060u + layer);
            int top = static_cast<int>(base - amp * ridge + 40.0f);
            for (int y = std::max(0, top); y < h; ++y) {
                float rock = 0.85f + 0.15f * fractal_noise(x / 20.0f, y / 20.0f, 3, 0, 0, 7070u + layer);
                float rim = std::max(0.0f, 1.0f - (y - top) / 4.0f) * (0.25f - layer * 0.07f);
                v.at(x, y) = tone * rock + rim;
            }
        }
    }
    // Towns on the near hills: blocks of houses with a few lit windows.
    for (int town = 0; town < 5; ++town) {
        int start = 250 + town * 560 + rng.below(120);
        int ground = 440 - rng.below(20);
        for (int b = 0; b < 12; ++b) {
            int bx = start + b * 22 + rng.below(8), bw = 14 + rng.below(12), bh = 20 + rng.below(50);
            bool tower = rng.below(4) == 0;
            if (tower)
                bh += 40;
            for (int y = ground - bh; y < h; ++y)
                for (int x = bx; x < std::min(w, bx + bw); ++x) {
                    // Pointed roofs on the towers.
                    int mid = bx + bw / 2;
                    if (tower && y < ground - bh + bw / 2 && std::abs(x - mid) > (y - (ground - bh)))
                        continue;
                    bool window = ((x - bx) % 5 == 2) && ((y - ground + bh) % 7 == 3) && y < ground - 4;
                    uint32_t hsh = hash2(x / 5, y / 7, static_cast<uint32_t>(b + town * 16));
                    v.at(x, y) = window && (hsh & 3) == 0 ? 0.95f : 0.2f;
                }
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float t = clamp01(v.at(x, y)) * background_peak;
            int base = static_cast<int>(t);
            c.at(x, y) = static_cast<uint8_t>(base + ((t - base) > bayer4(x, y) ? 1 : 0));
        }
    return {"battle2.gif", PictureFormat::gif, c, 256};
}

}  // namespace

bool make_gallery_pictures(std::vector<PackPicture>* out, std::string*)
{
    out->push_back(photo_from("fot1.gif", spheres_photo()));
    out->push_back(photo_from("ovalt.gif", oval_photo()));
    out->push_back(photo_from("fot2.gif", mountains_photo()));
    out->push_back(photo_from("qek.gif", mandelbrot_photo()));
    out->push_back(photo_from("fot3.gif", torus_photo()));
    out->push_back(photo_from("yrno.gif", nebula_photo()));
    out->push_back(photo_from("fot4.gif", city_photo()));
    out->push_back(photo_from("pemsa.gif", galaxy_photo()));
    out->push_back(photo_from("fot5.gif", sea_photo()));
    out->push_back(photo_from("dravil.gif", dragon_photo()));
    out->push_back(photo_from("fenwur.gif", fern_photo()));
    out->push_back(background());
    return true;
}
