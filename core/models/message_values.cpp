/*
 * Converts between the engine's vector and matrix types and their protobuf messages, component by
 * component. The matrix functions pass their rows to the Vec4 functions, and both directions pair
 * row[i] with the message's row i, so a matrix keeps its layout through a write and a read.
 */
#include "core/models/message_values.h"

#include "core/models/mat.pb.h"
#include "core/models/vec.pb.h"

namespace QL50 {

void Vec2FromMessage(const QlProtoBuf::Vec2& message, TVec2& out)
{
    out = TVec2(message.x(), message.y());
}

void Vec3FromMessage(const QlProtoBuf::Vec3& message, TVec3& out)
{
    out = TVec3(message.x(), message.y(), message.z());
}

void Vec4FromMessage(const QlProtoBuf::Vec4& message, TVec4& out)
{
    out = TVec4(message.x(), message.y(), message.z(), message.w());
}

void Mat4FromMessage(const QlProtoBuf::Mat4& message, TMat4& out)
{
    Vec4FromMessage(message.row0(), out.row[0]);
    Vec4FromMessage(message.row1(), out.row[1]);
    Vec4FromMessage(message.row2(), out.row[2]);
    Vec4FromMessage(message.row3(), out.row[3]);
}

void Vec2ToMessage(const TVec2& value, QlProtoBuf::Vec2& message)
{
    message.set_x(value.x);
    message.set_y(value.y);
}

void Vec3ToMessage(const TVec3& value, QlProtoBuf::Vec3& message)
{
    message.set_x(value.x);
    message.set_y(value.y);
    message.set_z(value.z);
}

void Vec4ToMessage(const TVec4& value, QlProtoBuf::Vec4& message)
{
    message.set_x(value.x);
    message.set_y(value.y);
    message.set_z(value.z);
    message.set_w(value.w);
}

void Mat4ToMessage(const TMat4& value, QlProtoBuf::Mat4& message)
{
    // mutable_row0() creates the row if it is absent and marks it present, so a row of zeros is
    // still stored rather than left out.
    Vec4ToMessage(value.row[0], *message.mutable_row0());
    Vec4ToMessage(value.row[1], *message.mutable_row1());
    Vec4ToMessage(value.row[2], *message.mutable_row2());
    Vec4ToMessage(value.row[3], *message.mutable_row3());
}

} // namespace QL50
