/*
 * Turns a Y3D entry into a filled Object3D, section by section: textures, materials, meshes, the
 * camera track and the animated points. Records after the textures are fetched as whole blocks
 * whose size is checked against the rest of the entry, and a Fields cursor then picks the values
 * out in file order. Indices are checked against the counts that earlier sections left in the
 * object, so the sections cannot be reordered. The object is emptied before a load and again when
 * one fails, so a false result leaves nothing in it to release.
 */
#include "data/object_file.h"

#include <cstring>
#include <new>

#include "core/data_folder.h"
#include "data/archive.h"
#include "data/gif.h"

namespace {

// Sizes of the file's records.
constexpr size_t vector_size = 12;
// Ten bytes that are skipped, then the four single-byte fields read_materials keeps.
constexpr size_t material_size = 14;
// Three corners and the material at 2 bytes each, then three u and three v at 4: 8 + 12 + 12 = 32.
constexpr size_t face_size = 32;
// One track of three vectors (36), the frame (2) and three angles (12).
constexpr size_t mesh_key_size = 50;
// Three tracks of 36 bytes and the frame.
constexpr size_t camera_key_size = 110;
constexpr size_t point_key_size = 38;

// Little-endian fields decoded byte by byte from a block read in one go.
struct Fields {
    // Moves forward with every read and knows no end, so the block must hold every byte the calls
    // take; read_block sizes it from the record sizes above, which have to match what the readers
    // consume.
    const uint8_t* at;

    uint8_t u8() { return *at++; }
    uint16_t u16()
    {
        // The low byte comes first: 0x34 0x12 gives 0x1234.
        uint16_t value = static_cast<uint16_t>(at[0] | at[1] << 8);
        at += 2;
        return value;
    }
    uint32_t u32()
    {
        // Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of
        // 0x80 or more would be shifted into the sign bit.
        uint32_t value = static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
        at += 4;
        return value;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32()
    {
        // The bits as they are (a copy: std::bit_cast is missing from some
        // standard libraries this is built with).
        uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    Vector3 vector()
    {
        // Separate statements fix the order of the reads; as arguments of one call they could run
        // in any order.
        Vector3 v;
        v.x = f32();
        v.y = f32();
        v.z = f32();
        return v;
    }
    TrackVector track()
    {
        TrackVector t;
        t.value = vector();
        t.incoming = vector();
        t.outgoing = vector();
        return t;
    }
    void skip(size_t n) { at += n; }
};

// Reads one section's block of `count` records of `size` bytes. Refuses a
// count the rest of the entry cannot hold before allocating for it.
bool read_block(AssetReader* reader, size_t count, size_t size, const char* what, std::vector<uint8_t>* block)
{
    // Counts come from 16-bit fields, so the largest product is 65536 camera keys of 110 bytes,
    // 7208960, which fits even a 32-bit size_t.
    size_t bytes = count * size;
    if (static_cast<long long>(bytes) > asset_bytes_left(reader)) {
        asset_failure(reader, "the object file ends inside %s", what);
        return false;
    }
    // The resize may move the storage, so a Fields made from an earlier read into the same block
    // is stale; callers build a new one after every call.
    block->resize(bytes);
    // A count of zero is valid and leaves an empty block, for which no read is made.
    if (bytes > 0 && !read_asset_bytes(reader, block->data(), bytes)) {
        asset_failure(reader, "the object file ends inside %s", what);
        return false;
    }
    return true;
}

bool read_u16(AssetReader* reader, const char* what, uint16_t* value)
{
    uint8_t bytes[2];
    if (!read_asset_bytes(reader, bytes, 2)) {
        asset_failure(reader, "the object file ends before %s", what);
        return false;
    }
    *value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

// The textures come from `texture_archive`, normally the archive that
// holds the object file.
bool read_textures(AssetReader* reader, const char* texture_archive, Object3D* object)
{
    uint8_t count;
    if (!read_asset_bytes(reader, &count, 1)) {
        asset_failure(reader, "the object file ends before its texture count");
        return false;
    }
    // A one-byte count is at most 255, so it always fits the 256 texture slots.
    object->texture_count = count;
    for (int i = 0; i < count; ++i) {
        char name[texture_name_capacity];
        if (!read_name(name, sizeof name, reader)) {
            asset_failure(reader, "texture name %d is not a zero-ended name of at most %d bytes", i,
                          texture_name_capacity - 1);
            return false;
        }
        // The limit is on the number of pixels, not the shape: 512 x 128 is also 65536 pixels, so
        // the sides are compared separately below.
        Picture* picture = load_gif_from(texture_archive, name, {texture_size * texture_size, "an object's texture can use"});
        if (!picture)
            return false;  // load_gif_from named the texture and what was wrong
        if (picture->width != texture_size || picture->height != texture_size) {
            asset_failure(reader, "texture \"%s\" is %dx%d, not %dx%d", name, picture->width, picture->height,
                          texture_size, texture_size);
            delete_picture(picture);
            return false;
        }
        // The object takes over the pixels and the palette.
        object->textures[i] = *picture;
        *picture = Picture{};
        // Only the emptied record goes here; without the reset above, the pixels the object now
        // owns would go with it.
        delete_picture(picture);
    }
    return true;
}

bool read_materials(AssetReader* reader, Object3D* object)
{
    uint16_t count;
    if (!read_u16(reader, "the material count", &count))
        return false;
    // Checked before the loop, which stores into a fixed array.
    if (count > object_material_capacity) {
        asset_failure(reader, "%u materials, more than %d", count, object_material_capacity);
        return false;
    }
    std::vector<uint8_t> block;
    if (!read_block(reader, count, material_size, "the materials", &block))
        return false;
    Fields in{block.data()};
    for (int i = 0; i < count; ++i) {
        Material& material = object->materials[i];
        in.skip(10);
        material.type = in.u8();
        material.texture = in.u8();
        material.unused[0] = in.u8();
        material.unused[1] = in.u8();
        // Needs texture_count from read_textures. An object without textures can therefore have no
        // materials, since even index 0 is refused.
        if (material.texture >= object->texture_count) {
            asset_failure(reader, "material %d uses texture %u of %u", i, material.texture, object->texture_count);
            return false;
        }
    }
    object->material_count = count;
    return true;
}

Face read_face(Fields& in)
{
    Face face;
    for (uint16_t& corner : face.corner)
        corner = in.u16();
    face.material = in.u16();
    for (int32_t& u : face.u)
        u = in.i32();
    for (int32_t& v : face.v)
        v = in.i32();
    return face;
}

MeshKey read_mesh_key(Fields& in)
{
    // The frame lies between the position track and the angles in the file, so the angles start at
    // byte 38 of the record.
    MeshKey key;
    key.position = in.track();
    key.frame = in.u16();
    for (int32_t& angle : key.angle)
        angle = in.i32();
    return key;
}

// Every index a face holds must lie inside its array, and the normals the
// facing test will look up must exist.
bool check_faces(AssetReader* reader, const Object3D& object, int mesh_index)
{
    const Mesh& mesh = object.meshes[mesh_index];
    const bool facing = mesh.flags & mesh_facing_test;
    const bool per_vertex = mesh.flags & mesh_vertex_normals;
    // Face normals are looked up by face number, so 12 faces need at least 12 normals. With vertex
    // normals the corners are the indices, and the loop below checks them instead.
    if (facing && !per_vertex && mesh.normal_count < mesh.face_count) {
        asset_failure(reader, "mesh %d has %u faces but only %u face normals", mesh_index, mesh.face_count,
                      mesh.normal_count);
        return false;
    }
    for (int j = 0; j < mesh.face_count; ++j) {
        const Face& face = mesh.faces[j];
        for (uint16_t corner : face.corner) {
            // With 8 vertices and 6 normals, corner 7 passes unless the mesh has both the facing
            // test and vertex normals; then only corners 0 to 5 do.
            if (corner >= mesh.vertex_count || (facing && per_vertex && corner >= mesh.normal_count)) {
                asset_failure(reader, "face %d of mesh %d uses vertex %u of %u (%u normals)", j, mesh_index,
                              corner, mesh.vertex_count, mesh.normal_count);
                return false;
            }
        }
        if (face.material >= object.material_count) {
            asset_failure(reader, "face %d of mesh %d uses material %u of %u", j, mesh_index, face.material,
                          object.material_count);
            return false;
        }
    }
    return true;
}

bool read_mesh(AssetReader* reader, Object3D* object, int index)
{
    Mesh& mesh = object->meshes[index];
    std::vector<uint8_t> block;
    // 36 bytes: a skipped word, the 20-byte name, five 16-bit fields and the radius.
    if (!read_block(reader, 1, 2 + 20 + 5 * 2 + 4, "a mesh header", &block))
        return false;
    Fields in{block.data()};
    in.skip(2);
    // Copied as it stands, with no zero added: a name may fill all 20 bytes.
    std::memcpy(mesh.name, in.at, sizeof mesh.name);
    in.skip(sizeof mesh.name);
    mesh.vertex_count = in.u16();
    // The file has the face count before the normal count, the reverse of their order in Mesh.
    mesh.face_count = in.u16();
    mesh.normal_count = in.u16();
    mesh.key_count = in.u16();
    mesh.flags = in.u16();
    mesh.radius = in.f32();
    // Not a file field; it starts at 0 because no frame has drawn the mesh yet.
    mesh.visible = 0;

    if (!read_block(reader, mesh.vertex_count, vector_size, "a mesh's vertices", &block))
        return false;
    in = Fields{block.data()};
    mesh.vertices.resize(mesh.vertex_count);
    for (Vector3& v : mesh.vertices)
        v = in.vector();

    if (!read_block(reader, mesh.face_count, face_size, "a mesh's faces", &block))
        return false;
    in = Fields{block.data()};
    mesh.faces.resize(mesh.face_count);
    for (Face& face : mesh.faces)
        face = read_face(in);

    if (!read_block(reader, mesh.normal_count, vector_size, "a mesh's normals", &block))
        return false;
    in = Fields{block.data()};
    mesh.normals.resize(mesh.normal_count);
    for (Vector3& n : mesh.normals)
        n = in.vector();

    // The key count is one less than the number of keys.
    size_t keys = static_cast<size_t>(mesh.key_count) + 1;
    // A stored count of 0 still means one key, so a loaded track is never empty.
    if (!read_block(reader, keys, mesh_key_size, "a mesh's keys", &block))
        return false;
    in = Fields{block.data()};
    mesh.keys.resize(keys);
    for (MeshKey& key : mesh.keys)
        key = read_mesh_key(in);

    if (!read_u16(reader, "a mesh's last field", &mesh.trailing_word))
        return false;
    // Runs last because it needs the faces and the counts of this mesh as well as the object's
    // material_count.
    return check_faces(reader, *object, index);
}

bool read_meshes(AssetReader* reader, Object3D* object)
{
    uint16_t count;
    if (!read_u16(reader, "the mesh count", &count))
        return false;
    // Tighter than the 512 mesh slots, so passing this test also keeps the index inside the array.
    if (count > drawable_mesh_limit) {
        asset_failure(reader, "%u meshes, more than the %d that can be drawn", count, drawable_mesh_limit);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Raised before the mesh is read: if mesh 2 fails halfway, mesh_count is already 3 and
        // free_object resets meshes 0 to 2.
        object->mesh_count = static_cast<uint16_t>(i + 1);
        if (!read_mesh(reader, object, i))
            return false;
    }
    object->mesh_count = count;
    return true;
}

bool read_camera(AssetReader* reader, Object3D* object)
{
    uint16_t count;
    if (!read_u16(reader, "the camera key count", &count))
        return false;
    // One more than stored, as with mesh keys; camera_key_count below keeps the stored number.
    size_t keys = static_cast<size_t>(count) + 1;
    std::vector<uint8_t> block;
    if (!read_block(reader, keys, camera_key_size, "the camera keys", &block))
        return false;
    Fields in{block.data()};
    object->camera_keys.resize(keys);
    for (CameraKey& key : object->camera_keys) {
        key.eye = in.track();
        key.up = in.track();
        key.target = in.track();
        key.frame = in.u16();
    }
    object->camera_key_count = count;
    return true;
}

bool read_points(AssetReader* reader, Object3D* object)
{
    uint16_t count;
    if (!read_u16(reader, "the point count", &count))
        return false;
    if (count > object_point_capacity) {
        asset_failure(reader, "%u animated points, more than %d", count, object_point_capacity);
        return false;
    }
    std::vector<uint8_t> block;
    for (int i = 0; i < count; ++i) {
        AnimatedPoint& point = object->points[i];
        // Points vary in length with their keys, so each is read in three blocks: 14 bytes of
        // origin and key count, the keys, then 3 closing bytes.
        if (!read_block(reader, 1, vector_size + 2, "an animated point", &block))
            return false;
        Fields in{block.data()};
        point.origin = in.vector();
        point.key_count = in.u16();
        size_t keys = static_cast<size_t>(point.key_count) + 1;
        if (!read_block(reader, keys, point_key_size, "an animated point's keys", &block))
            return false;
        in = Fields{block.data()};
        point.keys.resize(keys);
        for (PointKey& key : point.keys) {
            key.value = in.track();
            key.frame = in.u16();
        }
        if (!read_block(reader, 1, 3, "an animated point's last fields", &block))
            return false;
        in = Fields{block.data()};
        point.kept_word = in.u16();
        point.kept_byte = in.u8();
        // Counts finished points only. A half-read one is still released, because free_object
        // resets every point slot whatever the count.
        object->point_count = static_cast<uint16_t>(i + 1);
    }
    return true;
}

}  // namespace

// The zero counts towards the capacity: with 100 bytes, a name of 99 characters fits and one of
// 100 does not.
bool read_name(char* buffer, int capacity, AssetReader* reader)
{
    for (int i = 0; i < capacity; ++i) {
        if (!read_asset_bytes(reader, &buffer[i], 1))
            return false;
        if (buffer[i] == '\0')
            return true;
    }
    // Reached when no zero was found within the capacity: the last byte is given up so that the
    // buffer is still a string, cut short. When the entry ends early the function has already
    // returned, with no zero added.
    buffer[capacity - 1] = '\0';
    return false;
}

bool read_object_texture_names(const char* archive_path, const char* name, std::vector<std::string>* names)
{
    names->clear();
    AssetReader reader;
    if (!open_asset_in(archive_path, name, &reader))
        return false;
    // The four bytes of magic and version, then the texture count in header[4].
    uint8_t header[5];
    bool ok = read_asset_bytes(&reader, header, sizeof header);
    // ok is tested first, so header[4] is not looked at when the header could not be read.
    for (int i = 0; ok && i < header[4]; ++i) {
        char texture[texture_name_capacity];
        ok = read_name(texture, sizeof texture, &reader);
        if (ok)
            names->push_back(texture);
    }
    close_asset(&reader);
    return ok;
}

namespace {

bool decode_object_with(AssetReader* reader, const char* texture_archive, Object3D* object)
{
    // Lets one object be loaded repeatedly, but its counts and pictures must already be in a valid
    // state, since this call acts on them.
    free_object(object);
    char magic[4] = {};
    if (!read_asset_bytes(reader, magic, 4) || std::memcmp(magic, "Y3D", 3) != 0) {
        asset_failure(reader, "not a Y3D object file");
        return false;
    }
    // The version is the byte value 3, not the digit '3'. The cast keeps a byte such as 200 from
    // being reported as a negative number where char is signed.
    if (magic[3] != 3) {
        asset_failure(reader, "Y3D version %d, only version 3 is read", static_cast<uint8_t>(magic[3]));
        return false;
    }
    // Stops at the first section that fails, whose reason is already recorded. Materials need the
    // texture count and faces need the material count.
    bool loaded = read_textures(reader, texture_archive, object) && read_materials(reader, object) &&
                  read_meshes(reader, object) && read_camera(reader, object) && read_points(reader, object);
    if (!loaded)
        free_object(object);
    return loaded;
}

}  // namespace

bool decode_object(AssetReader* reader, Object3D* object)
{
    // The textures come from the standard archive even when the reader is open on another one.
    return decode_object_with(reader, data_file_path(archive_file_name).c_str(), object);
}

bool load_object_from(const char* archive_path, const char* name, Object3D* object)
{
    AssetReader reader;
    if (!open_asset_in(archive_path, name, &reader)) {
        // Nothing was decoded, but the object may still hold an earlier load; emptying it makes
        // this failure end like the others.
        free_object(object);
        return false;
    }
    bool loaded = decode_object_with(&reader, archive_path, object);
    close_asset(&reader);
    return loaded;
}

bool load_object(const char* name, Object3D* object)
{
    return load_object_from(data_file_path(archive_file_name).c_str(), name, object);
}

void free_object(Object3D* object)
{
    // Goes over every slot rather than texture_count, which is set before the textures are loaded
    // and so does not tell how many are.
    for (Picture& texture : object->textures)
        free_picture(&texture);
    for (AnimatedPoint& point : object->points)
        point = AnimatedPoint{};
    // mesh_count covers every mesh a load touched, a half-read one included.
    for (int i = 0; i < object->mesh_count; ++i)
        object->meshes[i] = Mesh{};
    object->camera_keys.clear();
    object->texture_count = 0;
    // The material records own no memory and stay as they are; the zero count puts them out of
    // use.
    object->material_count = 0;
    // Must come after the loop above, which uses the count to find the meshes to reset.
    object->mesh_count = 0;
    object->point_count = 0;
    object->camera_key_count = 0;
}
