/*
 * Builds 3x3 rotations and scalings and 4x4 projection and view matrices, and inverts the 4x4
 * ones. Points are row vectors on the left of the matrix, so the last row carries the translation.
 * The inverse is one chain: Det3 gives minors, Cross4 joins them into a row of cofactors, and the
 * determinant and inverse are made of such rows.
 */
#include "core/platform/matrix.h"

#include <cmath>

namespace QL50 {
namespace {

float Det3(float a0, float a1, float a2, float b0, float b1, float b2, float c0, float c1, float c2)
{
    return a0 * (b1 * c2 - b2 * c1) - a1 * (b0 * c2 - b2 * c0) + a2 * (b0 * c1 - b1 * c0);
}

} // namespace

TMat3 MakeRotationMatrix(float radians)
{
    float c = std::cos(radians);
    float s = std::sin(radians);
    return TMat3(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
}

void TMat3::Rotate(float radians)
{
    // The product would also swing the translation round the origin; putting the old row back
    // turns the axes in place.
    TVec3 translation = row[2];
    *this = *this * MakeRotationMatrix(radians);
    row[2] = translation;
}

void TMat3::Scale(float sx, float sy)
{
    for (int i = 0; i < 2; ++i) {
        row[i].x *= sx;
        row[i].y *= sy;
    }
}

TVec4 Cross4(const TVec4& a, const TVec4& b, const TVec4& c)
{
    // Expanding det[x; a; b; c] along its first row: the minors of a, b, c
    // with one column struck out, signs alternating.
    return TVec4(Det3(a.y, a.z, a.w, b.y, b.z, b.w, c.y, c.z, c.w),
                 -Det3(a.x, a.z, a.w, b.x, b.z, b.w, c.x, c.z, c.w),
                 Det3(a.x, a.y, a.w, b.x, b.y, b.w, c.x, c.y, c.w),
                 -Det3(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z));
}

// Left and right map to x -1 and 1, bottom and top to y -1 and 1, zNear and zFar to depth 0 and 1.
void TMat4::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    // clang-format off
    *this = TMat4(2.0f / (right - left), 0.0f, 0.0f, 0.0f,
                  0.0f, 2.0f / (top - bottom), 0.0f, 0.0f,
                  0.0f, 0.0f, 1.0f / (zFar - zNear), 0.0f,
                  (left + right) / (left - right), (top + bottom) / (bottom - top), zNear / (zNear - zFar), 1.0f);
    // clang-format on
}

void TMat4::SetPerspectiveFov(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY * 0.5f);
    const float xScale = yScale / aspect;
    // The result's w is the view z, so dividing by it gives depth 0 at zNear and 1 at zFar: for 1
    // and 101 this is 1.01, and (101 * 1.01 - 1.01) / 101 = 1.
    const float depth = zFar / (zFar - zNear);
    // clang-format off
    *this = TMat4(xScale, 0.0f, 0.0f, 0.0f,
                  0.0f, yScale, 0.0f, 0.0f,
                  0.0f, 0.0f, depth, 1.0f,
                  0.0f, 0.0f, -zNear * depth, 0.0f);
    // clang-format on
}

void TMat4::SetLookAt(const TVec3& eye, const TVec3& at, const TVec3& up)
{
    TVec3 zAxis = at - eye;
    zAxis.Normalize();
    TVec3 xAxis = Cross(up, zAxis);
    xAxis.Normalize();
    // Already unit length, as both factors are unit and perpendicular. The given up may lean, but
    // must not be parallel to the view direction.
    const TVec3 yAxis = Cross(zAxis, xAxis);
    // clang-format off
    *this = TMat4(xAxis.x, yAxis.x, zAxis.x, 0.0f,
                  xAxis.y, yAxis.y, zAxis.y, 0.0f,
                  xAxis.z, yAxis.z, zAxis.z, 0.0f,
                  -Dot(xAxis, eye), -Dot(yAxis, eye), -Dot(zAxis, eye), 1.0f);
    // clang-format on
}

TMat4 TMat4::Transpose() const
{
    // clang-format off
    return TMat4(row[0].x, row[1].x, row[2].x, row[3].x,
                 row[0].y, row[1].y, row[2].y, row[3].y,
                 row[0].z, row[1].z, row[2].z, row[3].z,
                 row[0].w, row[1].w, row[2].w, row[3].w);
    // clang-format on
}

float TMat4::Determinant() const
{
    return Dot(row[0], Cross4(row[1], row[2], row[3]));
}

// The cofactors come back untransposed; Inverse transposes them.
TMat4 TMat4::Adjugate() const
{
    // Moving the replaced row to the top of det[...] takes 0, 1, 2 and 3 row
    // swaps, hence the alternating signs.
    return TMat4(Cross4(row[1], row[2], row[3]), -Cross4(row[0], row[2], row[3]),
                 Cross4(row[0], row[1], row[3]), -Cross4(row[0], row[1], row[2]));
}

TMat4 TMat4::Inverse() const
{
    TMat4 cofactors = Adjugate();
    float determinant = Dot(row[0], cofactors.row[0]);
    // A singular matrix gives a default-constructed one instead of a division by zero.
    if (determinant == 0.0f) {
        return TMat4();
    }
    return cofactors.Transpose() / determinant;
}

} // namespace QL50
