#pragma once

#include "core/platform/matrix.h"
#include "core/platform/vec.h"

namespace QL50 {

// Rotations of bones and skeletal animations. A quaternion is a TVec4 read as
// (x, y, z, w), the scalar part last; (0, 0, 0, 1) is no rotation. Matrices
// are the bone layout: translation in the last column, points as column
// vectors.

// The rotation matrix of q, not normalised first; the translation column and
// the bottom row are those of the identity, and a zero quaternion gives the
// identity. Rows: (1-2y²-2z², 2xy+2zw, 2xz-2yw), (2xy-2zw, 1-2x²-2z², 2yz+2xw),
// (2xz+2yw, 2yz-2xw, 1-2x²-2y²) - the layout every stored bone and key uses.
void QuatToMatrix(const TVec4& q, TMat4& out);
// The inverse of QuatToMatrix for the rotation part of m; the translation is
// ignored, and scale and shear are dropped when the determinant is not 1.
void MatrixToQuat(TVec4& out, const TMat4& m);
// Along the shorter arc from a (t = 0) to b (t = 1); close quaternions blend
// linearly and are normalised, others are not normalised.
void QuatSlerp(TVec4& result, const TVec4& a, const TVec4& b, float t);
// result = w·q.
void QuatScale(TVec4& result, float w, const TVec4& q);
// q += p, component by component.
void QuatAdd(TVec4& q, const TVec4& p);
// Adds w·q to a weighted sum of rotations, q first turned to the side of what
// the sum already holds: q and -q are one rotation, and summed as they come
// two samples of one rotation on opposite sides would cancel. Start from
// (0, 0, 0, 0) and normalise the sum afterwards.
void QuatBlendAdd(TVec4& sum, float w, const TVec4& q);

} // namespace QL50
