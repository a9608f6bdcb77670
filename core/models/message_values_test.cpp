/*
 * Checks that vectors and matrices survive a trip through their messages, and pins down what
 * absent or inexact values turn into: missing matrix rows, packed colours and missing material
 * colours.
 */
#include "core/models/message_values.h"

#include "core/models/mat.pb.h"
#include "core/models/vec.pb.h"
#include "core/renderer/effect_messages.h"
#include "core/renderer/material.pb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace QL50 {
namespace {

TEST(MessageValuesTest, VectorsAndMatricesRoundTripWithEveryFieldPresent)
{
    // The zero in z shows that a component equal to the field's default is still flagged present,
    // and 1e-30 that tiny values come back exactly.
    const TVec4 value(1.5f, -2.0f, 0.0f, 1e-30f);
    QlProtoBuf::Vec4 message;
    Vec4ToMessage(value, message);
    EXPECT_TRUE(message.has_z());
    EXPECT_TRUE(message.IsInitialized());
    TVec4 back;
    Vec4FromMessage(message, back);
    EXPECT_EQ(back, value);

    QlProtoBuf::Vec3 vec3;
    Vec3ToMessage(TVec3(1, 2, 0), vec3);
    TVec3 back3;
    Vec3FromMessage(vec3, back3);
    EXPECT_EQ(back3, TVec3(1, 2, 0));
    EXPECT_TRUE(vec3.IsInitialized());

    QlProtoBuf::Vec2 vec2;
    Vec2ToMessage(TVec2(-1, 0.5f), vec2);
    TVec2 back2;
    Vec2FromMessage(vec2, back2);
    EXPECT_EQ(back2, TVec2(-1, 0.5f));

    const TMat4 matrix(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1);
    QlProtoBuf::Mat4 mat;
    Mat4ToMessage(matrix, mat);
    EXPECT_TRUE(mat.IsInitialized());
    EXPECT_EQ(mat.row0().w(), 5.0f);
    // Starts from zeros so that the ones and the translation compared below can only have come
    // from the message.
    TMat4 backMatrix{TVec4(), TVec4(), TVec4(), TVec4()};
    Mat4FromMessage(mat, backMatrix);
    EXPECT_EQ(backMatrix, matrix);
    // The translation sits in the last column: points move by (5, 6, 7).
    EXPECT_EQ(backMatrix * TVec3(1, 1, 1), TVec3(6, 7, 8));
}

TEST(MessageValuesTest, AnAbsentMatrixReadsAsZerosNotTheIdentity)
{
    TMat4 matrix;
    Mat4FromMessage(QlProtoBuf::Mat4::default_instance(), matrix);
    EXPECT_EQ(matrix, TMat4(TVec4(), TVec4(), TVec4(), TVec4()));
}

TEST(MessageValuesTest, ColoursPackTruncatedAndMaterialsReadAbsentColoursAsClear)
{
    QlProtoBuf::Color colour;
    WriteColorMessage(TColor(1.0f, 0.5f, 0.0f, 1.0f), colour);
    EXPECT_TRUE(colour.has_argb());
    // Half of 255 is 127.5, which truncates to 127, or 0x7F; rounding up would give 0x80.
    EXPECT_EQ(colour.argb(), 0xFFFF7F00u);

    // Only power (field 5, a float): the colours are transparent black.
    const float power = 17.5f;
    // A protobuf tag is the field number shifted left by three plus the wire type: 5 * 8 + 5 = 45
    // = 0x2D, where wire type 5 means four bytes follow.
    std::string bytes("\x2D", 1);
    // The wire format is little-endian, so copying the float's own bytes relies on a little-endian
    // host.
    bytes.append(reinterpret_cast<const char*>(&power), 4);
    QlProtoBuf::Material message;
    ASSERT_TRUE(message.ParseFromString(bytes));
    const TDeviceMaterial material = ReadMaterialMessage(message);
    const TColor clear(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(material.diffuse, clear);
    EXPECT_EQ(material.ambient, clear);
    EXPECT_EQ(material.specular, clear);
    EXPECT_EQ(material.emissive, clear);
    EXPECT_EQ(material.power, power);
}

} // namespace
} // namespace QL50
