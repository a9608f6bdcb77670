/*
 * Pins down the small rules that placement puzzles rely on: when two presses and a release make a
 * double click, how far apart the two points of a click may lie, which way a quarter turn goes,
 * and how clones are numbered. Many cases sit on either side of a limit, so a changed comparison
 * fails at least one of them.
 */
#include "game/minigames_common/placement_kit.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

struct ClickCase
{
    uint32_t window;
    DoubleClickDetector::Difference difference;
    uint32_t firstPress;
    uint32_t secondPress;
    uint32_t release;
    bool doubleClick;
};

TEST(DoubleClickDetectorTest, CountsPressesAndReleasesWithinTheWindow)
{
    using D = DoubleClickDetector::Difference;
    // Both gaps, press to press and second press to release, must stay below the window: 1199 -
    // 1000 = 199 passes at 200 ms, 1200 - 1000 = 200 does not. In the last pair 1090 - 1100 is -10
    // when signed but wraps to 4294967286 when unsigned.
    const ClickCase cases[] = {
        // The jigsaw's 200 ms.
        {200, D::Signed, 1000, 1199, 1250, true},
        {200, D::Signed, 1000, 1200, 1250, false},
        {200, D::Signed, 1000, 1150, 1349, true},
        {200, D::Signed, 1000, 1150, 1350, false},
        // The arrow puzzle's 300 ms.
        {300, D::Unsigned, 1000, 1299, 1300, true},
        {300, D::Unsigned, 1000, 1300, 1310, false},
        {300, D::Unsigned, 1000, 1100, 1399, true},
        {300, D::Unsigned, 1000, 1100, 1400, false},
        // A release stamped before its press counts only when read signed.
        {200, D::Signed, 1000, 1100, 1090, true},
        {200, D::Unsigned, 1000, 1100, 1090, false},
    };
    for (const ClickCase& c : cases) {
        DoubleClickDetector clicks(c.window, c.difference);
        clicks.Press(c.firstPress);
        clicks.Press(c.secondPress);
        EXPECT_EQ(clicks.TakeRelease(c.release), c.doubleClick)
            << c.window << " ms: " << c.firstPress << ", " << c.secondPress << ", " << c.release;
    }
}

TEST(DoubleClickDetectorTest, SecondStateLingersOverASlowReleaseAndLaterPresses)
{
    DoubleClickDetector clicks(200, DoubleClickDetector::Difference::Signed);
    clicks.Press(0);
    clicks.Press(150);
    EXPECT_EQ(clicks.GetState(), 2);
    // 400 - 150 = 250 is too slow, but the refused release leaves state 2. The press at 1000
    // therefore only moves the second press time, and 1100 - 1000 = 100 is accepted.
    EXPECT_FALSE(clicks.TakeRelease(400));
    EXPECT_EQ(clicks.GetState(), 2);
    // The next quick click turns.
    clicks.Press(1000);
    EXPECT_EQ(clicks.GetSecondPressTime(), 1000u);
    EXPECT_TRUE(clicks.TakeRelease(1100));
    EXPECT_EQ(clicks.GetState(), 0);
}

TEST(DoubleClickDetectorTest, ASlowSecondPressStartsAnew)
{
    DoubleClickDetector clicks(300);
    clicks.Press(0);
    clicks.Press(300);
    EXPECT_EQ(clicks.GetState(), 1);
    EXPECT_EQ(clicks.GetFirstPressTime(), 300u);
    EXPECT_FALSE(clicks.TakeRelease(310));
}

TEST(ClickRadiusTest, FourPixelsTurnAndFiveDoNot)
{
    // The distance is Euclidean: (2, 3) is about 3.6 and passes although its sum is 5, while (3,
    // 4) is 5 and fails although neither axis exceeds 4.
    EXPECT_TRUE(IsWithinClickRadius(TPoint(10, 10), TPoint(14, 10)));
    EXPECT_TRUE(IsWithinClickRadius(TPoint(10, 10), TPoint(12, 13)));
    EXPECT_FALSE(IsWithinClickRadius(TPoint(10, 10), TPoint(15, 10)));
    EXPECT_FALSE(IsWithinClickRadius(TPoint(10, 10), TPoint(13, 14)));
    EXPECT_FALSE(IsWithinClickRadius(TPoint(10, 10), TPoint(6, 7)));
}

TEST(TurnQuartersTest, TurnsCounterClockwiseOnScreen)
{
    // Right turns to up, up to left, left to down.
    const QL50::TVec2 right(100.0f, 0.0f);
    EXPECT_EQ(TurnQuarters(right, 1).x, 0.0f);
    EXPECT_EQ(TurnQuarters(right, 1).y, -100.0f);
    EXPECT_EQ(TurnQuarters(right, 2).x, -100.0f);
    EXPECT_EQ(TurnQuarters(right, 3).y, 100.0f);
    EXPECT_EQ(TurnQuarters(right, 4).x, 100.0f);
}

TEST(CloneNameCounterTest, NeverRepeats)
{
    CloneNameCounter counter;
    EXPECT_EQ(counter.Next(), QL50::str("0"));
    EXPECT_EQ(counter.Next(), QL50::str("1"));
    EXPECT_EQ(counter.Peek(), 2u);
}

} // namespace
} // namespace zandor_interactive
