/*
 * Turns an object in memory into the bytes of a Y3D file in two stages. First check_object, with
 * check_mesh for each mesh, tests the counts, names and indices and stops at the first failure.
 * Then encode_y3d writes the parts front to back through Bytes, with write_mesh handling one mesh.
 * The writing stage narrows sizes with plain casts and copies names without testing them again, so
 * it relies on the checks having passed. The file holds no offsets: each list follows its count,
 * so the order of writes is the format.
 */
#include "writers/y3d_writer.h"

#include <bit>
#include <cstring>

namespace {

// Appends values to a vector it does not own. Multi-byte values go out low byte first whatever the
// host's byte order, because they are split by shifts: u32(0x01020304) appends 04 03 02 01.
struct Bytes {
    std::vector<uint8_t>* out;

    void u8(uint8_t value) { out->push_back(value); }
    void u16(uint16_t value)
    {
        u8(static_cast<uint8_t>(value));
        u8(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value)
    {
        u16(static_cast<uint16_t>(value));
        u16(static_cast<uint16_t>(value >> 16));
    }
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    // Keeps the float's bit pattern instead of converting its value: 1.0f is 0x3F800000 and is
    // stored as 00 00 80 3F.
    void f32(float value) { u32(std::bit_cast<uint32_t>(value)); }
    void vector(const Vector3& v)
    {
        f32(v.x);
        f32(v.y);
        f32(v.z);
    }
    void track(const TrackVector& t)
    {
        vector(t.value);
        vector(t.incoming);
        vector(t.outgoing);
    }
    void zeros(size_t n) { out->insert(out->end(), n, 0); }
};

// The result is always false, so a check can report and leave in one return statement. A null
// error drops the reason.
bool fail(std::string* error, std::string reason)
{
    if (error)
        *error = std::move(reason);
    return false;
}

bool check_mesh(const Y3DObject& object, size_t index, std::string* error)
{
    const Y3DMesh& mesh = object.meshes[index];
    const std::string where = "mesh " + std::to_string(index) + " (" + mesh.name + ")";
    // A name of exactly 20 bytes passes and fills its field with no zero after it.
    if (mesh.name.size() > 20)
        return fail(error, where + ": the name is longer than 20 bytes");
    if (mesh.vertices.size() > 65535 || mesh.faces.size() > 65535 || mesh.normals.size() > 65535)
        return fail(error, where + ": more than 65535 vertices, faces or normals");
    // The file stores the key count less one in 16 bits, so 65536 keys still fit, as 65535, while
    // an empty track would wrap to that same 65535.
    if (mesh.keys.empty() || mesh.keys.size() > 65536)
        return fail(error, where + ": a track needs 1 to 65536 keys");
    const bool facing = mesh.flags & mesh_facing_test;
    const bool per_vertex = mesh.flags & mesh_vertex_normals;
    // Without vertex normals, the facing test needs at least as many normals as faces; spare ones
    // are accepted. With them, the corner index must also be valid for the normals, which the loop
    // below tests.
    if (facing && !per_vertex && mesh.normals.size() < mesh.faces.size())
        return fail(error, where + ": the facing test needs a normal per face");
    for (const Face& face : mesh.faces) {
        for (uint16_t corner : face.corner) {
            if (corner >= mesh.vertices.size())
                return fail(error, where + ": a face uses a vertex it does not have");
            if (facing && per_vertex && corner >= mesh.normals.size())
                return fail(error, where + ": the facing test needs a normal per vertex");
        }
        if (face.material >= object.materials.size())
            return fail(error, where + ": a face uses a material the object does not have");
    }
    return true;
}

bool check_object(const Y3DObject& object, std::string* error)
{
    if (object.texture_names.size() > 255)
        return fail(error, "more than 255 textures");
    // Names are written back to back, each ended by a zero, so a zero inside one would split it
    // and shift everything read after it.
    for (const std::string& name : object.texture_names)
        if (name.empty() || name.size() >= texture_name_capacity || name.find('\0') != std::string::npos)
            return fail(error, "texture name \"" + name + "\" must be 1 to 99 bytes without a zero");
    // The limit is a shared constant but the message spells out its number, so the two must change
    // together. The same goes for the mesh and point limits below.
    if (object.materials.size() > object_material_capacity)
        return fail(error, "more than 512 materials");
    for (const Material& material : object.materials)
        if (material.texture >= object.texture_names.size())
            return fail(error, "a material uses a texture the object does not have");
    if (object.meshes.size() > drawable_mesh_limit)
        return fail(error, "more than 256 meshes");
    for (size_t i = 0; i < object.meshes.size(); ++i)
        if (!check_mesh(object, i, error))
            return false;
    if (object.camera_keys.empty() || object.camera_keys.size() > 65536)
        return fail(error, "the camera track needs 1 to 65536 keys");
    if (object.points.size() > object_point_capacity)
        return fail(error, "more than 10 animated points");
    for (const Y3DPoint& point : object.points)
        if (point.keys.empty() || point.keys.size() > 65536)
            return fail(error, "an animated point needs 1 to 65536 keys");
    return true;
}

void write_mesh(Bytes& out, const Y3DMesh& mesh)
{
    out.u16(mesh.leading_word);
    char name[20] = {};
    // Stays inside the 20-byte buffer only because check_mesh has limited the name's length; the
    // rest of the buffer stays zero.
    std::memcpy(name, mesh.name.data(), mesh.name.size());
    for (char c : name)
        out.u8(static_cast<uint8_t>(c));
    out.u16(static_cast<uint16_t>(mesh.vertices.size()));
    out.u16(static_cast<uint16_t>(mesh.faces.size()));
    out.u16(static_cast<uint16_t>(mesh.normals.size()));
    out.u16(static_cast<uint16_t>(mesh.keys.size() - 1));  // one less than the keys
    out.u16(mesh.flags);
    out.f32(mesh.radius);
    for (const Vector3& v : mesh.vertices)
        out.vector(v);
    for (const Face& face : mesh.faces) {
        for (uint16_t corner : face.corner)
            out.u16(corner);
        out.u16(face.material);
        for (int32_t u : face.u)  // all three u before the three v
            out.i32(u);
        for (int32_t v : face.v)
            out.i32(v);
    }
    for (const Vector3& n : mesh.normals)
        out.vector(n);
    for (const MeshKey& key : mesh.keys) {
        out.track(key.position);
        out.u16(key.frame);
        for (int32_t angle : key.angle)
            out.i32(angle);
    }
    out.u16(mesh.trailing_word);
}

}  // namespace

bool encode_y3d(const Y3DObject& object, std::vector<uint8_t>* out, std::string* error)
{
    if (!check_object(object, error))
        return false;
    // Cleared only after the checks pass, so a refused object leaves the caller's bytes as they
    // were.
    out->clear();
    Bytes bytes{out};
    for (char c : std::string("Y3D"))
        bytes.u8(static_cast<uint8_t>(c));
    bytes.u8(3);
    bytes.u8(static_cast<uint8_t>(object.texture_names.size()));
    for (const std::string& name : object.texture_names) {
        for (char c : name)
            bytes.u8(static_cast<uint8_t>(c));
        bytes.u8(0);
    }
    bytes.u16(static_cast<uint16_t>(object.materials.size()));
    for (const Material& material : object.materials) {
        // Each material takes 14 bytes: these ten zeros, then four single-byte fields.
        bytes.zeros(10);
        bytes.u8(material.type);
        bytes.u8(material.texture);
        bytes.u8(material.unused[0]);
        bytes.u8(material.unused[1]);
    }
    bytes.u16(static_cast<uint16_t>(object.meshes.size()));
    for (const Y3DMesh& mesh : object.meshes)
        write_mesh(bytes, mesh);
    // Key counts are stored less one, here and for each point, so a single key is written as 0.
    // The mesh and point counts are stored as they are, and there 0 means none.
    bytes.u16(static_cast<uint16_t>(object.camera_keys.size() - 1));
    for (const CameraKey& key : object.camera_keys) {
        bytes.track(key.eye);
        bytes.track(key.up);
        bytes.track(key.target);
        bytes.u16(key.frame);
    }
    bytes.u16(static_cast<uint16_t>(object.points.size()));
    for (const Y3DPoint& point : object.points) {
        bytes.vector(point.origin);
        bytes.u16(static_cast<uint16_t>(point.keys.size() - 1));
        for (const PointKey& key : point.keys) {
            bytes.track(key.value);
            bytes.u16(key.frame);
        }
        // These two fields come after the point's keys, not beside its origin, so their position
        // depends on the key count.
        bytes.u16(point.kept_word);
        bytes.u8(point.kept_byte);
    }
    return true;
}
