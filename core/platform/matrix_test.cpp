/*
 * Checks the 2-D and 3-D matrix types against small numbers that can be worked by hand. Products,
 * determinants and cofactors use integers that float holds exactly, so those checks ask for
 * equality, while results that involve angles, projections or inverses go through the ExpectNear
 * overloads with an absolute tolerance. The row-vector form and the column form of the product are
 * both pinned down, since swapping them silently transposes a transform. One general matrix with
 * no special structure serves the product, determinant and inverse checks, so that a misplaced
 * element shows up.
 */
#include "core/platform/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QL50;

namespace {

constexpr float kPi = 3.14159265358979f;

// The tolerance is absolute, not relative, so a caller that expects large components has to pass a
// wider one.
void ExpectNear(const TVec4& actual, const TVec4& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Compares row by row through the vector overload; the trace adds the row index to a failure
// message, which would otherwise name only the component.
void ExpectNear(const TMat4& actual, const TMat4& expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(actual.row[i], expected.row[i], tolerance);
    }
}

void ExpectNear(const TVec2& actual, const TVec2& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// clang-format off
const TMat4 kGeneral(2, 0, 1, 3,
                     1, 4, 0, -1,
                     0, 2, 5, 1,
                     3, -1, 2, 6);
// clang-format on

} // namespace

TEST(Mat4, DefaultIsIdentityAndConstructorsFillRowByRow)
{
    EXPECT_EQ(TMat4(), TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    TMat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.row[1], TVec4(5, 6, 7, 8));
    EXPECT_EQ(m, TMat4(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8), TVec4(9, 10, 11, 12), TVec4(13, 14, 15, 16)));
    EXPECT_EQ(m.Transpose().row[0], TVec4(1, 5, 9, 13));
    EXPECT_EQ(m.Transpose().Transpose(), m);
}

TEST(Mat4, ProductsTakeRowVectorsAndApplyTheLeftMatrixFirst)
{
    TMat4 translate;
    translate.row[3] = TVec4(10, 20, 30, 1);
    TMat4 scale(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1);

    // Scale first, then translate.
    EXPECT_EQ(TVec3(1, 1, 1) * (scale * translate), TVec3(12, 23, 34));
    // In the other order the point moves to (11, 21, 31) first and the scale then multiplies the
    // offset too.
    EXPECT_EQ(TVec3(1, 1, 1) * (translate * scale), TVec3(22, 63, 124));
    // With w = 0 the vector is a direction: the translation row is multiplied by 0 and drops out.
    EXPECT_EQ(TVec4(1, 1, 1, 0) * translate, TVec4(1, 1, 1, 0));
    // Each result component is a column of the matrix dotted with the vector, for example x = 1*2
    // + 2*1 + 3*0 + 1*3 = 7.
    EXPECT_EQ(TVec4(1, 2, 3, 1) * kGeneral, TVec4(7, 13, 18, 10));

    // The column form reads the same matrix transposed.
    EXPECT_EQ(translate.Transpose() * TVec3(1, 1, 1), TVec3(11, 21, 31));
    // The expected sums are spelled out term by term: each is a row dotted with (1, 2, 3, 1), so
    // the fourth column acts as the offset and the fourth row is not used.
    EXPECT_EQ(kGeneral * TVec3(1, 2, 3), TVec3(2 + 0 + 3 + 3, 1 + 8 + 0 - 1, 0 + 4 + 15 + 1));

    // Halving is exact in binary floating point, so the division and the product with a diagonal
    // of 0.5 can be compared for equality.
    EXPECT_EQ(kGeneral / 2.0f, kGeneral * TMat4(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f));
}

TEST(Mat4, Cross4IsOrthogonalToItsThreeArguments)
{
    TVec4 a(1, 2, 0, 1), b(0, 1, 3, -1), c(2, 0, 1, 1);
    TVec4 v = Cross4(a, b, c);
    // The determinant that defines the result has two equal rows when x is one of the arguments,
    // so it must vanish; small integers keep the float arithmetic exact.
    EXPECT_EQ(Dot(v, a), 0.0f);
    EXPECT_EQ(Dot(v, b), 0.0f);
    EXPECT_EQ(Dot(v, c), 0.0f);
    // For the unit rows the result is the missing unit vector with the
    // sign of the permutation.
    EXPECT_EQ(Cross4(TVec4(0, 1, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), TVec4(1, 0, 0, 0));
    // The missing vector is the second unit row. Placed first, it stands one swap away from the
    // identity order, hence the minus sign.
    EXPECT_EQ(Cross4(TVec4(1, 0, 0, 0), TVec4(0, 0, 1, 0), TVec4(0, 0, 0, 1)), TVec4(0, -1, 0, 0));
}

TEST(Mat4, DeterminantAdjugateAndInverse)
{
    EXPECT_EQ(TMat4().Determinant(), 1.0f);
    EXPECT_EQ(TMat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5).Determinant(), 120.0f);
    EXPECT_EQ(kGeneral.Determinant(), 30.0f);

    // Rows of cofactors: a row dotted with its own cofactors gives the
    // determinant, with another row's gives 0.
    TMat4 cofactors = kGeneral.Adjugate();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(Dot(kGeneral.row[i], cofactors.row[j]), i == j ? 30.0f : 0.0f) << i << "," << j;
        }
    }

    // Both orders are tried because matrix products do not commute. The inverse holds thirtieths,
    // which float cannot represent exactly, so a tolerance is needed.
    ExpectNear(kGeneral * kGeneral.Inverse(), TMat4());
    ExpectNear(kGeneral.Inverse() * kGeneral, TMat4());
}

TEST(Mat4, InverseOfASingularMatrixIsTheIdentity)
{
    // Inverse falls back to the identity only for a determinant of exactly 0, so the cases are
    // built from small integers that cancel without rounding: in the first, row 1 is twice row 0,
    // and in the last a row is zero.
    const TMat4 singular[] = {
        TMat4(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5),
        TMat4(TVec4(), TVec4(), TVec4(), TVec4()),
        TMat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1),
    };
    for (const TMat4& m : singular) {
        EXPECT_EQ(m.Determinant(), 0.0f);
        EXPECT_EQ(m.Inverse(), TMat4());
    }
}

TEST(Mat4, OrthoMapsTheBoxOntoClipSpaceAndItsInverseMapsBack)
{
    struct Case
    {
        float left, right, bottom, top, zNear, zFar;
    };
    // The first box has bottom greater than top, as in pixel coordinates with y pointing down, so
    // the y axis must flip. The second is off centre with a near plane other than 0, which makes
    // the translation terms count.
    const Case cases[] = {
        {0, 1024, 768, 0, 0, 1},
        {-5, 15, -2, 8, 1, 101},
    };
    for (const Case& c : cases) {
        TMat4 ortho;
        ortho.SetOrtho(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar);
        // Zeros in these places and a 1 in the corner keep the projection affine, so w stays 1 and
        // no divide is needed afterwards.
        EXPECT_EQ(ortho.row[0].y, 0.0f);
        EXPECT_EQ(ortho.row[0].w, 0.0f);
        EXPECT_EQ(ortho.row[3].w, 1.0f);
        ExpectNear(TVec4(c.left, c.bottom, c.zNear, 1) * ortho, TVec4(-1, -1, 0, 1));
        ExpectNear(TVec4(c.right, c.top, c.zFar, 1) * ortho, TVec4(1, 1, 1, 1));
        // The way back yields values up to 1024, where neighbouring floats are about 1e-4 apart,
        // so the default tolerance would be too tight.
        ExpectNear(TVec4(-1, -1, 0, 1) * ortho.Inverse(), TVec4(c.left, c.bottom, c.zNear, 1), 1e-3f);
    }
}

TEST(Mat4, PerspectiveMapsNearAndFarToDepthZeroAndOne)
{
    TMat4 projection;
    projection.SetPerspectiveFov(float(M_PI / 2.0), 2.0f, 1.0f, 101.0f);
    // The product leaves homogeneous coordinates; dividing by w is what makes distant points
    // shrink, and the matrix alone does not do it.
    auto project = [&](float x, float y, float z) {
        TVec4 p = TVec4(x, y, z, 1.0f) * projection;
        return TVec4(p.x / p.w, p.y / p.w, p.z / p.w, 1.0f);
    };
    // A 90 degree field of view: at distance 1 the top edge is y = 1; the
    // aspect of 2 doubles the horizontal reach.
    ExpectNear(project(0, 1, 1), TVec4(0, 1, 0, 1));
    ExpectNear(project(2, 0, 1), TVec4(1, 0, 0, 1));
    ExpectNear(project(0, 0, 101), TVec4(0, 0, 1, 1), 1e-5f);
    // Depth is not linear in distance: for these planes it is 1.01 * (1 - 1/z), about 0.909 at 10
    // and 0.990 at 50.
    EXPECT_GT(project(0, 0, 50).z, project(0, 0, 10).z) << "depth grows away from the eye";
}

TEST(Mat4, LookAtPutsTheTargetAheadOnPlusZ)
{
    TMat4 view;
    view.SetLookAt(TVec3(0, 0, -10), TVec3(0, 0, 0), TVec3(0, 1, 0));
    ExpectNear(TVec4(0, 0, 0, 1) * view, TVec4(0, 0, 10, 1));
    // The viewer's axes coincide with the world's here, so x and y pass unchanged and only z
    // shifts by 10.
    ExpectNear(TVec4(1, 2, 0, 1) * view, TVec4(1, 2, 10, 1));

    // From +x looking back at the origin, the world's +z is on the viewer's
    // right in a left-handed frame.
    view.SetLookAt(TVec3(10, 0, 0), TVec3(0, 0, 0), TVec3(0, 1, 0));
    ExpectNear(TVec4(0, 0, 0, 1) * view, TVec4(0, 0, 10, 1));
    ExpectNear(TVec4(0, 1, 0, 1) * view, TVec4(0, 1, 10, 1));
    // The right axis is up cross forward, (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), so the point lands
    // one unit to the right.
    ExpectNear(TVec4(0, 0, 1, 1) * view, TVec4(1, 0, 10, 1));
}

TEST(Mat3, DefaultIsIdentityAndPointsTakeTheTranslationRow)
{
    EXPECT_EQ(TMat3(), TMat3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    TMat3 m(2, 0, 0, 0, 3, 0, 10, 20, 1);
    EXPECT_EQ(TVec2(1, 1) * m, TVec2(12, 23));
    // The column form dots the first two rows with (x, y, 1).
    EXPECT_EQ(m * TVec2(1, 1), TVec2(2, 3));
    // Here the third column is not zero, so it shows as an offset: 1 + 2 + 3 = 6 and 4 + 5 + 6 =
    // 15.
    EXPECT_EQ(TMat3(1, 2, 3, 4, 5, 6, 0, 0, 1) * TVec2(1, 1), TVec2(6, 15));

    TMat3 translate(1, 0, 0, 0, 1, 0, 5, 5, 1);
    // The left matrix acts first: (1, 1) becomes (12, 23), then moves by (5, 5).
    EXPECT_EQ(TVec2(1, 1) * (m * translate), TVec2(17, 28));
    m.SetIdentity();
    EXPECT_EQ(m, TMat3());
}

TEST(Mat3, RotationMatrixTurnsCounterClockwiseForRowVectors)
{
    TMat3 r = MakeRotationMatrix(kPi / 2);
    // The cosine of a rounded quarter turn is not exactly 0, so these two need a tolerance, unlike
    // the fixed third row and column below.
    ExpectNear(TVec2(1, 0) * r, TVec2(0, 1));
    ExpectNear(TVec2(0, 1) * r, TVec2(-1, 0));
    EXPECT_EQ(r.row[2], TVec3(0, 0, 1));
    EXPECT_EQ(r.row[0].z, 0.0f);
    EXPECT_EQ(MakeRotationMatrix(0), TMat3());
}

TEST(Mat3, RotateAndScaleChangeTheLinearPartAndKeepTheTranslation)
{
    TMat3 m(2, 0, 0, 0, 1, 0, 7, 9, 1);
    m.Rotate(kPi / 2);
    EXPECT_EQ(m.row[2], TVec3(7, 9, 1));
    // The x axis was stretched first, then turned.
    ExpectNear(TVec2(1, 0) * m, TVec2(7, 11));
    // The y axis has scale 1, so it turns to (-1, 0) and then takes the offset (7, 9).
    ExpectNear(TVec2(0, 1) * m, TVec2(6, 9));

    TMat3 s(1, 2, 0, 3, 4, 0, 5, 6, 1);
    s.Scale(10, 100);
    // Post-multiplying scales columns, not rows: the x column by 10 and the y column by 100, with
    // the bottom row left alone.
    EXPECT_EQ(s, TMat3(10, 200, 0, 30, 400, 0, 5, 6, 1));
    s.Scale(0.5f);
    EXPECT_EQ(s, TMat3(5, 100, 0, 15, 200, 0, 5, 6, 1));
}
