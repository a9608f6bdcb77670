/*
 * Converts bone rotations between quaternions and matrices, and interpolates and sums quaternions
 * for animation. The conversions share one sign layout, so changing a sign in one breaks the round
 * trip unless the other follows. Blending treats q and -q as one rotation and picks the sign that
 * lies nearer.
 */
#include "core/models/rotations.h"

#include <algorithm>
#include <cmath>

namespace QL50 {
namespace {

// Element access by row and column; the rows are plain four-float vectors.
float& At(TMat4& m, int r, int c)
{
    TVec4& row = m.row[r];
    switch (c) {
    case 0:
        return row.x;
    case 1:
        return row.y;
    case 2:
        return row.z;
    default:
        return row.w;
    }
}

TVec3 Row3(const TMat4& m, int r)
{
    return TVec3(m.row[r]);
}

void SetRow3(TMat4& m, int r, const TVec3& v)
{
    m.row[r].x = v.x;
    m.row[r].y = v.y;
    m.row[r].z = v.z;
}

} // namespace

void QuatToMatrix(const TVec4& q, TMat4& out)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    out = TMat4(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * z * w, 2.0f * x * z - 2.0f * y * w,
                0.0f, 2.0f * x * y - 2.0f * z * w, 1.0f - 2.0f * x * x - 2.0f * z * z,
                2.0f * y * z + 2.0f * x * w, 0.0f, 2.0f * x * z + 2.0f * y * w, 2.0f * y * z - 2.0f * x * w,
                1.0f - 2.0f * x * x - 2.0f * y * y, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void MatrixToQuat(TVec4& out, const TMat4& source)
{
    TMat4 m = source;
    m.row[0].w = 0.0f;
    m.row[1].w = 0.0f;
    m.row[2].w = 0.0f;
    // Rebuilds three perpendicular unit rows from the first two. A uniform scale of 2 has
    // determinant 8 and comes here. The third row is recomputed from the others, so a mirrored
    // matrix also ends as a proper rotation.
    if (std::fabs(m.Determinant() - 1.0f) > 0.01f) {
        TVec3 row0 = Row3(m, 0);
        row0.Normalize();
        TVec3 row2 = Cross(row0, Row3(m, 1));
        row2.Normalize();
        const TVec3 row1 = Cross(row2, row0);
        SetRow3(m, 0, row0);
        SetRow3(m, 1, row1);
        SetRow3(m, 2, row2);
    }

    const float trace = At(m, 0, 0) + At(m, 1, 1) + At(m, 2, 2);
    // For a unit quaternion the trace is 4w² - 1, so s is 4w. A quarter turn about z has trace 1:
    // s = 2.83, w = 0.707 and z = (1 + 1) / 2.83 = 0.707.
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(1.0f + trace);
        out.w = s / 4.0f;
        out.x = (At(m, 1, 2) - At(m, 2, 1)) / s;
        out.y = (At(m, 2, 0) - At(m, 0, 2)) / s;
        out.z = (At(m, 0, 1) - At(m, 1, 0)) / s;
    } else if (At(m, 0, 0) > At(m, 1, 1) && At(m, 0, 0) > At(m, 2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + At(m, 0, 0) - At(m, 1, 1) - At(m, 2, 2));
        out.x = s / 4.0f;
        out.w = (At(m, 1, 2) - At(m, 2, 1)) / s;
        out.y = (At(m, 1, 0) + At(m, 0, 1)) / s;
        out.z = (At(m, 2, 0) + At(m, 0, 2)) / s;
    } else if (At(m, 1, 1) > At(m, 2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + At(m, 1, 1) - At(m, 0, 0) - At(m, 2, 2));
        out.y = s / 4.0f;
        out.w = (At(m, 2, 0) - At(m, 0, 2)) / s;
        out.x = (At(m, 1, 0) + At(m, 0, 1)) / s;
        out.z = (At(m, 2, 1) + At(m, 1, 2)) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + At(m, 2, 2) - At(m, 0, 0) - At(m, 1, 1));
        out.z = s / 4.0f;
        out.w = (At(m, 0, 1) - At(m, 1, 0)) / s;
        out.x = (At(m, 2, 0) + At(m, 0, 2)) / s;
        out.y = (At(m, 2, 1) + At(m, 1, 2)) / s;
    }
}

void QuatSlerp(TVec4& result, const TVec4& a, const TVec4& b, float t)
{
    float c = std::clamp(Dot(a, b), -1.0f, 1.0f);
    TVec4 end = b;
    // Taking -b turns a path of 270 degrees into one of 90, so at t = 1 the result may be -b.
    if (c < 0.0f) {
        c = -c;
        end = -b;
    }
    if (c >= 0.99f) {
        // Too close for sin θ to divide by: blend linearly and put the
        // result back on the unit sphere.
        result = a * (1.0f - t) + end * t;
        result.Normalize();
        return;
    }
    const float theta = std::acos(c);
    const float sinTheta = std::sin(theta);
    result = a * (std::sin((1.0f - t) * theta) / sinTheta) + end * (std::sin(t * theta) / sinTheta);
}

void QuatScale(TVec4& result, float w, const TVec4& q)
{
    result = TVec4(w * q.x, w * q.y, w * q.z, w * q.w);
}

void QuatAdd(TVec4& q, const TVec4& p)
{
    q += p;
}

// The dot product with an empty sum is 0, so the first sample keeps its sign and sets the side for
// later ones.
void QuatBlendAdd(TVec4& sum, float w, const TVec4& q)
{
    TVec4 scaled;
    QuatScale(scaled, w, Dot(sum, q) < 0.0f ? -q : q);
    QuatAdd(sum, scaled);
}

} // namespace QL50
