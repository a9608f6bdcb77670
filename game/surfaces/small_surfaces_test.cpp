/*
 * Checks the empty close-up and the survey screen by the HUD's visibility and by the calls left in
 * the fixture's log. The exit event's handler writes to that same log, so the order of flag,
 * cursor and exit can be read from one list. Take() returns the list and empties it.
 */
#include "game/surfaces/small_surfaces.h"

#include "game/surfaces/playing_surface_test_support.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"

#include "game/core/script_utilities.h"
#include "game/core/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;
using Strings = std::vector<std::string>;

class SmallSurfacesTest : public test::PlayingSurfaceTest
{
protected:
    void SetUp() override
    {
        test::PlayingSurfaceTest::SetUp();
        Subscribe(new SimpleHandler<SmallSurfacesTest>(this, &SmallSurfacesTest::OnExit),
                  GetSession()->ExitEvent);
    }
    void TearDown() override
    {
        // Unsubscribing takes a new handler with the same object and method, which stands for the
        // one subscribed in SetUp(). It needs the session, so it runs before the base tear-down.
        Unsubscribe(new SimpleHandler<SmallSurfacesTest>(this, &SmallSurfacesTest::OnExit),
                    GetSession()->ExitEvent);
        test::PlayingSurfaceTest::TearDown();
    }

    bool HudShows() const
    {
        const ElementVisibility::Visibility status = m_hud->GetVisibleStatus();
        return status == ElementVisibility::kShown || status == ElementVisibility::kAppearing;
    }

    // The text depends on the quit flag at the moment of the event, which is how the log proves
    // that the flag was raised first.
    void OnExit() { log.push_back(std::string("exit") + (ExitRequested() ? " after the quit flag" : "")); }
};

TEST_F(SmallSurfacesTest, AnEmptyCloseUpHidesTheHudAndTheNextPlayingSurfaceShowsItAgain)
{
    auto scene = Make<GameplaySurface>("scene");
    auto empty = Make<EmptyZoominSurface>("ui_empty_zoomin");
    auto survey = Make<SurveySurface>("survey");
    Take();
    scene->Activate();
    EXPECT_TRUE(HudShows());
    empty->Activate();
    EXPECT_FALSE(HudShows());
    // The scene gives the first two entries and the close-up the last two: the HUD is hidden
    // before its base state is asked for.
    EXPECT_EQ(Take(), (Strings{"hud shown", "hud base state", "hud hidden", "hud base state"}));
    empty->Deactivate();
    scene->Activate();
    EXPECT_TRUE(HudShows());
    survey->Activate();
    EXPECT_FALSE(HudShows());

    // With the container emptied there is no HUD to find, so calling OnActivating() directly must
    // end in the fatal error.
    m_window->container.Clear();
    for (BasicSurface* surface :
         {static_cast<BasicSurface*>(empty.get()), static_cast<BasicSurface*>(survey.get())}) {
        SCOPED_TRACE(surface->GetName().c_str());
        EXPECT_EQ(test::FatalMessageOf([&] { surface->OnActivating(); }), "Can not locate surface by type");
    }
}

TEST_F(SmallSurfacesTest, AReleaseNoItemOfTheSurveyTakesQuitsTheGame)
{
    auto survey = Make<SurveySurface>("survey", TRect(0, 0, 1024, 768));
    // One item of the survey answers clicks: its "send" button.
    auto* button = new VisualItem("survey_pr_send");
    button->SetHitRect(TRect(400, 500, 600, 560));
    button->SetSelectable(true);
    survey->GetItemManager()->AddItem(button);
    ActivityRecord click;
    click.activityType = ActivityStack::kClick;
    // The set is looked up under the item's own name; the click pushed for it is what lets the
    // button take a release.
    survey->GetActivityStack()->PushActivity(click,
                                             survey->GetItemManager()->GetSet("survey_pr_send", false));
    survey->Activate();
    Take();

    struct Case
    {
        TPoint point;
        bool handledBefore;
        bool quits;
    } const cases[] = {
        {TPoint(450, 520), false, false}, // the button takes it
        {TPoint(100, 100), true, false},  // a surface above took it
        {TPoint(100, 100), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        // The quitting case has to stay last: nothing in the loop lowers the flag, and this check
        // stops the test if it is already raised.
        ASSERT_FALSE(ExitRequested());
        bool handled = c.handledBefore;
        survey->OnMouseUp(c.point, handled);
        EXPECT_EQ(ExitRequested(), c.quits);
        // The flag first, then the cursor, then the exit event.
        const Strings quit = {"cursor off the overlays after the quit flag", "exit after the quit flag"};
        EXPECT_EQ(Take(), c.quits ? quit : Strings{});
    }
}

} // namespace
} // namespace zandor_interactive
