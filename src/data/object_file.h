// The Y3D object file: textures, materials, meshes with their key-frame
// tracks, the camera track and the animated points, loaded from the asset
// archive into one Object3D of fixed capacity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/gif.h"
#include "data/geometry.h"

// Capacities of an Object3D.
constexpr int object_texture_capacity = 256;
constexpr int object_material_capacity = 512;
constexpr int object_mesh_capacity = 512;
constexpr int object_point_capacity = 10;
// A bucket entry keeps the mesh index in 8 bits, so only meshes 0..255 can
// be drawn; the loader refuses objects with more.
constexpr int drawable_mesh_limit = 256;
// Texture names are read into a buffer of this many bytes, the zero included.
constexpr int texture_name_capacity = 100;
// Every texture is 256 x 256 texels; the fillers address them that way, and
// a texture that declares more is refused before it is decoded.
constexpr int texture_size = 256;

// Mesh flags.
constexpr uint16_t mesh_facing_test = 0x02;
constexpr uint16_t mesh_vertex_normals = 0x04;
constexpr uint16_t mesh_depth_buffered = 0x10;

// Material types; only textured materials are drawn.
constexpr uint8_t material_textured = 8;

// One triangle: three corners (vertex indices, and normal indices with
// vertex normals), a material, and 16.16 texture coordinates per corner.
struct Face {
    uint16_t corner[3];
    uint16_t material;
    int32_t u[3];
    int32_t v[3];
};

// An animated vector at a key: its value and the tangents of the curves
// arriving at and leaving the key.
struct TrackVector {
    Vector3 value;
    Vector3 incoming;
    Vector3 outgoing;
};

// A mesh key: the pivot position, the frame (demo clock ticks) and three
// rotation angles in 4096ths of a turn, any 32-bit value.
struct MeshKey {
    TrackVector position;
    uint16_t frame;
    int32_t angle[3];
};

struct CameraKey {
    TrackVector eye;
    TrackVector up;
    TrackVector target;
    uint16_t frame;
};

struct PointKey {
    TrackVector value;
    uint16_t frame;
};

// Loaded and kept with the object; nothing in the renderer reads them.
struct AnimatedPoint {
    Vector3 origin;
    uint16_t key_count;  // the point holds key_count + 1 keys
    std::vector<PointKey> keys;
    uint16_t kept_word;
    uint8_t kept_byte;
};

struct Material {
    uint8_t type;
    uint8_t texture;
    uint8_t unused[2];
};

struct Mesh {
    char name[20];
    uint16_t vertex_count;
    uint16_t normal_count;
    uint16_t face_count;
    uint16_t key_count;  // the track holds key_count + 1 keys
    uint16_t flags;
    uint8_t visible;     // set each frame: 1 when drawn this frame
    float radius;        // bounding sphere about the animated pivot
    std::vector<Vector3> vertices;  // world coordinates
    std::vector<Face> faces;
    std::vector<Vector3> normals;   // per face, or per vertex with mesh_vertex_normals
    std::vector<MeshKey> keys;
    // This frame's slices of the shared buffers; stale while not visible.
    Vector3* view_vertices;
    Vector3* view_normals;
    ScreenVertex* screen_vertices;
    uint16_t trailing_word;
};

struct Object3D {
    uint16_t texture_count;
    uint16_t material_count;
    uint16_t mesh_count;
    uint16_t point_count;
    uint16_t camera_key_count;  // the track holds camera_key_count + 1 keys
    std::vector<CameraKey> camera_keys;
    AnimatedPoint points[object_point_capacity];
    Picture textures[object_texture_capacity];  // each owns its pixels and palette
    Material materials[object_material_capacity];
    Mesh meshes[object_mesh_capacity];
};

// Reads the archive entry `name` of "BROVANEL.DAT" into `object` (allocated
// by the caller), decoding its textures. False, with the reason recorded by
// set_load_failure, when the file is missing, damaged or beyond the
// capacities above; whatever was loaded before the failure is released.
bool load_object(const char* name, Object3D* object);

// The same from an archive at any path, with the textures from that
// archive too (the tools, the data check).
bool load_object_from(const char* archive_path, const char* name, Object3D* object);

// Releases what load_object allocated (textures and owned arrays) and sets
// the counts to 0. Harmless on an empty object.
void free_object(Object3D* object);

// The same from an entry the reader is positioned at (tests, fuzzers), with
// the textures from data_file_path("BROVANEL.DAT"); leaves the reader open.
bool decode_object(AssetReader* reader, Object3D* object);

// Reads bytes one at a time up to and including the first zero byte, at
// most `capacity` bytes. False when the name does not fit or the entry ends.
bool read_name(char* buffer, int capacity, AssetReader* reader);

// The names of the textures the object file `name` of the archive at
// `archive_path` names, from the names after its 5-byte header alone (the
// rest is not read). False, with the names read so far, when the entry is
// missing or ends first or a name does not fit.
bool read_object_texture_names(const char* archive_path, const char* name, std::vector<std::string>* names);
