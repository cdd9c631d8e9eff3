// Writes Y3D object files (version 3) that load_object reads back: the
// texture names, the materials, the meshes with their key tracks, the
// camera track and the animated points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/object_file.h"

struct Y3DMesh {
    std::string name;  // at most 20 bytes, zero-padded in the file
    uint16_t flags = 0;
    float radius = 0;
    std::vector<Vector3> vertices;
    std::vector<Face> faces;
    std::vector<Vector3> normals;
    std::vector<MeshKey> keys;  // at least one, in increasing frame order
    uint16_t leading_word = 0;
    uint16_t trailing_word = 0;
};

struct Y3DPoint {
    Vector3 origin{};
    std::vector<PointKey> keys;  // at least one
    uint16_t kept_word = 0;
    uint8_t kept_byte = 0;
};

struct Y3DObject {
    std::vector<std::string> texture_names;  // archive entry names of 256x256 GIFs
    std::vector<Material> materials;
    std::vector<Y3DMesh> meshes;
    std::vector<CameraKey> camera_keys;  // at least one
    std::vector<Y3DPoint> points;
};

// The file's bytes; false with a reason for anything load_object would
// refuse (counts beyond its capacities, indices outside their arrays, names
// that do not fit, empty tracks).
bool encode_y3d(const Y3DObject& object, std::vector<uint8_t>* out, std::string* error);
