#pragma once

#include "core/platform/vec.h"

namespace QL50 {

// Both matrices transform row vectors (v' = v * M): the translation sits in
// the last row, and M1 * M2 applies M1 first.

// A 2-D affine transform of (x, y, 1): rows 0-1 are the linear part, row 2
// the translation.
struct TMat3
{
    TVec3 row[3] = {TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(0, 0, 1)};

    TMat3() = default;
    TMat3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : row{TVec3(m00, m01, m02), TVec3(m10, m11, m12), TVec3(m20, m21, m22)}
    {
    }

    void SetIdentity() { *this = TMat3(); }

    bool operator==(const TMat3& o) const
    {
        return row[0] == o.row[0] && row[1] == o.row[1] && row[2] == o.row[2];
    }
    bool operator!=(const TMat3& o) const { return !(*this == o); }

    // Row i of the product is row i of this matrix taken through o.
    TMat3 operator*(const TMat3& o) const
    {
        TMat3 out;
        for (int i = 0; i < 3; ++i) {
            out.row[i] = o.row[0] * row[i].x + o.row[1] * row[i].y + o.row[2] * row[i].z;
        }
        return out;
    }

    // The column form: the first two rows dotted with (x, y, 1).
    TVec2 operator*(const TVec2& v) const
    {
        return TVec2(row[0].x * v.x + row[0].y * v.y + row[0].z, row[1].x * v.x + row[1].y * v.y + row[1].z);
    }

    // Both post-multiply the linear part and keep the translation, so an
    // object rotates and scales about its own origin wherever it stands.
    void Rotate(float radians);
    void Scale(float sx, float sy);
    void Scale(float s) { Scale(s, s); }
};

// The point (x, y, 1) as a row vector through m.
inline TVec2 operator*(const TVec2& v, const TMat3& m)
{
    return TVec2(v.x * m.row[0].x + v.y * m.row[1].x + m.row[2].x,
                 v.x * m.row[0].y + v.y * m.row[1].y + m.row[2].y);
}

// Rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1).
TMat3 MakeRotationMatrix(float radians);

// The 4-vector v with Dot(v, x) = det[x; a; b; c] for every x.
TVec4 Cross4(const TVec4& a, const TVec4& b, const TVec4& c);

struct TMat4
{
    TVec4 row[4] = {TVec4(1, 0, 0, 0), TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)};

    TMat4() = default;
    TMat4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
          float m21, float m22, float m23, float m30, float m31, float m32, float m33)
        : row{TVec4(m00, m01, m02, m03), TVec4(m10, m11, m12, m13), TVec4(m20, m21, m22, m23),
              TVec4(m30, m31, m32, m33)}
    {
    }
    TMat4(const TVec4& r0, const TVec4& r1, const TVec4& r2, const TVec4& r3) : row{r0, r1, r2, r3} {}

    bool operator==(const TMat4& o) const
    {
        return row[0] == o.row[0] && row[1] == o.row[1] && row[2] == o.row[2] && row[3] == o.row[3];
    }
    bool operator!=(const TMat4& o) const { return !(*this == o); }

    // Left-handed off-centre orthographic projection with depth mapped to 0..1.
    void SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Left-handed perspective projection with depth mapped to 0..1: fovY is
    // the vertical field of view in radians, aspect width over height.
    void SetPerspectiveFov(float fovY, float aspect, float zNear, float zFar);
    // Left-handed view from eye towards at, up giving the vertical: the
    // viewer looks along +z of the result.
    void SetLookAt(const TVec3& eye, const TVec3& at, const TVec3& up);

    TMat4 Transpose() const;
    float Determinant() const;
    // The cofactor matrix: row i holds the cofactors of row i, so the
    // classical adjugate is its transpose.
    TMat4 Adjugate() const;
    // A singular matrix (determinant exactly 0) gives the identity.
    TMat4 Inverse() const;

    TMat4 operator*(const TMat4& o) const
    {
        TMat4 out;
        for (int i = 0; i < 4; ++i) {
            out.row[i] =
                o.row[0] * row[i].x + o.row[1] * row[i].y + o.row[2] * row[i].z + o.row[3] * row[i].w;
        }
        return out;
    }

    TMat4 operator/(float s) const { return TMat4(row[0] / s, row[1] / s, row[2] / s, row[3] / s); }

    // The column form: each of the first three rows dotted with (x, y, z, 1).
    TVec3 operator*(const TVec3& v) const
    {
        TVec4 p(v, 1.0f);
        return TVec3(Dot(row[0], p), Dot(row[1], p), Dot(row[2], p));
    }
};

inline TVec4 operator*(const TVec4& v, const TMat4& m)
{
    return m.row[0] * v.x + m.row[1] * v.y + m.row[2] * v.z + m.row[3] * v.w;
}

// The point (x, y, z, 1) through m; w is dropped without a divide.
inline TVec3 operator*(const TVec3& v, const TMat4& m)
{
    return TVec3(TVec4(v, 1.0f) * m);
}

} // namespace QL50
