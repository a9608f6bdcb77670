/*
 * Draws surfaces and their transitions on an offscreen GL context and judges them by reading
 * pixels back. The clock stands still unless a test moves it, so the number of 16 ms steps decides
 * how far an animation has come. Most frames are cleared to blue, which makes blue mean that
 * nothing was drawn there. Ends of transitions are counted through the Finished event in
 * m_finished. Some tests let a surface drive its transition, others call Start and Update on a
 * transition directly.
 */
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/path_slide_transitions.h"
#include "game/surfaces/transition_kinds.h"

// Before the GL support: the recording device's header names the test
// framework's namespace, which the file layer's test support also declares.
#include "game/surfaces/surface_test_support.h"
#include "game/surfaces/surfaces_gl_test_support.h"

#include "game/core/clock_manager.h"
#include "game/core/sequencer.h"

#include "core/platform/log.h"
#include "core/platform/timer.h"
#include "core/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TColor;
using QL50::TRect;

// Surfaces and their transitions drawn on the offscreen context, with the
// game's clocks on a hand-moved timer.
class SurfaceTransitionGlTest : public test::SurfacesGlTest
{
public:
    // Public because each test body is a member of a derived class, and from there the address of
    // a protected member could not be taken through this class's name.
    void OnFinished() { ++m_finished; }

protected:
    void SetUp() override
    {
        test::SurfacesGlTest::SetUp();
        // The fake time and its source are in place before the clock manager is created, so its
        // clocks never see the real timer. TearDown goes the opposite way.
        test::FakeNow() = 20000;
        QL50::SetPlatformTimerSource(&test::FakeTimer);
        CreateClockManager();
    }
    void TearDown() override
    {
        DestroyClockManager();
        QL50::SetPlatformTimerSource(nullptr);
        test::SurfacesGlTest::TearDown();
    }

    // The rectangle is left, top, right, bottom. The surface gets a pointer to m_log, which
    // outlives it because the surfaces are locals of the test bodies.
    std::shared_ptr<test::TestSurface> Make(const TRect& rect, const TColor& colour)
    {
        auto surface = std::make_shared<test::TestSurface>("s", &m_log, rect);
        surface->colour = colour;
        return surface;
    }

    // A frame step: 16 ms on, the visibility update, the drawing on blue.
    void Step(BasicSurface& surface)
    {
        // Time moves first, so the update sees the new time and the drawing shows the state which
        // that update left behind.
        test::FakeNow() += 16;
        surface.UpdateVisibility();
        Frame(0x0000FF, [&] { surface.Render(RenderType::kAll); });
    }

    // Captures the log text, so a test can check for a message that is not fatal.
    QL50::TLogCapture m_logFile;
    std::vector<std::string> m_log;
    int m_finished = 0;
};

TEST_F(SurfaceTransitionGlTest, APictureOfASurfaceIsDrawnAtTheOriginAndTheRectangleComesBack)
{
    // 300 - 100 gives the picture's width of 200, and 150 - 50 its height of 100.
    auto surface = Make(TRect(100, 50, 300, 150), TColor(0.0f, 1.0f, 0.0f, 1.0f));
    std::shared_ptr<QL50::TTexture> picture = surface->RenderToTexture(RenderType::kSelf);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 200);
    EXPECT_EQ(picture->GetHeight(), 100);
    EXPECT_EQ(test::RectText(surface->GetRect()), "100,50,300,150");
    EXPECT_EQ(surface->GetFirstDrawState(), 0) << "a picture is no drawing to the screen";

    // Drawn with its top-left corner at (400, 400): green all over.
    Frame(0x0000FF, [&] { picture->DrawSprite(500, 450, 1, 1, 0, 0); });
    // The sprite is placed by its centre: 200 x 100 about (500, 450) covers x 400 to 600 and y 400
    // to 500. The first two points lie just inside opposite corners, the third 3 pixels beyond the
    // right edge.
    EXPECT_EQ(Pixel(402, 402), 0x00FF00u);
    EXPECT_EQ(Pixel(597, 497), 0x00FF00u);
    EXPECT_EQ(Pixel(603, 450), 0x0000FFu);
}

TEST_F(SurfaceTransitionGlTest, ASnapshotOfTheSurfaceFadesInAndThenTheSurfaceDrawsItself)
{
    auto surface = Make(TRect(100, 100, 300, 300), TColor(1.0f, 0.0f, 0.0f, 1.0f));
    // Hidden first, so that Activate has an appearance to run.
    surface->SetVisibleStatus(ElementVisibility::kHidden);
    surface->SetAppearTransition(new FadeInTransition(), false);
    Subscribe(new SimpleHandler<SurfaceTransitionGlTest>(this, &SurfaceTransitionGlTest::OnFinished),
              surface->GetAppearTransition()->Finished);
    surface->Activate();
    ASSERT_EQ(surface->GetVisibleStatus(), ElementVisibility::kAppearing);

    Frame(0x0000FF, [&] { surface->Render(RenderType::kAll); });
    EXPECT_EQ(Pixel(200, 200), 0x0000FFu) << "the snapshot starts transparent";

    // Changes made during the run show only after it.
    surface->colour = TColor(0.0f, 1.0f, 0.0f, 1.0f);
    // 25 steps of 16 ms are 400 ms, the half time of the run.
    for (int frame = 0; frame < 25; ++frame)
        Step(*surface);
    const uint32_t half = Pixel(200, 200);
    // 64 is about 255 / 4 and 191 about 255 * 3 / 4: a quarter red snapshot over three quarters
    // blue. Green stays 0 although the surface itself is green by now.
    EXPECT_NEAR(int(half >> 16), 64, 3) << "a quarter of the red at half time";
    EXPECT_EQ(half >> 8 & 0xFF, 0u);
    EXPECT_NEAR(int(half & 0xFF), 191, 3);
    EXPECT_EQ(Pixel(50, 50), 0x0000FFu) << "around the surface the snapshot is clear";
    EXPECT_EQ(m_finished, 0);

    // Stops as soon as the surface leaves the appearing state. The limit of 25 steps keeps a run
    // that never ends from hanging the test; the checks below then fail.
    for (int frame = 0; frame < 25 && surface->GetVisibleStatus() == ElementVisibility::kAppearing; ++frame)
        Step(*surface);
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kShown);
    EXPECT_EQ(m_finished, 1);
    EXPECT_FALSE(static_cast<SnapshotTransition*>(surface->GetAppearTransition())->GetSnapshot())
        << "the picture lives only while the run does";
    Step(*surface);
    EXPECT_EQ(Pixel(200, 200), 0x00FF00u);
}

TEST_F(SurfaceTransitionGlTest, ARestartDropsTheRunningSequencerWithoutItsEnd)
{
    auto surface = Make(TRect(0, 0, 1024, 768), TColor(1.0f, 0.0f, 0.0f, 1.0f));
    // No surface owns this transition, so the test starts and updates it itself, and the render
    // callback supplies the drawing that the snapshot is taken of.
    FadeOutTransition fade;
    Subscribe(new SimpleHandler<SurfaceTransitionGlTest>(this, &SurfaceTransitionGlTest::OnFinished),
              fade.Finished);
    fade.SetRenderCallback(std::make_shared<ParametricHandler<BasicSurface, RenderType::Type>>(
        surface.get(), &BasicSurface::RenderNow));
    fade.Start();
    // A weak pointer, because a shared one would keep the sequencer alive and the check after the
    // restart could not succeed.
    std::weak_ptr<Sequencer> first = fade.GetSequencer();
    // 20 steps are 320 ms, which leaves the first run unfinished when the second Start comes.
    for (int frame = 0; frame < 20; ++frame) {
        test::FakeNow() += 16;
        fade.Update();
    }
    fade.Start();
    EXPECT_TRUE(first.expired()) << "the old run's sequencer is released";
    EXPECT_TRUE(fade.GetSnapshot());
    // 60 steps are 960 ms, enough for the second run to finish. Had the first run's end been
    // raised as well, the count would be 2.
    for (int frame = 0; frame < 60; ++frame) {
        test::FakeNow() += 16;
        fade.Update();
    }
    EXPECT_EQ(m_finished, 1) << "only the second run ends";
    EXPECT_FALSE(fade.GetSnapshot());
    fade.Update();
    Frame(0x0000FF, [&] { fade.Render(); });
    // The surface fills the whole screen, so any snapshot still drawn would colour this corner.
    EXPECT_EQ(Pixel(10, 10), 0x0000FFu) << "an idle transition draws nothing";
}

TEST_F(SurfaceTransitionGlTest, ARefusedSnapshotEndsTheTransitionAtItsNextUpdate)
{
    auto surface = Make(TRect(100, 100, 300, 300), TColor(1.0f, 0.0f, 0.0f, 1.0f));
    surface->SetVisibleStatus(ElementVisibility::kHidden);
    surface->SetAppearTransition(new FadeInTransition(), false);
    Subscribe(new SimpleHandler<SurfaceTransitionGlTest>(this, &SurfaceTransitionGlTest::OnFinished),
              surface->GetAppearTransition()->Finished);

    // Inside a frame no render target opens.
    Frame(0x0000FF, [&] {
        // Making the surface visible within the open frame starts the transition at a moment when
        // its snapshot has to fail.
        surface->SetVisible(true);
        surface->Render(RenderType::kAll);
    });
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kAppearing);
    EXPECT_TRUE(m_logFile.Contains("could not be taken")) << m_logFile.Text();
    // The refusal does not end the run on the spot: the surface is still appearing and no listener
    // has been called. The end comes with the next update.
    EXPECT_EQ(m_finished, 0);

    Step(*surface);
    EXPECT_EQ(m_finished, 1);
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kShown);
    Step(*surface);
    EXPECT_EQ(Pixel(200, 200), 0xFF0000u);
    // A further step must not raise the end a second time.
    EXPECT_EQ(m_finished, 1);
}

TEST_F(SurfaceTransitionGlTest, PathSlidesSwingPastTheirEndsAndSettle)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<PathSlideTransition> slide;
        float startX, endX;
        // Beyond the start on the far side, and past the end.
        bool swingsOutFirst;
    };
    // The positions are centres on a screen 1024 wide: 512 is in place, -512 is one full width to
    // the left, just out of view.
    Case cases[] = {
        {"slide_in", std::make_shared<SlideInTransition>(), -512.0f, 512.0f, true},
        {"slide_out", std::make_shared<SlideOutTransition>(), 512.0f, -512.0f, false},
    };
    auto surface = Make(TRect(0, 0, 1024, 768), TColor(1.0f, 0.0f, 0.0f, 1.0f));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathSlideTransition& slide = *c.slide;
        Subscribe(new SimpleHandler<SurfaceTransitionGlTest>(this, &SurfaceTransitionGlTest::OnFinished),
                  slide.Finished);
        slide.SetRenderCallback(std::make_shared<ParametricHandler<BasicSurface, RenderType::Type>>(
            surface.get(), &BasicSurface::RenderNow));
        // Both cases count into the same member, so it starts again from 0 for each.
        m_finished = 0;
        slide.Start();
        ASSERT_TRUE(slide.GetPath());
        EXPECT_EQ(slide.GetDuration(), 1300u);
        EXPECT_EQ(slide.GetDirection(), 1);
        EXPECT_NEAR(slide.GetPlacement(0).x, c.startX, 0.5f);
        EXPECT_FLOAT_EQ(slide.GetPlacement(0).y, 384.0f);
        // Starting values far outside the path, so the first placement replaces both.
        float least = 1e9f, most = -1e9f;
        // 1300 ms are passed at the 82nd step (82 * 16 = 1312). The limit of 100 steps leaves room
        // and still ends the loop if the slide does not.
        for (int frame = 0; frame < 100 && m_finished == 0; ++frame) {
            test::FakeNow() += 16;
            slide.Update();
            least = std::min(least, slide.GetPlacement(0).x);
            most = std::max(most, slide.GetPlacement(0).x);
        }
        EXPECT_EQ(m_finished, 1);
        EXPECT_NEAR(slide.GetPlacement(0).x, c.endX, 0.5f);
        // The margin of 1 is wider than the tolerance of 0.5 on the end points, so rounding cannot
        // pass for a swing. Sliding in has to reach below -513 and above 513, and sliding out the
        // same two sides in mirrored roles.
        if (c.swingsOutFirst) {
            EXPECT_LT(least, c.startX - 1.0f);
            EXPECT_GT(most, c.endX + 1.0f);
        } else {
            EXPECT_GT(most, c.startX + 1.0f);
            EXPECT_LT(least, c.endX - 1.0f);
        }
    }
}

TEST_F(SurfaceTransitionGlTest, TheRenderTextureDrawsScaledAboutTheCentreAndTakesModifications)
{
    auto surface = Make(TRect(100, 50, 300, 150), TColor(0.0f, 1.0f, 0.0f, 1.0f));
    surface->SetRenderTexture(surface->RenderToTexture(RenderType::kSelf));
    surface->SetRenderSource(1);
    surface->SetScale(0.5f);
    Frame(0x0000FF, [&] { surface->Render(RenderType::kAll); });
    // Half of 200 x 100 about the centre (200, 100) covers x 150 to 250 and y 75 to 125. The first
    // two points lie just inside that, while (145, 100) and (200, 70) lie outside it but within
    // the full rectangle.
    EXPECT_EQ(Pixel(152, 77), 0x00FF00u);
    EXPECT_EQ(Pixel(247, 122), 0x00FF00u);
    EXPECT_EQ(Pixel(145, 100), 0x0000FFu) << "half the size, about the rectangle's centre";
    EXPECT_EQ(Pixel(200, 70), 0x0000FFu);

    // Holding the old texture keeps its address in use, so the comparison below cannot be fooled
    // by a new texture made at the same place.
    const std::shared_ptr<QL50::TTexture> plain = surface->GetRenderTexture();
    surface->ApplyModification(1);
    ASSERT_NE(surface->GetRenderTexture(), plain);
    Frame(0x0000FF, [&] { surface->Render(RenderType::kAll); });
    const uint32_t grey = Pixel(200, 100);
    // Red and blue are both 0 in the green picture; after the modification they are equal and near
    // 150.
    EXPECT_NEAR(int(grey >> 16), 150, 3);
    EXPECT_EQ(grey >> 16, grey & 0xFF);

    // Applied on top of the first modification, so a copy has to show the same grey and not the
    // original green.
    surface->ApplyModification(2);
    Frame(0x0000FF, [&] { surface->Render(RenderType::kAll); });
    EXPECT_EQ(Pixel(200, 100), grey) << "kind 2 is a plain copy";
}

} // namespace
} // namespace zandor_interactive
