/*
 * Checks the vector and rectangle types by building small values and comparing results with exact
 * equality. The first vector test establishes that equality has no tolerance, and the later ones
 * rely on it. They use whole numbers and halves, which float holds exactly; only the 0.6 and 0.8
 * of a normalized vector are compared approximately. The rectangle tests build on half-open
 * bounds: left and top belong to the rectangle, right and bottom do not.
 */
#include "core/platform/rect.h"
#include "core/platform/vec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QL50;

TEST(Vectors, EqualityIsExactToTheLastBit)
{
    float a = 0.1f;
    // The next float above 0.1f is the smallest difference possible, so a comparison with any
    // tolerance would fail here.
    float nudged = std::nextafter(a, 1.0f);
    EXPECT_EQ(TVec2(a, 2.0f), TVec2(a, 2.0f));
    EXPECT_NE(TVec2(a, 2.0f), TVec2(nudged, 2.0f));
    EXPECT_NE(TVec3(1.0f, 2.0f, a), TVec3(1.0f, 2.0f, nudged));
    EXPECT_NE(TVec4(1.0f, 2.0f, 3.0f, a), TVec4(1.0f, 2.0f, 3.0f, nudged));
}

TEST(Vectors, DefaultIsZeroAndConversionsKeepComponentsInOrder)
{
    EXPECT_EQ(TVec2(), TVec2(0, 0));
    EXPECT_EQ(TVec3(), TVec3(0, 0, 0));
    EXPECT_EQ(TVec4(), TVec4(0, 0, 0, 0));

    const float raw[] = {7.0f, 8.0f, 9.0f};
    EXPECT_EQ(TVec2(raw), TVec2(7, 8));
    EXPECT_EQ(TVec3(TVec2(1, 2), 3), TVec3(1, 2, 3));
    EXPECT_EQ(TVec3(TVec4(1, 2, 3, 4)), TVec3(1, 2, 3));
    EXPECT_EQ(TVec4(TVec3(1, 2, 3), 4), TVec4(1, 2, 3, 4));
}

TEST(Vectors, ArithmeticIsComponentWise)
{
    TVec3 v(1, 2, 3);
    EXPECT_EQ(v + TVec3(1, 1, 1), TVec3(2, 3, 4));
    EXPECT_EQ(v - TVec3(1, 1, 1), TVec3(0, 1, 2));
    EXPECT_EQ(-v, TVec3(-1, -2, -3));
    EXPECT_EQ(2.0f * v, v * 2.0f);
    EXPECT_EQ(v * 2.0f, TVec3(2, 4, 6));
    EXPECT_EQ(v / 2.0f, TVec3(0.5f, 1, 1.5f));
    // The compound operators undo each other: (1,2,3) becomes (2,3,4), (4,6,8), (2,4,6) and then
    // (1,2,3) again.
    v += TVec3(1, 1, 1);
    v *= 2.0f;
    v -= TVec3(2, 2, 2);
    v /= 2.0f;
    EXPECT_EQ(v, TVec3(1, 2, 3));

    EXPECT_EQ(TVec4(1, 2, 3, 4) * 0.5f + TVec4(1, 1, 1, 1), TVec4(1.5f, 2, 2.5f, 3));
    EXPECT_EQ(TVec2(1, 2) - TVec2(3, 5), TVec2(-2, -3));
}

TEST(Vectors, DotLengthAndCross)
{
    EXPECT_EQ(Dot(TVec2(1, 2), TVec2(3, 4)), 11.0f);
    EXPECT_EQ(Dot(TVec3(1, 2, 3), TVec3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Dot(TVec4(1, 2, 3, 4), TVec4(5, 6, 7, 8)), 70.0f);
    EXPECT_EQ(TVec2(3, 4).LengthSquared(), 25.0f);
    EXPECT_EQ(TVec2(3, 4).Length(), 5.0f);
    EXPECT_EQ(TVec4(1, 1, 1, 1).Length(), 2.0f);

    EXPECT_EQ(Cross(TVec3(1, 0, 0), TVec3(0, 1, 0)), TVec3(0, 0, 1));
    EXPECT_EQ(Cross(TVec3(0, 1, 0), TVec3(1, 0, 0)), TVec3(0, 0, -1));
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    EXPECT_EQ(Cross(TVec3(1, 2, 3), TVec3(4, 5, 6)), TVec3(-3, 6, -3));
}

TEST(Vectors, NormalizeScalesToUnitLengthAndLeavesZeroAlone)
{
    TVec3 v(3, 4, 0);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0.0f);

    // Dividing by a zero length would give NaN, which equals nothing, so the comparison below
    // would catch it.
    TVec3 zero;
    zero.Normalize();
    EXPECT_EQ(zero, TVec3(0, 0, 0));

    TVec4 zero4;
    zero4.Normalize();
    EXPECT_EQ(zero4, TVec4());
    TVec4 w(0, 0, 0, -2);
    w.Normalize();
    EXPECT_EQ(w, TVec4(0, 0, 0, -1));
}

TEST(Rect, ContainsIncludesTopLeftAndExcludesRightAndBottom)
{
    TRect r(TPoint(10, 20), TPoint(30, 40));
    EXPECT_EQ(r, TRect(10, 20, 30, 40));
    struct Case
    {
        TPoint p;
        bool inside;
    };
    // Width and height are 20, so the last point inside is (29, 39); x = 30 or y = 40 is already
    // outside.
    const Case cases[] = {
        {{10, 20}, true},  {{29, 39}, true}, {{30, 20}, false},
        {{10, 40}, false}, {{9, 25}, false}, {{15, 19}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    }
}

TEST(Rect, IsEmptyWhenEitherExtentIsZeroOrNegative)
{
    EXPECT_FALSE(TRect(0, 0, 1, 1).IsEmpty());
    EXPECT_TRUE(TRect(0, 0, 0, 1).IsEmpty());
    EXPECT_TRUE(TRect(0, 0, 1, 0).IsEmpty());
    // Right lies left of left: the width is 1 - 5 = -4, and the positive height of 5 does not make
    // up for it.
    EXPECT_TRUE(TRect(5, 5, 1, 10).IsEmpty());
    EXPECT_FALSE(TRect(0, 0, 1, 1).Contains(TPoint(0, 1)));
    EXPECT_TRUE(TRect(5, 5, 1, 10).Width() < 0);
}

TEST(Rect, UnionAndIntersect)
{
    TRect a(0, 0, 10, 10);
    TRect b(5, -5, 20, 8);
    EXPECT_EQ(TRect::Union(a, b), TRect(0, -5, 20, 10));
    // The larger left and top with the smaller right and bottom: max(0,5), max(0,-5), min(10,20),
    // min(10,8).
    EXPECT_EQ(TRect::Intersect(a, b), TRect(5, 0, 10, 8));

    // Disjoint rectangles intersect in an empty one.
    EXPECT_TRUE(TRect::Intersect(a, TRect(20, 20, 30, 30)).IsEmpty());
    // An empty rectangle is not skipped by a union.
    EXPECT_EQ(TRect::Union(TRect(), TRect(5, 5, 10, 10)), TRect(0, 0, 10, 10));
}
