#pragma once

#include "core/platform/matrix.h"
#include "core/platform/vec.h"

namespace QlProtoBuf {
class Mat4;
class Vec2;
class Vec3;
class Vec4;
} // namespace QlProtoBuf

namespace QL50 {

// Copies between the engine's vectors and matrices and the messages of model
// files; the source comes first. Colours and materials travel through
// Read/WriteColorMessage and Read/WriteMaterialMessage of the renderer.
//
// An absent row of a Mat4 message reads as its default, all zeros, so a
// matrix never written reads as the zero matrix, not the identity.
void Vec2FromMessage(const QlProtoBuf::Vec2& message, TVec2& out);
void Vec3FromMessage(const QlProtoBuf::Vec3& message, TVec3& out);
void Vec4FromMessage(const QlProtoBuf::Vec4& message, TVec4& out);
void Mat4FromMessage(const QlProtoBuf::Mat4& message, TMat4& out);

// Every field is set and flagged present, whatever the message held.
void Vec2ToMessage(const TVec2& value, QlProtoBuf::Vec2& message);
void Vec3ToMessage(const TVec3& value, QlProtoBuf::Vec3& message);
void Vec4ToMessage(const TVec4& value, QlProtoBuf::Vec4& message);
void Mat4ToMessage(const TMat4& value, QlProtoBuf::Mat4& message);

} // namespace QL50
