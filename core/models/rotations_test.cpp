#include "core/models/rotations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace QL50 {
namespace {

const float kHalfRoot = std::sqrt(0.5f);

void ExpectNear(const TVec4& a, const TVec4& b, float tolerance = 1e-6f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

void ExpectNear(const TMat4& a, const TMat4& b, float tolerance)
{
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        ExpectNear(a.row[r], b.row[r], tolerance);
    }
}

// q and -q are one rotation.
void ExpectSameRotation(const TVec4& a, const TVec4& b, float tolerance = 1e-6f)
{
    ExpectNear(a.w < 0 ? -a : a, b.w < 0 ? -b : b, tolerance);
}

TEST(RotationsTest, ZeroAndIdentityQuaternionsGiveTheIdentity)
{
    for (const TVec4& q : {TVec4(0, 0, 0, 0), TVec4(0, 0, 0, 1)}) {
        TMat4 m{TVec4(), TVec4(), TVec4(), TVec4()};
        QuatToMatrix(q, m);
        EXPECT_EQ(m, TMat4());
    }
}

// The stored layout: a quarter turn about z puts +1 at row 0, column 1.
TEST(RotationsTest, AQuarterTurnAboutZHasTheStoredLayout)
{
    TMat4 m;
    QuatToMatrix(TVec4(0, 0, kHalfRoot, kHalfRoot), m);
    ExpectNear(m, TMat4(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 1e-6f);
}

TEST(RotationsTest, MatrixToQuatIgnoresTranslationAndScale)
{
    TVec4 q;
    MatrixToQuat(q, TMat4(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1));
    ExpectNear(q, TVec4(0, 0, 0, 1));

    const TVec4 turn(0.2f, -0.4f, 0.1f, std::sqrt(1.0f - 0.21f));
    TMat4 rotation;
    QuatToMatrix(turn, rotation);
    TMat4 scaled = rotation;
    for (int r = 0; r < 3; ++r) {
        scaled.row[r] = TVec4(TVec3(scaled.row[r]) * 2.0f, 3.0f);
    }
    TVec4 fromRotation;
    TVec4 fromScaled;
    MatrixToQuat(fromRotation, rotation);
    MatrixToQuat(fromScaled, scaled);
    ExpectNear(fromRotation, turn);
    ExpectNear(fromScaled, fromRotation, 1e-6f);
}

TEST(RotationsTest, RandomRotationsRoundTripThroughMatrices)
{
    std::mt19937 random(72);
    std::normal_distribution<float> normal;
    for (int i = 0; i < 1000; ++i) {
        TVec4 q(normal(random), normal(random), normal(random), normal(random));
        q.Normalize();
        TMat4 m;
        QuatToMatrix(q, m);
        m.row[0].w = 11.0f;
        TVec4 back;
        MatrixToQuat(back, m);
        ExpectSameRotation(back, q, 1e-5f);
        TMat4 again;
        QuatToMatrix(back, again);
        m.row[0].w = 0.0f;
        ExpectNear(again, m, 1e-5f);
    }
}

// Each branch by the largest diagonal element, and ties, which fall to the
// later branch: half turns have trace -1 and two equal diagonal elements.
TEST(RotationsTest, EveryBranchOfMatrixToQuatGivesTheRotation)
{
    const TVec4 cases[] = {
        TVec4(0, 0, 0, 1),                      // trace 3
        TVec4(1, 0, 0, 0),                      // half turn about x: m00 largest
        TVec4(0, 1, 0, 0),                      // about y: m11 largest
        TVec4(0, 0, 1, 0),                      // about z: m22 largest
        TVec4(kHalfRoot, kHalfRoot, 0, 0),      // m00 = m11 > m22: ties to y
        TVec4(kHalfRoot, 0, kHalfRoot, 0),      // m00 = m22 > m11: ties to z
        TVec4(0, kHalfRoot, kHalfRoot, 0),      // m11 = m22 > m00: ties to z
        TVec4(0.5f, 0.5f, 0.5f, -0.5f) * -1.0f, // trace 0: not above 0, so a diagonal branch
    };
    for (const TVec4& q : cases) {
        SCOPED_TRACE(::testing::Message() << q.x << " " << q.y << " " << q.z << " " << q.w);
        TMat4 m;
        QuatToMatrix(q, m);
        TVec4 back;
        MatrixToQuat(back, m);
        ExpectSameRotation(back, q);
    }
}

TEST(RotationsTest, SlerpRunsTheShortWayAndBlendsCloseRotationsLinearly)
{
    const TVec4 a(0, 0, 0, 1);
    const TVec4 b(0, 0, kHalfRoot, kHalfRoot);
    TVec4 r;
    QuatSlerp(r, a, b, 0.0f);
    ExpectNear(r, a);
    QuatSlerp(r, a, b, 1.0f);
    ExpectNear(r, b);
    QuatSlerp(r, a, -b, 1.0f);
    ExpectNear(r, b);
    QuatSlerp(r, a, b, 0.5f);
    ExpectNear(r, TVec4(0, 0, std::sin(0.3926991f), std::cos(0.3926991f)));

    // Closer than acos(0.99): the normalised linear blend.
    const TVec4 near(0, 0, 0.05f, std::sqrt(1.0f - 0.0025f));
    QuatSlerp(r, a, near, 0.5f);
    TVec4 blend = (a + near) * 0.5f;
    blend.Normalize();
    ExpectNear(r, blend);
    EXPECT_NEAR(r.Length(), 1.0f, 1e-6f);

    for (float t : {0.0f, 0.3f, 1.0f}) {
        QuatSlerp(r, b, -b, t);
        ExpectNear(r, b);
    }
}

TEST(RotationsTest, ScaleAndAddWorkComponentByComponent)
{
    TVec4 sum(1, 2, 3, 4);
    TVec4 scaled;
    QuatScale(scaled, 0.5f, TVec4(2, -4, 6, 8));
    EXPECT_EQ(scaled, TVec4(1, -2, 3, 4));
    QuatAdd(sum, scaled);
    EXPECT_EQ(sum, TVec4(2, 0, 6, 8));
}

// Two animation states that sample one rotation from opposite sides must not
// cancel into no rotation at all.
TEST(RotationsTest, BlendingAQuaternionWithItsNegationKeepsTheRotation)
{
    const TVec4 q(0, 0, kHalfRoot, kHalfRoot);
    TVec4 sum;
    QuatBlendAdd(sum, 0.5f, q);
    QuatBlendAdd(sum, 0.5f, -q);
    sum.Normalize();
    ExpectNear(sum, q);

    // Without alignment the plain steps cancel, as they always have.
    TVec4 plain;
    TVec4 part;
    QuatScale(part, 0.5f, q);
    QuatAdd(plain, part);
    QuatScale(part, 0.5f, -q);
    QuatAdd(plain, part);
    EXPECT_EQ(plain, TVec4());

    // Aligned states blend as before.
    TVec4 blended;
    QuatBlendAdd(blended, 0.25f, TVec4(0, 0, 0, 1));
    QuatBlendAdd(blended, 0.75f, -q);
    blended.Normalize();
    TVec4 expected = TVec4(0, 0, 0, 1) * 0.25f + q * 0.75f;
    expected.Normalize();
    ExpectNear(blended, expected);
}

} // namespace
} // namespace QL50
