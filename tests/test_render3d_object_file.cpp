/*
 * Checks the loader of object files and the writer that makes its test input. Bytes come from
 * encoding small_object(), from a file laid out by hand, or from an encoded copy that is then
 * damaged or cut; they go into an archive in the data folder, and load_object finds them there by
 * name. A good load is compared field by field with its source, while a bad one must return false,
 * record a reason and leave the object empty. The data folder and the recorded failure are shared
 * between loads, so tests that expect a failure write their archive and clear the old message
 * first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "data/object_file.h"
#include "support_object.h"

namespace {

using namespace support_object;

// Compares exactly, because a float that only passes through the file must come back unchanged; a
// tolerance could hide a misread field.
void expect_vector(const Vector3& got, const Vector3& want, const std::string& what)
{
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
}

// Adds the part's name to the message, so a failure tells which of the three vectors of the track
// went wrong.
void expect_track(const TrackVector& got, const TrackVector& want, const std::string& what)
{
    expect_vector(got.value, want.value, what + " value");
    expect_vector(got.incoming, want.incoming, what + " incoming");
    expect_vector(got.outgoing, want.outgoing, what + " outgoing");
}

TEST(ObjectFile, ReadsBackWhatTheWriterWrites)
{
    const Y3DObject written = small_object();
    write_pack(encode(written));
    auto object = std::make_unique<Object3D>();
    // The name is in lower case here and "Vorn.Y3D" in other tests, so the archive lookup has to
    // ignore case.
    ASSERT_TRUE(load_object("vorn.y3d", object.get())) << load_failure();

    ASSERT_EQ(object->texture_count, 2);
    for (int i = 0; i < 2; ++i) {
        const Picture& texture = object->textures[i];
        ASSERT_EQ(texture.width, 256);
        ASSERT_EQ(texture.height, 256);
        ASSERT_NE(texture.palette, nullptr);
        // Row 3, column 5 holds 5 ^ 3 = 6 in the first picture and 106 in the second, so swapped
        // textures or a wrong row length would show.
        EXPECT_EQ(texture.pixels[3 * 256 + 5], static_cast<uint8_t>((5 ^ 3) + 100 * i));
    }
    ASSERT_EQ(object->material_count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object->materials[i].type, written.materials[i].type);
        EXPECT_EQ(object->materials[i].texture, written.materials[i].texture);
        EXPECT_EQ(object->materials[i].unused[0], written.materials[i].unused[0]);
        EXPECT_EQ(object->materials[i].unused[1], written.materials[i].unused[1]);
    }
    ASSERT_EQ(object->mesh_count, 2);
    for (int i = 0; i < 2; ++i) {
        const Mesh& mesh = object->meshes[i];
        const Y3DMesh& want = written.meshes[i];
        // A name that fills its 20 bytes may have no terminating zero within them, so strnlen
        // bounds the read.
        EXPECT_EQ(std::string(mesh.name, strnlen(mesh.name, 20)), want.name);
        EXPECT_EQ(mesh.flags, want.flags);
        EXPECT_EQ(mesh.radius, want.radius);
        EXPECT_EQ(mesh.trailing_word, want.trailing_word);
        ASSERT_EQ(mesh.vertex_count, want.vertices.size());
        ASSERT_EQ(mesh.face_count, want.faces.size());
        ASSERT_EQ(mesh.normal_count, want.normals.size());
        // key_count is the index of the last key, not the number of keys: a track of one key has
        // the count 0. The camera and the points count in the same way.
        ASSERT_EQ(mesh.key_count, want.keys.size() - 1);
        for (size_t v = 0; v < want.vertices.size(); ++v)
            expect_vector(mesh.vertices[v], want.vertices[v], "vertex");
        for (size_t n = 0; n < want.normals.size(); ++n)
            expect_vector(mesh.normals[n], want.normals[n], "normal");
        // Comparing the raw bytes covers the whole face record, whatever its fields are.
        for (size_t f = 0; f < want.faces.size(); ++f)
            EXPECT_EQ(std::memcmp(&mesh.faces[f], &want.faces[f], sizeof(Face)), 0) << "face " << f;
        for (size_t k = 0; k < want.keys.size(); ++k) {
            expect_track(mesh.keys[k].position, want.keys[k].position, "mesh key");
            EXPECT_EQ(mesh.keys[k].frame, want.keys[k].frame);
            for (int a = 0; a < 3; ++a)
                EXPECT_EQ(mesh.keys[k].angle[a], want.keys[k].angle[a]);
        }
    }
    // The loop below runs over all the written keys, one more than the count, so this check must
    // pass before the loaded keys are indexed.
    ASSERT_EQ(object->camera_key_count, written.camera_keys.size() - 1);
    for (size_t k = 0; k < written.camera_keys.size(); ++k) {
        expect_track(object->camera_keys[k].eye, written.camera_keys[k].eye, "eye");
        expect_track(object->camera_keys[k].up, written.camera_keys[k].up, "up");
        expect_track(object->camera_keys[k].target, written.camera_keys[k].target, "target");
        EXPECT_EQ(object->camera_keys[k].frame, written.camera_keys[k].frame);
    }
    ASSERT_EQ(object->point_count, 2);
    for (int p = 0; p < 2; ++p) {
        const AnimatedPoint& point = object->points[p];
        const Y3DPoint& want = written.points[p];
        expect_vector(point.origin, want.origin, "origin");
        ASSERT_EQ(point.key_count, want.keys.size() - 1);
        for (size_t k = 0; k < want.keys.size(); ++k) {
            expect_track(point.keys[k].value, want.keys[k].value, "point key");
            EXPECT_EQ(point.keys[k].frame, want.keys[k].frame);
        }
        EXPECT_EQ(point.kept_word, want.kept_word);
        EXPECT_EQ(point.kept_byte, want.kept_byte);
    }
    // Releasing must also reset the counts and picture pointers, or the record would still refer
    // to freed memory.
    free_object(object.get());
    EXPECT_EQ(object->mesh_count, 0);
    EXPECT_EQ(object->textures[0].pixels, nullptr);
}

// Section sizes: a mesh block of V vertices, F faces, C normals and D + 1
// keys takes 38 + 12V + 32F + 12C + 50(D + 1) bytes.
TEST(ObjectFile, WriterLaysOutTheSectionsBackToBack)
{
    const Y3DObject object = small_object();
    // The 5 bytes are the magic, the version and the texture count; each name then takes its
    // length plus a zero byte, here 9 and 10.
    size_t expected = 5 + std::string("skin.gif").size() + 1 + std::string("plate.gif").size() + 1;
    // The first 2 bytes are the material count and the last 2 the mesh count, around records of 14
    // bytes each.
    expected += 2 + 14 * object.materials.size() + 2;
    for (const Y3DMesh& mesh : object.meshes)
        expected += 38 + 12 * mesh.vertices.size() + 32 * mesh.faces.size() + 12 * mesh.normals.size() +
                    50 * mesh.keys.size();
    // A camera key is 27 floats and a frame, 108 + 2 bytes. A point below takes 12 for its origin,
    // 2 for its key count, 38 per key (nine floats and a frame) and 3 for the kept word and byte.
    expected += 2 + 110 * object.camera_keys.size() + 2;
    for (const Y3DPoint& point : object.points)
        expected += 12 + 2 + 38 * point.keys.size() + 3;
    std::vector<uint8_t> bytes = encode(object);
    EXPECT_EQ(bytes.size(), expected);
    // The 14 bytes are 5 of header, 8 of name and the literal's own terminating zero, so the end
    // of the name is checked too.
    EXPECT_EQ(std::memcmp(bytes.data(), "Y3D\x03\x02skin.gif", 14), 0);
    // Only bytes 10..13 of a material record carry anything.
    const size_t materials = 5 + 9 + 10 + 2;
    // The records start at 26, so the low byte of their count is at 24. The checks below add 14 to
    // reach the second record, where byte 10 is the type and byte 11 the texture.
    EXPECT_EQ(bytes[materials - 2], 3);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(bytes[materials + 14 + k], 0);
    EXPECT_EQ(bytes[materials + 14 + 10], material_textured);
    EXPECT_EQ(bytes[materials + 14 + 11], 1);
    EXPECT_EQ(bytes[materials + 14 + 12], 1);
    EXPECT_EQ(bytes[materials + 14 + 13], 2);
}

// The file stores numbers with the low byte first, whatever the byte order of the machine running
// the test.
void put_u16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_u32(std::vector<uint8_t>& out, uint32_t value)
{
    put_u16(out, static_cast<uint16_t>(value));
    put_u16(out, static_cast<uint16_t>(value >> 16));
}

// Takes the float's bits through memcpy, since reading them through a cast pointer would break the
// aliasing rules. 2.5f is 0x40200000 and goes out as 00 00 20 40.
void put_float(std::vector<uint8_t>& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    put_u32(out, bits);
}

TEST(ObjectFile, ReadsAHandMadeMinimalFile)
{
    // No textures or materials (the material count at offset 5), one mesh
    // of one vertex and one key, one camera key, no points; built byte by
    // byte from the layout, without the writer.
    std::vector<uint8_t> file = {'Y', '3', 'D', 3, 0};
    put_u16(file, 0);  // materials
    put_u16(file, 1);  // meshes
    put_u16(file, 0xAAAA);
    // The array's unused bytes are zero, so the insert below writes the fixed 20-byte field with
    // its padding.
    const char name[20] = "solo";
    file.insert(file.end(), name, name + 20);
    put_u16(file, 1);       // V
    put_u16(file, 0);       // F
    put_u16(file, 0);       // C
    put_u16(file, 0);       // D: one key
    put_u16(file, 0x0012);  // flags
    put_float(file, 2.5f);
    for (float f : {1.5f, -2.0f, 3.0f})
        put_float(file, f);
    // With no faces or normals, the only key follows the vertex directly. Its nine floats are 0 to
    // 8 in the order value, incoming, outgoing, so outgoing must read back as 6, 7, 8.
    for (int k = 0; k < 9; ++k)
        put_float(file, static_cast<float>(k));
    put_u16(file, 33);  // frame
    // The three angles are signed 32-bit values; -5 is written as 0xFFFFFFFB and must come back
    // negative.
    put_u32(file, static_cast<uint32_t>(-5));
    put_u32(file, 4096);
    put_u32(file, 0x7FFFFFFF);
    put_u16(file, 0x5555);
    put_u16(file, 0);  // K: one camera key
    // The 27 floats are nine each for eye, up and target, counted from 100: up starts at 109,
    // target at 118, and target's outgoing tangent at 124.
    for (int k = 0; k < 27; ++k)
        put_float(file, static_cast<float>(100 + k));
    put_u16(file, 444);
    put_u16(file, 0);  // points
    write_pack(file);

    auto object = std::make_unique<Object3D>();
    ASSERT_TRUE(load_object("Vorn.Y3D", object.get())) << load_failure();
    EXPECT_EQ(object->texture_count, 0);
    EXPECT_EQ(object->material_count, 0);
    ASSERT_EQ(object->mesh_count, 1);
    const Mesh& mesh = object->meshes[0];
    EXPECT_STREQ(mesh.name, "solo");
    EXPECT_EQ(mesh.flags, 0x0012);
    EXPECT_EQ(mesh.radius, 2.5f);
    expect_vector(mesh.vertices[0], {1.5f, -2, 3}, "vertex");
    ASSERT_EQ(mesh.keys.size(), 1u);
    expect_vector(mesh.keys[0].position.outgoing, {6, 7, 8}, "outgoing");
    EXPECT_EQ(mesh.keys[0].frame, 33);
    EXPECT_EQ(mesh.keys[0].angle[0], -5);
    EXPECT_EQ(mesh.keys[0].angle[1], 4096);
    EXPECT_EQ(mesh.keys[0].angle[2], 0x7FFFFFFF);
    EXPECT_EQ(mesh.trailing_word, 0x5555);
    ASSERT_EQ(object->camera_keys.size(), 1u);
    expect_vector(object->camera_keys[0].up.value, {109, 110, 111}, "up");
    expect_vector(object->camera_keys[0].target.outgoing, {124, 125, 126}, "target outgoing");
    EXPECT_EQ(object->camera_keys[0].frame, 444);
    EXPECT_EQ(object->point_count, 0);
}

// Offsets into small_object()'s bytes.
constexpr size_t materials_at = 5 + 9 + 10;            // the material count
// The sums work out to 24 for the material count, 68 for the mesh count, 70 for the first mesh and
// 154 for its faces. They hold only while small_object() keeps its names and counts.
constexpr size_t meshes_at = materials_at + 2 + 3 * 14;  // the mesh count
constexpr size_t hull_at = meshes_at + 2;
constexpr size_t hull_faces_at = hull_at + 36 + 12 * 4;  // after the header and 4 vertices

// Overwrites two bytes in place, so the offsets of later fields stay valid. Both bytes must lie
// inside the vector, as nothing checks the range.
void set_u16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The points section of small_object() takes the last 150 bytes: the count,
// then 12 + 2 + 38 + 3 and 12 + 2 + 76 + 3 bytes.
struct Damage {
    const char* what;
    // Gets a fresh copy of the encoded bytes and may change their length.
    std::function<void(std::vector<uint8_t>&)> apply;
    const char* reason;  // a part of the recorded message
};

TEST(ObjectFile, DamagedFilesFailWithAReason)
{
    // Index cases use the first value out of range, such as vertex 4 of a mesh with vertices 0 to
    // 3. A face record is 32 bytes with its material at offset 6, so hull_faces_at + 32 + 6 is the
    // second face's material. The camera cut removes the 150 bytes of points and 100 more; a
    // camera key takes 110, so the last one keeps only 10 bytes.
    const Damage cases[] = {
        {"wrong magic", [](auto& b) { b[2] = 'X'; }, "not a Y3D object file"},
        {"version 2", [](auto& b) { b[3] = 2; }, "version 2"},
        {"empty entry", [](auto& b) { b.clear(); }, "not a Y3D object file"},
        {"texture missing from the archive",
         [](auto& b) { std::memcpy(&b[5], "skun", 4); }, "skun.gif"},
        {"texture not 256x256",
         [](auto& b) {
             // Turns "skin.gif" into "small.gif", a picture of another size. The extra letter
             // moves the rest of the file by one byte, which does no harm because names end at
             // their zero.
             b.erase(b.begin() + 5, b.begin() + 9);
             b.insert(b.begin() + 5, {'s', 'm', 'a', 'l', 'l'});
         },
         "128x128"},
        {"texture name without its end",
         [](auto& b) {
             // After the 5-byte header come 150 letters and no zero byte, so the end of the first
             // name is never found.
             b.erase(b.begin() + 5, b.end());
             b.insert(b.end(), 150, 'a');
         },
         "texture name 0"},
        {"more materials than the table holds", [](auto& b) { set_u16(b, materials_at, 513); }, "513 materials"},
        {"material with a texture the object lacks", [](auto& b) { b[materials_at + 2 + 11] = 2; },
         "material 0 uses texture 2"},
        {"more meshes than can be drawn", [](auto& b) { set_u16(b, meshes_at, 257); }, "257 meshes"},
        {"face corner beyond the vertices", [](auto& b) { set_u16(b, hull_faces_at + 4, 4); },
         "face 0 of mesh 0 uses vertex 4"},
        {"face material beyond the table", [](auto& b) { set_u16(b, hull_faces_at + 32 + 6, 3); },
         "face 1 of mesh 0 uses material 3"},
        {"fewer face normals than faces", [](auto& b) { set_u16(b, hull_at + 26, 1); }, "only 1 face normals"},
        {"vertex normals missing",
         [](auto& b) {
             // In the mesh header the normal count is at 26, after a word, the 20-byte name and
             // the vertex and face counts; the key count is at 28 and the flags at 30.
             set_u16(b, hull_at + 26, 0);
             set_u16(b, hull_at + 30, 0x06);
         },
         "uses vertex"},
        {"a key count beyond the file", [](auto& b) { set_u16(b, hull_at + 28, 60000); }, "ends inside a mesh's keys"},
        {"more points than the object holds",
         [](auto& b) { set_u16(b, b.size() - 150, 11); }, "11 animated points"},
        {"cut inside the camera track", [](auto& b) { b.erase(b.end() - 150 - 100, b.end()); },
         "ends inside the camera keys"},
    };
    for (const Damage& c : cases) {
        std::vector<uint8_t> bytes = encode(small_object());
        c.apply(bytes);
        std::string folder = write_pack(bytes);
        auto object = std::make_unique<Object3D>();
        // Without this, a message left by the case before could satisfy the checks below.
        clear_load_failure();
        EXPECT_FALSE(load_object("Vorn.Y3D", object.get())) << c.what;
        std::string reason = load_failure();
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_NE(reason.find(folder + "/BROVANEL.DAT"), std::string::npos) << c.what << ": " << reason;
        // Some cases fail only after the textures have been read, and even then the record must
        // end up empty.
        EXPECT_EQ(object->mesh_count, 0) << c.what;
        EXPECT_EQ(object->textures[0].pixels, nullptr) << c.what;  // released
    }
}

// Tries the sizes 0, stride, 2 * stride and so on, stopping short of the whole length, since the
// complete file would load. The message must name the entry, also when the entry is empty.
void expect_truncations_fail(const std::vector<uint8_t>& whole, size_t stride, bool with_pictures)
{
    for (size_t size = 0; size < whole.size(); size += stride) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        with_pictures ? write_pack(cut) : write_object_alone(cut);
        auto object = std::make_unique<Object3D>();
        clear_load_failure();
        EXPECT_FALSE(load_object("Vorn.Y3D", object.get())) << size;
        EXPECT_NE(std::string(load_failure()).find("\"Vorn.Y3D\""), std::string::npos) << load_failure();
    }
}

// The small object without textures, materials or faces: it reads nothing
// but its own file.
Y3DObject bare_object()
{
    Y3DObject bare = small_object();
    bare.texture_names.clear();
    bare.materials.clear();
    // The faces have to go along with the materials, because their material indices would now
    // point beyond the empty table.
    for (Y3DMesh& mesh : bare.meshes) {
        mesh.faces.clear();
        mesh.flags = 0;
    }
    return bare;
}

TEST(ObjectFile, EveryTruncationFailsCleanly)
{
    // Nothing but the object is read: a cut every third byte reaches into
    // every field.
    Y3DObject bare = bare_object();
    expect_truncations_fail(encode(bare), 3, false);
    // 23 shares no factor with the record sizes 14, 32, 50 and 110, so successive cuts fall at
    // different places within the records.
    expect_truncations_fail(encode(small_object()), 23, true);
}

TEST(ObjectFile, MissingEntryAndArchiveAreReported)
{
    write_pack(encode(small_object()));
    auto object = std::make_unique<Object3D>();
    clear_load_failure();
    EXPECT_FALSE(load_object("Other.Y3D", object.get()));
    EXPECT_NE(std::string(load_failure()).find("Other.Y3D"), std::string::npos) << load_failure();
    // The new folder holds no archive at all, so the reason must now name the archive rather than
    // the entry.
    set_data_folder(support_data::make_scratch_folder());
    clear_load_failure();
    EXPECT_FALSE(load_object("Vorn.Y3D", object.get()));
    EXPECT_NE(std::string(load_failure()).find("BROVANEL.DAT"), std::string::npos) << load_failure();
    // The data folder is shared state and would otherwise outlast this test.
    set_data_folder("");
}

TEST(ObjectFile, ANameNotInTheArchiveIsRefusedThoughTheArchiveStartsWithAnObject)
{
    // The archive's first entry, at offset 0, is a whole object file that
    // loads under its own name; another name must not load it.
    write_object_alone(encode(bare_object()));
    auto object = std::make_unique<Object3D>();
    // This load proves that the entry itself is good, so the failure below can only come from the
    // name.
    ASSERT_TRUE(load_object("Vorn.Y3D", object.get())) << load_failure();
    clear_load_failure();
    EXPECT_FALSE(load_object("Other.Y3D", object.get()));
    EXPECT_NE(std::string(load_failure()).find("\"Other.Y3D\": not in the archive"), std::string::npos)
        << load_failure();
    set_data_folder("");
}

TEST(Y3DWriter, RefusesWhatTheLoaderWouldRefuse)
{
    // Each case breaks one rule in an otherwise valid object. An empty track has to be refused
    // because the file stores the number of keys less one, which for no keys would wrap to 65535.
    const std::pair<const char*, std::function<void(Y3DObject&)>> cases[] = {
        {"texture name of 100 bytes", [](Y3DObject& o) { o.texture_names[0] = std::string(100, 'a'); }},
        {"material texture", [](Y3DObject& o) { o.materials[0].texture = 2; }},
        {"face corner", [](Y3DObject& o) { o.meshes[0].faces[0].corner[2] = 4; }},
        {"face material", [](Y3DObject& o) { o.meshes[0].faces[0].material = 3; }},
        {"face normals", [](Y3DObject& o) { o.meshes[0].normals.pop_back(); }},
        {"vertex normals", [](Y3DObject& o) { o.meshes[1].normals.pop_back(); }},
        {"empty mesh track", [](Y3DObject& o) { o.meshes[1].keys.clear(); }},
        {"empty camera track", [](Y3DObject& o) { o.camera_keys.clear(); }},
        {"mesh name", [](Y3DObject& o) { o.meshes[0].name = std::string(21, 'n'); }},
        {"points", [](Y3DObject& o) { o.points.resize(11, o.points[0]); }},
    };
    for (const auto& [what, change] : cases) {
        // Starts again from a valid object, so that a refusal is due to this case's change alone.
        Y3DObject object = small_object();
        change(object);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(encode_y3d(object, &bytes, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
}

}  // namespace
