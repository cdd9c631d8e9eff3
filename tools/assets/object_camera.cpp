#include "assets/object_parts.h"

namespace vorn {

namespace {

struct Shot {
    float eye[3];
    float target[3];
    float roll;  // sideways lean of the up vector
};

// One shot every three seconds. The scene ends at the second-last key
// (frame 2100, 30 s); the music's cue usually ends it after about 17 s, so
// the closest views come first.
const Shot shots[] = {
    {{0, 450, -3300}, {0, 480, 0}, 0},              // the whole machine in its hall
    {{-1500, 700, -2600}, {0, 480, 0}, 0.06f},      // round to the left, rising
    {{-2300, 500, -500}, {-250, 400, 100}, 0},      // low on the left, past the dish
    {{-1200, 1300, 1700}, {0, 500, 0}, -0.05f},     // over the back
    {{500, 1900, 1300}, {0, 600, 0}, 0},            // looking down on ring and crystal
    {{1400, 1000, 500}, {0, 760, 0}, 0.08f},        // by the crystal
    {{1300, 300, -900}, {0, 240, -300}, 0},         // down to the gears
    {{300, 200, -1400}, {0, 200, -360}, -0.04f},    // the gears from the floor
    {{-900, 800, -1800}, {0, 500, 0}, 0},           // up again
    {{-2300, 1900, -2300}, {0, 400, 0}, 0.05f},     // high over the hall
    {{0, 900, -3300}, {0, 450, 0}, 0},              // back to the front: the end
    {{0, 1000, -3500}, {0, 450, 0}, 0},             // beyond the end, shaping the last segment
};

}  // namespace

std::vector<CameraKey> make_camera_track()
{
    std::vector<CameraKey> keys;
    uint16_t frame = 0;
    for (const Shot& shot : shots) {
        CameraKey key{};
        key.eye.value = Vector3{shot.eye[0], shot.eye[1], shot.eye[2]};
        key.target.value = Vector3{shot.target[0], shot.target[1], shot.target[2]};
        // Up is -y: the renderer's view y grows downward on screen.
        key.up.value = Vector3{shot.roll, -1, 0};
        key.frame = frame;
        keys.push_back(key);
        frame = static_cast<uint16_t>(frame + 3 * ticks_per_second);
    }
    return keys;
}

}  // namespace vorn
