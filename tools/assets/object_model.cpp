#include <cmath>

#include "assets/object_parts.h"
#include "assets/object_shapes.h"

namespace vorn {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int32_t turn = 4096;  // angles are in 4096ths of a turn

constexpr uint16_t solid = mesh_facing_test | mesh_depth_buffered;
constexpr uint16_t dish_side = mesh_facing_test | mesh_vertex_normals | mesh_depth_buffered;

// The hall: a square room 8400 units across and 3000 high, wide enough for
// the camera to frame the whole machine (the view is about 35 degrees wide).
constexpr double hall_half = 4200;
constexpr double hall_height = 3000;
constexpr int floor_cells = 24;  // small cells keep the affine mapping's swim down

// A static mesh has one key at its pivot.
std::vector<MeshKey> still(V3 pivot)
{
    return {mesh_key(pivot, 0, 0, 0, 0)};
}

// Keys every `step` ticks from 0 to the end of the tracks, with angles and
// pivot given as functions of the time in ticks.
template <typename Angles, typename Pivot>
std::vector<MeshKey> sampled(int step, Angles angles, Pivot pivot)
{
    std::vector<MeshKey> keys;
    for (int t = 0;; t += step) {
        int frame = std::min<int>(t, track_end);
        int32_t a[3];
        angles(frame, a);
        keys.push_back(mesh_key(pivot(frame), static_cast<uint16_t>(frame), a[0], a[1], a[2]));
        if (frame == track_end)
            return keys;
    }
}

int32_t whole(double angle)
{
    return static_cast<int32_t>(std::lround(angle));
}

// The walls with two storeys of arched windows, and the dark ceiling; seen
// from inside and never culled.
Y3DMesh make_hall()
{
    MeshBuilder b("hall", 0);
    const V3 inside{0, hall_height / 2, 0};
    const int bays = 24, rows = 6;
    const double bay = 2 * hall_half / bays, row = hall_height / rows;
    for (int wall = 0; wall < 4; ++wall) {
        double angle = wall * pi / 2;
        for (int i = 0; i < bays; ++i)
            for (int j = 0; j < rows; ++j) {
                // One window per bay and storey of three rows.
                double v0 = (j % 3) * 256.0 / 3, v1 = v0 + 256.0 / 3;
                auto at = [&](double along, double up) {
                    return turned_about_y(V3{-hall_half + along, up, hall_half}, angle);
                };
                std::vector<V3> quad = {at(i * bay, (j + 1) * row), at((i + 1) * bay, (j + 1) * row),
                                        at((i + 1) * bay, j * row), at(i * bay, j * row)};
                // Texture rows run downwards: the top of a storey is v0.
                double top = 256.0 - v1, bottom = 256.0 - v0;
                b.face_seen_from(quad, {{0.5, top + 0.5}, {255.5, top + 0.5}, {255.5, bottom - 0.5}, {0.5, bottom - 0.5}},
                                 texture_wall, inside, false);
            }
    }
    const int cells = 8;
    const double cell = 2 * hall_half / cells;
    for (int i = 0; i < cells; ++i)
        for (int k = 0; k < cells; ++k) {
            double x0 = -hall_half + i * cell, z0 = -hall_half + k * cell;
            std::vector<V3> quad = {{x0, hall_height, z0}, {x0 + cell, hall_height, z0},
                                    {x0 + cell, hall_height, z0 + cell}, {x0, hall_height, z0 + cell}};
            // The floor's darkest quadrant.
            b.face_seen_from(quad, {{129, 129}, {255, 129}, {255, 255}, {129, 255}}, texture_floor, inside, false);
        }
    return b.finish(still(inside));
}

// Sandstone slabs, lit in a pool round the machine that fades in steps.
Y3DMesh make_floor()
{
    MeshBuilder b("floor", mesh_depth_buffered);
    const double cell = 2 * hall_half / floor_cells;
    for (int i = 0; i < floor_cells; ++i)
        for (int k = 0; k < floor_cells; ++k) {
            double x0 = -hall_half + i * cell, z0 = -hall_half + k * cell;
            double r = std::hypot(x0 + cell / 2, z0 + cell / 2);
            int shade = r < 1100 ? 0 : r < 2000 ? 1 : r < 3000 ? 2 : 3;
            double u = 128.0 * (shade % 2), v = 128.0 * (shade / 2);
            std::vector<V3> quad = {{x0, 0, z0}, {x0 + cell, 0, z0}, {x0 + cell, 0, z0 + cell}, {x0, 0, z0 + cell}};
            b.face_seen_from(quad, {{u + 0.5, v + 0.5}, {u + 127.5, v + 0.5}, {u + 127.5, v + 127.5}, {u + 0.5, v + 127.5}},
                             texture_floor, V3{0, 1000, 0}, false);
        }
    return b.finish(still(V3{0, 0, 0}));
}

// Eight pillars round the hall, in four drums each.
Y3DMesh make_pillars()
{
    MeshBuilder b("pillars", solid);
    for (int k = 0; k < 8; ++k) {
        double angle = pi / 8 + k * pi / 4;
        V3 foot{3300 * std::cos(angle), 0, 3300 * std::sin(angle)};
        add_box(b, foot + V3{-150, 0, -150}, foot + V3{150, 140, 150}, texture_floor);
        const double drum = (hall_height - 140) / 4;
        for (int d = 0; d < 4; ++d)
            add_prism(b, foot + V3{0, 140 + d * drum, 0}, 8, drum, 110, 110, pi / 8, texture_floor, false, false);
    }
    return b.finish(still(V3{0, hall_height / 2, 0}));
}

// Two octagonal tiers: copper below, brass above.
Y3DMesh make_plinth()
{
    MeshBuilder b("plinth", solid);
    add_prism(b, V3{0, 0, 0}, 8, 70, 440, 440, pi / 8, texture_copper, false, true);
    add_prism(b, V3{0, 70, 0}, 8, 70, 340, 340, pi / 8, texture_brass, false, true);
    return b.finish(still(V3{0, 70, 0}));
}

// The tapering column in two drums, and its cap.
Y3DMesh make_column()
{
    MeshBuilder b("column", solid);
    add_prism(b, V3{0, 140, 0}, 8, 250, 115, 101, pi / 8, texture_brass, false, false);
    add_prism(b, V3{0, 390, 0}, 8, 250, 101, 88, pi / 8, texture_brass, false, false);
    add_prism(b, V3{0, 640, 0}, 8, 50, 150, 150, 0, texture_copper, true, true);
    return b.finish(still(V3{0, 400, 0}));
}

// A flat ring round the column, spinning and slowly rocking.
Y3DMesh make_ring()
{
    MeshBuilder b("ring", solid);
    const int segments = 16;
    const double inner = 190, outer = 300, y0 = 368, y1 = 392;
    for (int k = 0; k < segments; ++k) {
        double a0 = 2 * pi * k / segments, a1 = 2 * pi * (k + 1) / segments;
        auto p = [](double r, double a, double y) { return V3{r * std::cos(a), y, r * std::sin(a)}; };
        V3 mid_dir{std::cos((a0 + a1) / 2), 0, std::sin((a0 + a1) / 2)};
        V3 centre = p((inner + outer) / 2, (a0 + a1) / 2, (y0 + y1) / 2);
        const std::vector<UV> wide = {{1, 40}, {127, 40}, {127, 88}, {1, 88}};
        const std::vector<UV> narrow = {{1, 56}, {127, 56}, {127, 72}, {1, 72}};
        b.face_seen_from({p(inner, a0, y1), p(inner, a1, y1), p(outer, a1, y1), p(outer, a0, y1)}, wide, texture_copper,
                         centre + V3{0, 1000, 0}, true);
        b.face_seen_from({p(inner, a0, y0), p(inner, a1, y0), p(outer, a1, y0), p(outer, a0, y0)}, wide, texture_copper,
                         centre + V3{0, -1000, 0}, true);
        b.face_seen_from({p(outer, a0, y0), p(outer, a1, y0), p(outer, a1, y1), p(outer, a0, y1)}, narrow,
                         texture_copper, centre + 1000.0 * mid_dir, true);
        b.face_seen_from({p(inner, a0, y0), p(inner, a1, y0), p(inner, a1, y1), p(inner, a0, y1)}, narrow,
                         texture_copper, centre - 1000.0 * mid_dir, true);
    }
    const V3 pivot{0, 380, 0};
    return b.finish(sampled(
        330,
        [](int t, int32_t* a) {
            a[0] = (t / 330) % 2 ? 70 : -70;  // rocks about x, a step each way
            a[1] = whole(3.0 * turn * t / track_end);
            a[2] = 0;
        },
        [&](int) { return pivot; }));
}

struct Planet {
    const char* name;
    double orbit, height, radius;
    TextureId texture;
    double turns;
    int32_t phase;
};

// A ball on an arm from the column, orbiting and dipping its arm.
Y3DMesh make_planet(const Planet& planet)
{
    MeshBuilder b(planet.name, solid);
    add_box(b, V3{95, planet.height - 8, -8}, V3{planet.orbit - planet.radius * 0.8, planet.height + 8, 8},
            texture_brass);
    add_ball(b, V3{planet.orbit, planet.height, 0}, planet.radius, 1, planet.texture);
    const V3 pivot{0, planet.height, 0};
    return b.finish(sampled(
        210,
        [&](int t, int32_t* a) {
            a[0] = 0;
            a[1] = planet.phase + whole(planet.turns * turn * t / track_end);
            a[2] = whole(40 * std::sin(2 * pi * t / 700.0 + planet.phase));  // dips, then the orbit
        },
        [&](int) { return pivot; }));
}

// A faceted crystal above the cap, spinning about a pivot that circles the
// axis, so that it wobbles like a top.
Y3DMesh make_crystal()
{
    MeshBuilder b("crystal", solid);
    const int sides = 10;
    const double r = 75, low = 730, band0 = 810, band1 = 850, high = 1000;
    const V3 centre{0, 840, 0};
    for (int k = 0; k < sides; ++k) {
        double a0 = 2 * pi * k / sides, a1 = 2 * pi * (k + 1) / sides;
        auto p = [&](double a, double y) { return V3{r * std::cos(a), y, r * std::sin(a)}; };
        b.solid_face({V3{0, low, 0}, p(a1, band0), p(a0, band0)}, {{64, 124}, {120, 8}, {8, 8}}, texture_crystal, centre);
        b.solid_face({p(a0, band0), p(a1, band0), p(a1, band1), p(a0, band1)}, {{8, 100}, {120, 100}, {120, 28}, {8, 28}},
                     texture_crystal, centre);
        b.solid_face({V3{0, high, 0}, p(a0, band1), p(a1, band1)}, {{64, 4}, {8, 124}, {120, 124}}, texture_crystal,
                     centre);
    }
    return b.finish(sampled(
        105,
        [](int t, int32_t* a) {
            a[0] = whole(60 * std::sin(2 * pi * t / 840.0));
            a[1] = whole(-5.0 * turn * t / track_end);
            a[2] = 0;
        },
        [](int t) {
            double phase = 2 * pi * t / 840.0;
            return V3{40 * std::cos(phase), 840, 40 * std::sin(phase)};
        }));
}

// A toothed wheel standing on the lower tier, its axle along z.
Y3DMesh make_gear(const char* name, double centre_x, double half_tooth, double turns)
{
    MeshBuilder b(name, solid);
    const int teeth = 12;
    const double tip = 100, root = 82, z0 = -375, z1 = -345;
    const V3 centre{centre_x, 178, (z0 + z1) / 2};
    // The profile, counter-clockwise: root, rise, tip, fall for each tooth.
    std::vector<V3> profile;
    for (int k = 0; k < teeth; ++k) {
        double a = 2 * pi * k / teeth + half_tooth;
        double step = 2 * pi / teeth;
        const double at[4] = {a - 0.30 * step, a - 0.18 * step, a + 0.18 * step, a + 0.30 * step};
        const double radius[4] = {root, tip, tip, root};
        for (int i = 0; i < 4; ++i)
            profile.push_back(V3{centre.x + radius[i] * std::cos(at[i]), centre.y + radius[i] * std::sin(at[i]), 0});
    }
    auto uv_of = [&](V3 p) { return UV{64 + (p.x - centre.x) * 0.6, 64 - (p.y - centre.y) * 0.6}; };
    const size_t n = profile.size();
    for (size_t i = 0; i < n; ++i) {
        V3 p = profile[i], q = profile[(i + 1) % n];
        V3 front_p{p.x, p.y, z0}, front_q{q.x, q.y, z0}, back_p{p.x, p.y, z1}, back_q{q.x, q.y, z1};
        V3 hub_front{centre.x, centre.y, z0}, hub_back{centre.x, centre.y, z1};
        b.face_seen_from({hub_front, front_p, front_q}, {uv_of(centre), uv_of(p), uv_of(q)}, texture_copper,
                         hub_front + V3{0, 0, -1000}, true);
        b.face_seen_from({hub_back, back_q, back_p}, {uv_of(centre), uv_of(q), uv_of(p)}, texture_copper,
                         hub_back + V3{0, 0, 1000}, true);
        // Rim faces look outwards: the edge turned a quarter clockwise.
        V3 outward = normalised(V3{q.y - p.y, -(q.x - p.x), 0});
        V3 middle = 0.5 * (front_p + back_q);
        b.face_seen_from({front_p, front_q, back_q, back_p}, {{4, 4}, {40, 4}, {40, 20}, {4, 20}}, texture_copper,
                         middle + 1000.0 * outward, true);
    }
    // The axle's boss, through the wheel.
    add_box(b, V3{centre.x - 14, centre.y - 14, z0 - 16}, V3{centre.x + 14, centre.y + 14, z1 + 16}, texture_brass);
    return b.finish(sampled(
        210, [&](int t, int32_t* a) { a[0] = 0, a[1] = 0, a[2] = whole(turns * turn * t / track_end); },
        [&](int) { return centre; }));
}

const V3 dish_pivot{-750, 330, 650};

// The dish scans either side of the machine and nods; at rest it opens
// towards +x, and a turn of 465 about y faces it to the machine.
std::vector<MeshKey> dish_track()
{
    return sampled(
        70,
        [](int t, int32_t* a) {
            a[0] = 0;
            a[1] = 465 + whole(330 * std::sin(2 * pi * t / 560.0));
            a[2] = whole(-80 + 110 * std::sin(2 * pi * t / 910.0));
        },
        [](int) { return dish_pivot; });
}

// The listening dish beside the machine: a paraboloid whose inside and
// back are separate meshes, each culled by its own vertex normals, so that
// from any side only the surface facing the viewer is drawn.
Y3DMesh make_dish_side(const char* name, bool inside)
{
    MeshBuilder b(name, dish_side);
    const V3 pivot = dish_pivot;
    const double rim = 170, depth = 60;
    const int rings = 4, segments = 16;
    // The surface opens towards +x at rest; the track turns it to the machine.
    auto point = [&](double rho, double angle) {
        double x = depth * (rho / rim) * (rho / rim) - depth / 2;
        return pivot + V3{x, rho * std::cos(angle), rho * std::sin(angle)};
    };
    auto normal = [&](double rho, double angle) {
        double slope = 2 * depth * rho / (rim * rim);
        V3 n = normalised(V3{1, -slope * std::cos(angle), -slope * std::sin(angle)});
        return inside ? n : -1.0 * n;
    };
    const double u0 = inside ? 0 : 128;
    auto uv = [&](double rho, double angle) {
        return UV{u0 + 64 + 60 * rho / rim * std::cos(angle), 64 - 60 * rho / rim * std::sin(angle)};
    };
    for (int ring = 0; ring < rings; ++ring)
        for (int k = 0; k < segments; ++k) {
            double r0 = rim * ring / rings, r1 = rim * (ring + 1) / rings;
            double a0 = 2 * pi * k / segments, a1 = 2 * pi * (k + 1) / segments;
            auto tri = [&](double ra, double aa, double rb, double ab, double rc, double ac) {
                const V3 corners[3] = {point(ra, aa), point(rb, ab), point(rc, ac)};
                const V3 normals[3] = {normal(ra, aa), normal(rb, ab), normal(rc, ac)};
                const UV uvs[3] = {uv(ra, aa), uv(rb, ab), uv(rc, ac)};
                b.smooth_triangle(corners, normals, uvs, texture_dish);
            };
            if (ring == 0) {
                tri(0, 0, r1, a0, r1, a1);
            } else {
                tri(r0, a0, r1, a0, r1, a1);
                tri(r0, a0, r1, a1, r0, a1);
            }
        }
    return b.finish(dish_track());
}

// The dish's feed on its axis, turning with it.
Y3DMesh make_dish_feed()
{
    MeshBuilder b("dish_feed", solid);
    const V3 pivot = dish_pivot;
    add_box(b, pivot + V3{-28, -6, -6}, pivot + V3{90, 6, 6}, texture_brass);
    add_ball(b, pivot + V3{100, 0, 0}, 16, 0, texture_crystal);
    return b.finish(dish_track());
}

Y3DMesh make_pedestal()
{
    MeshBuilder b("pedestal", solid);
    const V3 foot{-750, 0, 650};
    add_box(b, foot + V3{-110, 0, -110}, foot + V3{110, 40, 110}, texture_copper);
    add_prism(b, foot + V3{0, 40, 0}, 8, 210, 60, 42, pi / 8, texture_brass, false, true);
    return b.finish(still(foot + V3{0, 120, 0}));
}

std::vector<Y3DPoint> make_points()
{
    // Kept with the object for completeness; nothing draws them.
    Y3DPoint tip{{0, 1000, 0}, {}, 0, 0};
    for (int t = 0; t <= track_end; t += 1155)
        tip.keys.push_back(PointKey{{{0, 1000, 0}, {}, {}}, static_cast<uint16_t>(t)});
    Y3DPoint feed{{-650, 330, 650}, {PointKey{{{-650, 330, 650}, {}, {}}, 0}}, 0, 0};
    return {tip, feed};
}

}  // namespace

Y3DObject make_model()
{
    Y3DObject object;
    for (int t = 0; t < texture_count; ++t)
        object.materials.push_back(Material{material_textured, static_cast<uint8_t>(t), {0, 0}});
    object.meshes.push_back(make_hall());
    object.meshes.push_back(make_floor());
    object.meshes.push_back(make_pillars());
    object.meshes.push_back(make_plinth());
    object.meshes.push_back(make_column());
    object.meshes.push_back(make_ring());
    object.meshes.push_back(make_planet({"planet_a", 470, 250, 55, texture_copper, 4, 0}));
    object.meshes.push_back(make_planet({"planet_b", 580, 480, 70, texture_crystal, -3, 1365}));
    object.meshes.push_back(make_planet({"planet_c", 380, 560, 40, texture_brass, 6, 2730}));
    object.meshes.push_back(make_crystal());
    object.meshes.push_back(make_gear("gear_left", -92.5, 0, 6));
    object.meshes.push_back(make_gear("gear_right", 92.5, pi / 12, -6));
    object.meshes.push_back(make_pedestal());
    object.meshes.push_back(make_dish_side("dish_in", true));
    object.meshes.push_back(make_dish_side("dish_out", false));
    object.meshes.push_back(make_dish_feed());
    object.camera_keys = make_camera_track();
    object.points = make_points();
    return object;
}

}  // namespace vorn
