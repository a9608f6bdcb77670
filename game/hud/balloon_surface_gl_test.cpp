// The balloon layer: which balloons take the mouse, the kept-open rule and
// when a hidden balloon leaves.
#include "game/hud/balloon_surface.h"

#include "game/surfaces/balloon_gl_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TPoint;

// The surface with the fixture's parts in place of its own items.
class PartsBalloonSurface : public BalloonSurface
{
public:
    explicit PartsBalloonSurface(VisualItemManager* parts) : BalloonSurface("balloons/"), m_parts(parts) {}
    VisualItemManager* GetItemManager() const override { return m_parts; }

private:
    VisualItemManager* m_parts;
};

class BalloonSurfaceGlTest : public test::BalloonGlTest
{
protected:
    void Frames(int ms)
    {
        for (; ms > 0; ms -= 10) {
            test::FakeNow() += 10;
            surface().Update();
        }
    }

    static bool Takes(void (BalloonSurface::*handler)(const TPoint&, bool&), BalloonSurface& target,
                      const TPoint& point)
    {
        bool handled = false;
        std::invoke(handler, target, point, handled);
        return handled;
    }

    void SetUp() override
    {
        test::BalloonGlTest::SetUp();
        m_surface = std::make_unique<PartsBalloonSurface>(m_items.get());
    }

    void TearDown() override
    {
        m_surface.reset();
        test::BalloonGlTest::TearDown();
    }

    std::unique_ptr<PartsBalloonSurface> m_surface;
    BalloonSurface& surface() { return *m_surface; }
};

TEST_F(BalloonSurfaceGlTest, OnlyShownBalloonsTakeTheMouseAndTheOlderClosesFirst)
{
    const std::shared_ptr<Balloon> older = surface().AddBalloon(TPoint(600, 500), "HINT", "", false);
    const TPoint inside = GetRectPivot(LayoutOf(*older).content, 0);
    EXPECT_FALSE(Takes(&BalloonSurface::OnMouseMove, surface(), inside)) << "still appearing";
    EXPECT_FALSE(Takes(&BalloonSurface::OnMouseDown, surface(), inside));
    Frames(Balloon::kFadeMs + 10);
    ASSERT_EQ(older->GetVisibility(), ElementVisibility::kShown);
    const std::shared_ptr<Balloon> newer = surface().AddBalloon(TPoint(600, 500), "HINT", "", false);
    Frames(Balloon::kFadeMs + 10);
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseMove, surface(), inside));
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseDown, surface(), inside));
    EXPECT_FALSE(Takes(&BalloonSurface::OnMouseMove, surface(), TPoint(5, 5)));

    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseUp, surface(), inside));
    ASSERT_EQ(m_window.closedBalloons.size(), 1u);
    EXPECT_EQ(m_window.closedBalloons[0], older) << "the newer one saw the release taken";
}

TEST_F(BalloonSurfaceGlTest, AKeptOpenBalloonTakesTheClickAndStays)
{
    m_logic->states = {{"study_lock", 1}};
    const std::shared_ptr<Balloon> balloon = surface().AddBalloon(TPoint(600, 500), "HINT", "study_lock", true);
    EXPECT_EQ(balloon->GetSceneItemName(), "study_lock");
    Frames(Balloon::kFadeMs + 10);
    const TPoint inside = GetRectPivot(LayoutOf(*balloon).content, 0);
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseUp, surface(), inside));
    EXPECT_TRUE(m_window.closedBalloons.empty());
    m_logic->states = {{"study_lock", 2}};
    EXPECT_TRUE(Takes(&BalloonSurface::OnMouseUp, surface(), inside));
    EXPECT_EQ(m_window.closedBalloons.size(), 1u);
}

TEST_F(BalloonSurfaceGlTest, AHiddenBalloonLeavesAfterItsFadeAtTheNextUpdate)
{
    std::shared_ptr<Balloon> balloon = surface().AddBalloon(TPoint(600, 500), "HINT", "", false);
    const std::weak_ptr<Balloon> watch = balloon;
    Frames(Balloon::kFadeMs + 10);
    balloon->Hide();
    balloon.reset(); // the entry lets go
    Frames(Balloon::kFadeMs / 2);
    ASSERT_EQ(surface().GetBalloons().size(), 1u) << "drawn while it fades";
    EXPECT_EQ(surface().GetBalloons()[0]->GetVisibility(), ElementVisibility::kDisappearing);
    Frames(Balloon::kFadeMs);
    EXPECT_TRUE(surface().GetBalloons().empty());
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace zandor_interactive
