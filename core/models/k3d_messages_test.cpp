/*
 * Checks how the generated K3D message classes read and write the wire format. Most inputs are put
 * together byte by byte with the small helpers below, so that they can be incomplete, repeated or
 * out of range in ways the generated setters would not produce. A key byte is the field number
 * times 8 plus the wire type: 0 for a varint, 2 for a length and payload, 5 for four raw bytes. In
 * a K3dFile the keys 0x0A, 0x12, 0x1A, 0x22 and 0x2A start an animation, camera, mesh, skin and
 * model.
 */
#include "core/models/k3dfile.pb.h"
#include "core/models/mat.pb.h"
#include "core/models/message_log.h"
#include "core/platform/log.h"
#include "core/renderer/effect.pb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace QL50 {
namespace {

using Bytes = std::string;

// Hand-made wire bytes: keys are one byte, as every field number is below 16.
Bytes Varint(uint64_t value)
{
    Bytes out;
    // Seven bits go out at a time, lowest first, with the high bit set while more follow. 70000
    // becomes F0 A2 04. The test comes last in the loop, so 0 still gives one byte.
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        out += char(value ? byte | 0x80 : byte);
    } while (value);
    return out;
}

// A length-delimited field, used for strings, nested messages and packed lists alike. Field(0x0A,
// "m") gives 0A 01 6D.
Bytes Field(uint8_t key, const Bytes& payload)
{
    return Bytes(1, char(key)) + Varint(payload.size()) + payload;
}

Bytes Float(uint8_t key, float value)
{
    char raw[4];
    // Copies the float in host byte order, which matches the wire on a little-endian machine only.
    std::memcpy(raw, &value, 4);
    return Bytes(1, char(key)) + Bytes(raw, 4);
}

Bytes Int(uint8_t key, uint64_t value)
{
    return Bytes(1, char(key)) + Varint(value);
}

Bytes Vec3(float x, float y, float z)
{
    return Float(0x0D, x) + Float(0x15, y) + Float(0x1D, z);
}

Bytes Vec4(float x, float y, float z, float w)
{
    return Float(0x0D, x) + Float(0x15, y) + Float(0x1D, z) + Float(0x25, w);
}

// The name is required, so it is always put in and the extra bytes alone decide how a case turns
// out.
Bytes Mesh(const Bytes& extra)
{
    return Field(0x0A, "m") + extra;
}

// ParseFromArray clears the message first, so one file object can be parsed into again without
// keeping old contents.
bool Parse(QlProtoBuf::K3dFile& file, const Bytes& bytes)
{
    return file.ParseFromArray(bytes.data(), int(bytes.size()));
}

TEST(K3dWireTest, ZeroBytesAreAnEmptyFile)
{
    QlProtoBuf::K3dFile file;
    ASSERT_TRUE(Parse(file, ""));
    EXPECT_EQ(file.skeletal_animations_size() + file.cameras_size() + file.meshes_size() + file.skins_size() +
                  file.models_size(),
              0);
}

// A label for the failure output and an input that must not parse.
struct RejectCase
{
    const char* what;
    Bytes bytes;
};

// Every required field reaches down through the tree, and the whole input
// must be consumed.
TEST(K3dWireTest, IncompleteOrTrailingInputFailsTheWholeFile)
{
    const Bytes vertexWithoutZ = Field(0x0A, Float(0x0D, 1) + Float(0x15, 2));
    const Bytes camera = Field(0x0A, "c");
    // Each case lacks a single required field at some depth, or breaks the framing. Literals that
    // contain a zero byte need their explicit length, as the string would otherwise end there. The
    // last case announces five bytes and supplies one.
    const RejectCase cases[] = {
        {"an animation without its name", Bytes("\x0A\x00", 2)},
        {"a vertex position without z", Field(0x1A, Mesh(Field(0x12, vertexWithoutZ)))},
        {"a mesh entry without mesh_name", Field(0x2A, Field(0x12, Int(0x10, 1)))},
        {"a mesh without name", Field(0x1A, Int(0x18, 1))},
        {"a skin without mesh", Field(0x22, Field(0x0A, "s"))},
        {"a bone without id", Field(0x2A, Field(0x1A, Field(0x0A, "k") + Field(0x12, Field(0x0A, "b"))))},
        {"a matrix without row3",
         Field(0x12, camera + Field(0x12, Field(0x0A, Vec4(1, 0, 0, 0)) + Field(0x12, Vec4(0, 1, 0, 0)) +
                                              Field(0x1A, Vec4(0, 0, 1, 0))))},
        {"one trailing byte", Field(0x12, camera) + Bytes(1, '\0')},
        {"a length past the end", Bytes("\x12\x05\x0A", 3)},
    };
    for (const RejectCase& c : cases) {
        QlProtoBuf::K3dFile file;
        EXPECT_FALSE(Parse(file, c.bytes)) << c.what;
    }
    // The same vertex with z, all zeros, is fine.
    QlProtoBuf::K3dFile file;
    // Guards the vertex case above: with z present it parses, so the missing field was the cause.
    // Zero values count as present because they were sent.
    EXPECT_TRUE(Parse(file, Field(0x1A, Mesh(Field(0x12, Field(0x0A, Vec3(0, 0, 0)))))));
}

TEST(K3dWireTest, RepeatedScalarsKeepTheLastAndRepeatedMessagesMerge)
{
    // Row 0 is sent twice, first as 1, 2, 3, 4 and at the end as four nines. The second copy
    // merges into the first and replaces each component it carries.
    const Bytes matrix = Field(0x0A, Vec4(1, 2, 3, 4)) + Field(0x12, Vec4(0, 1, 0, 6)) +
                         Field(0x1A, Vec4(0, 0, 1, 7)) + Field(0x22, Vec4(0, 0, 0, 1)) +
                         Field(0x0A, Vec4(9, 9, 9, 9));
    QlProtoBuf::K3dFile file;
    ASSERT_TRUE(Parse(file, Field(0x12, Field(0x0A, "first") + Field(0x12, matrix) + Field(0x0A, "last"))));
    const QlProtoBuf::Vec4& row0 = file.cameras(0).matrix().row0();
    EXPECT_EQ(file.cameras(0).name(), "last");
    // Four nines make 36; a component left over from the first copy would lower the sum.
    EXPECT_EQ(row0.x() + row0.y() + row0.z() + row0.w(), 36.0f);
    EXPECT_EQ(file.cameras(0).matrix().row1().w(), 6.0f);
}

TEST(K3dWireTest, MeshDefaultsAndValuesOutsideAnEnumReadAsAbsent)
{
    QlProtoBuf::K3dFile file;
    ASSERT_TRUE(
        Parse(file, Field(0x1A, Mesh("")) + Field(0x1A, Mesh(Int(0x18, 2) + Int(0x18, 7) + Int(0x28, 9)))));
    // Holds for both meshes: the first sends no primitive type, the second sends 9, which is no
    // value of the enum. Either way the field reads as absent and the getter gives the default.
    for (const QlProtoBuf::Mesh& mesh : file.meshes()) {
        EXPECT_EQ(mesh.primitive_type(), QlProtoBuf::Mesh::TRIANGLE_LIST);
        EXPECT_FALSE(mesh.has_primitive_type());
    }
    EXPECT_FALSE(file.meshes(0).has_vertex_type());
    EXPECT_EQ(file.meshes(0).vertex_type(), QlProtoBuf::POSITION_NORMAL_TEXCOORD);
    // 7 is dropped and the earlier 2 stays.
    EXPECT_EQ(file.meshes(1).vertex_type(), QlProtoBuf::POSITION_COLOR_TEXCOORD);

    // The parse replaces the two earlier meshes, so index 0 is now the mesh that sends 7 alone and
    // falls back to the default.
    ASSERT_TRUE(Parse(file, Field(0x1A, Mesh(Int(0x18, 7)))));
    EXPECT_EQ(file.meshes(0).vertex_type(), QlProtoBuf::POSITION_NORMAL_TEXCOORD);
}

// The runtime reads a packed list sent value by value as the same list; the
// engine keeps whatever the file gives, the builders cut indices to 16 bits.
TEST(K3dWireTest, PackedListsAreReadPackedOrNot)
{
    // Both inputs carry field 4. Key 0x22 sends the list as one block, key 0x20 sends each value
    // under its own key.
    const Bytes packed = Field(0x22, Varint(1) + Varint(70000) + Varint(3));
    const Bytes unpacked = Int(0x20, 1) + Int(0x20, 70000) + Int(0x20, 3);
    for (const Bytes& indices : {packed, unpacked}) {
        QlProtoBuf::K3dFile file;
        ASSERT_TRUE(Parse(file, Field(0x1A, Mesh(indices))));
        ASSERT_EQ(file.meshes(0).indices_size(), 3);
        // 70000 does not fit in 16 bits, so this shows that the message itself cuts nothing.
        EXPECT_EQ(file.meshes(0).indices(1), 70000u);
    }
    QlProtoBuf::Mesh mesh;
    mesh.set_name("m");
    mesh.add_indices(1);
    mesh.add_indices(2);
    // Writing uses the packed form, and an empty list writes nothing, not even its key.
    EXPECT_EQ(mesh.SerializeAsString(), Field(0x0A, "m") + Field(0x22, Bytes("\x01\x02", 2)));
    mesh.clear_indices();
    EXPECT_EQ(mesh.SerializeAsString(), Field(0x0A, "m"));
}

TEST(K3dWireTest, UnknownFieldsAndTheRetiredBoneFieldAreSkipped)
{
    // Field 4 of the bone is sent both as a varint and as a string. Neither may disturb the fields
    // around it or show up as a parent index.
    const Bytes bone = Field(0x0A, "hip") + Field(0x12, "h") + Int(0x20, 5) + Field(0x22, "old") +
                       Field(0x2A, Vec3(1, 2, 3));
    const Bytes model = Field(0x1A, Field(0x0A, "skel") + Field(0x12, bone)) + Int(0x78, 1);
    QlProtoBuf::K3dFile file;
    ASSERT_TRUE(Parse(file, Int(0x30, 4) + Field(0x2A, model) + Field(0x32, "unknown")));
    ASSERT_EQ(file.models_size(), 1);
    const QlProtoBuf::Skeleton_Bone& parsed = file.models(0).skeleton().bones(0);
    EXPECT_EQ(parsed.name(), "hip");
    EXPECT_EQ(parsed.id(), "h");
    EXPECT_FALSE(parsed.has_parent_index());
    EXPECT_EQ(parsed.translation().z(), 3.0f);
    EXPECT_FALSE(parsed.has_rotation());
    // Reading through an unset message yields defaults, so w is 0 here. Only has_rotation tells an
    // absent rotation from one sent as zeros.
    EXPECT_EQ(parsed.rotation().value().w(), 0.0f);
}

// A negative int32 is widened to 64 bits before it is written. At seven bits a byte that takes ten
// bytes, nine FF and a final 01, after the key 0x18.
TEST(K3dWireTest, ARootBoneCarriesMinusOneInTenBytes)
{
    QlProtoBuf::Skeleton_Bone bone;
    bone.set_name("b");
    bone.set_id("b");
    bone.set_parent_index(-1);
    EXPECT_EQ(bone.SerializeAsString(), Field(0x0A, "b") + Field(0x12, "b") +
                                            Bytes("\x18\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 11));
    QlProtoBuf::Skeleton_Bone parsed;
    ASSERT_TRUE(parsed.ParseFromString(bone.SerializeAsString()));
    EXPECT_EQ(parsed.parent_index(), -1);
}

// Effects chain through "next", which lets a file nest as deep as it likes;
// the runtime stops at its own limit.
TEST(K3dWireTest, DeepNestingFailsPastTheRuntimeLimit)
{
    // Starts from an empty effect and wraps it once per pass as the "next" of another. The model,
    // its mesh entry and the first effect add three levels, so 90 gives 93 and 120 gives 123, on
    // either side of the runtime's default limit of 100.
    auto nested = [](int depth) {
        Bytes effect;
        for (int i = 0; i < depth; ++i) {
            effect = Field(0x3A, effect);
        }
        return Field(0x2A, Field(0x12, Field(0x0A, "m") + Field(0x1A, effect)));
    };
    QlProtoBuf::K3dFile file;
    EXPECT_TRUE(Parse(file, nested(90)));
    EXPECT_FALSE(Parse(file, nested(120)));
}

TEST(K3dWireTest, AnIncompleteFileIsReportedInTheEngineLog)
{
    namespace fs = std::filesystem;
    // Has to be a writable array, since mkdtemp fills in the X characters in place.
    char pattern[] = "/tmp/ql_models_wire_XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    SetLogPath(dir.c_str());
    InstallMessageLogHandler();
    QlProtoBuf::K3dFile file;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Parse(file, Bytes("\x0A\x00", 2)));
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    // The log is turned away from the directory before the file is read and the directory removed.
    SetLogPath(nullptr);
    std::ifstream logFile(dir / "logfile.txt");
    std::stringstream text;
    text << logFile.rdbuf();
    fs::remove_all(dir);
    EXPECT_NE(text.str().find("QlProtoBuf.K3dFile"), std::string::npos) << text.str();
    // The report must go to the engine log instead of stderr, not to both.
    EXPECT_EQ(stderrText.find("QlProtoBuf"), std::string::npos);
}

// Nested messages have an underscore in their C++ class name but a dot in the type name, as
// Mesh_VertexData and "Mesh.VertexData" show.
TEST(K3dWireTest, EveryMessageAnswersItsFullTypeName)
{
    EXPECT_EQ(QlProtoBuf::K3dFile().GetTypeName(), "QlProtoBuf.K3dFile");
    EXPECT_EQ(QlProtoBuf::Mat3().GetTypeName(), "QlProtoBuf.Mat3");
    EXPECT_EQ(QlProtoBuf::Mesh_VertexData().GetTypeName(), "QlProtoBuf.Mesh.VertexData");
    EXPECT_EQ(QlProtoBuf::Skin_VertexSkinData().GetTypeName(), "QlProtoBuf.Skin.VertexSkinData");
    EXPECT_EQ(QlProtoBuf::Model_MeshData().GetTypeName(), "QlProtoBuf.Model.MeshData");
    EXPECT_EQ(QlProtoBuf::Skeleton_Bone().GetTypeName(), "QlProtoBuf.Skeleton.Bone");
    EXPECT_EQ(QlProtoBuf::SkeletalAnimation_AnimationChannel().GetTypeName(),
              "QlProtoBuf.SkeletalAnimation.AnimationChannel");
}

} // namespace
} // namespace QL50
