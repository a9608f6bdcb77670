/*
 * Drives BasicSurface through its public calls and checks what comes out in three places: the
 * surface's state, the events a Watcher collects, and a shared text log that the test surfaces and
 * fake transitions write to. Take() hands over the log lines gathered so far and empties the log,
 * so a bare Take() marks where setup ends and the checked part begins. The cases cover the
 * visibility states first, then drawing and its rectangles, and end with closing, activation and
 * loading. Where time matters, a fake clock is advanced by hand.
 */
#include "game/surfaces/basic_surface.h"

#include "game/surfaces/surface_test_support.h"

#include "game/core/cheat_set.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::TRect;
using ::testing::ElementsAre;
using Status = ElementVisibility::Visibility;

// Counts what the visibility events carry.
struct Watcher
{
    void OnStatus(Status status) { statuses.push_back(status); }
    // Needs Watch to have set the expected surface first; without that, the comparison fails for
    // any surface that fires.
    void OnSurfaceStatus(std::shared_ptr<BasicSurface> surface, Status status)
    {
        withSurface.push_back(status);
        // Once false this stays false, so a single check at the end covers all the events
        // received.
        sameSurface = sameSurface && surface.get() == expected;
    }
    // Keeps the name and not the pointer, so the watcher holds no share in the surface and cannot
    // prolong its life.
    void OnClosed(std::shared_ptr<BasicSurface> surface) { closed.push_back(surface->GetName().c_str()); }
    void OnLoaded(std::shared_ptr<BasicSurface> surface) { loaded.push_back(surface->GetName().c_str()); }
    void OnDestroyed(QL50::str name) { destroyed.push_back(name.c_str()); }

    // The handlers carry this watcher's address, so it has to stay alive and in place for as long
    // as the surface may fire them. Use it for one surface per watcher: a second call overwrites
    // the expected surface, and status events from the first would then count as coming from the
    // wrong one. DestroyedEvent is left out and is subscribed by the test that needs it.
    void Watch(BasicSurface& surface)
    {
        expected = &surface;
        Subscribe(new ParametricHandler<Watcher, Status>(this, &Watcher::OnStatus), surface.VisibilityEvent);
        Subscribe(new Parametric2Handler<Watcher, std::shared_ptr<BasicSurface>, Status>(
                      this, &Watcher::OnSurfaceStatus),
                  surface.SurfaceVisibilityEvent);
        Subscribe(new ParametricHandler<Watcher, std::shared_ptr<BasicSurface>>(this, &Watcher::OnClosed),
                  surface.ClosedEvent);
        Subscribe(new ParametricHandler<Watcher, std::shared_ptr<BasicSurface>>(this, &Watcher::OnLoaded),
                  surface.LoadedEvent);
    }

    // Compared by address and never dereferenced, so it does not have to outlive the surface.
    BasicSurface* expected = nullptr;
    bool sameSurface = true;
    std::vector<Status> statuses;
    std::vector<Status> withSurface;
    std::vector<std::string> closed;
    std::vector<std::string> loaded;
    // Filled from a plain name, because a surface inside its destructor can no longer hand out a
    // shared pointer to itself.
    std::vector<std::string> destroyed;
};

class BasicSurfaceTest : public test::SurfaceTest
{
};

// Each row forces a starting status, makes one SetVisible call and checks the new status, both
// visibility events, the pending flag and the transition started. The two directions can cut each
// other short: hiding an appearing surface goes straight to disappearing without passing through
// shown.
TEST_F(BasicSurfaceTest, SetVisibleMovesAlongTheStateMachine)
{
    struct Case
    {
        const char* what;
        Status from;
        bool show;
        bool ready;
        Status to;
        // Whether both events fire. This is not the same as a change of status: a show that has to
        // wait leaves the surface hidden, yet still fires with kHidden.
        bool fires;
        const char* started; // the transition started, or ""
        // True just for the show that could not start; the request is then remembered for later
        // updates.
        bool pending;
    };
    const Case cases[] = {
        {"show a hidden one", ElementVisibility::kHidden, true, true, ElementVisibility::kAppearing, true,
         "appear start", false},
        {"show a disappearing one", ElementVisibility::kDisappearing, true, true,
         ElementVisibility::kAppearing, true, "appear start", false},
        {"show one not ready", ElementVisibility::kHidden, true, false, ElementVisibility::kHidden, true, "",
         true},
        {"show a shown one", ElementVisibility::kShown, true, true, ElementVisibility::kShown, false, "",
         false},
        {"show an appearing one", ElementVisibility::kAppearing, true, true, ElementVisibility::kAppearing,
         false, "", false},
        {"hide a shown one", ElementVisibility::kShown, false, true, ElementVisibility::kDisappearing, true,
         "disappear start", false},
        {"hide an appearing one", ElementVisibility::kAppearing, false, true,
         ElementVisibility::kDisappearing, true, "disappear start", false},
        {"hide a hidden one", ElementVisibility::kHidden, false, true, ElementVisibility::kHidden, false, "",
         false},
        {"hide a disappearing one", ElementVisibility::kDisappearing, false, true,
         ElementVisibility::kDisappearing, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto surface = Make("s");
        surface->SetAppearTransition(new test::FakeTransition(&log, "appear"), false);
        surface->SetDisappearTransition(new test::FakeTransition(&log, "disappear"), false);
        // The status is forced before the log is emptied and the watcher attached, so nothing the
        // setup causes is mistaken for an effect of SetVisible.
        surface->SetVisibleStatus(c.from);
        surface->ready = c.ready;
        Take();
        Watcher watcher;
        watcher.Watch(*surface);

        surface->SetVisible(c.show);
        EXPECT_EQ(surface->GetVisibleStatus(), c.to);
        EXPECT_EQ(surface->IsAppearPending(), c.pending);
        if (c.fires) {
            // ElementsAre with one value also demands exactly one event, so firing twice for one
            // call would fail here.
            EXPECT_THAT(watcher.statuses, ElementsAre(c.to));
            EXPECT_THAT(watcher.withSurface, ElementsAre(c.to));
            EXPECT_TRUE(watcher.sameSurface);
        } else {
            EXPECT_TRUE(watcher.statuses.empty());
            EXPECT_TRUE(watcher.withSurface.empty());
        }
        if (*c.started != '\0')
            EXPECT_THAT(Take(), ElementsAre(c.started));
        else
            EXPECT_TRUE(Take().empty());
    }
}

TEST_F(BasicSurfaceTest, AShowWaitsUntilTheContentIsReady)
{
    auto surface = Make("s");
    surface->SetVisibleStatus(ElementVisibility::kHidden);
    surface->ready = false;
    // Activating a hidden surface is itself a request to show it; no SetVisible call is made in
    // this test, yet the show ends up pending.
    surface->Activate();
    // Two steps, to see that the request survives more than one failed attempt.
    surface->UpdateVisibility();
    surface->UpdateVisibility();
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kHidden);
    EXPECT_TRUE(surface->IsAppearPending());

    surface->ready = true;
    surface->UpdateVisibility();
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kShown)
        << "without a transition it appears and shows in the same step";
    EXPECT_FALSE(surface->IsAppearPending());
}

TEST_F(BasicSurfaceTest, WithoutTransitionsTheNextUpdateEndsAppearingAndDisappearing)
{
    auto surface = Make("s");
    surface->SetVisibleStatus(ElementVisibility::kHidden);
    // Called outside the update, a show stops at appearing. The step after it finds no transition
    // to wait for and finishes the move; hiding below works the same way.
    surface->SetVisible(true);
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kAppearing);
    surface->UpdateVisibility();
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kShown);
    surface->SetVisible(false);
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kDisappearing);
    surface->UpdateVisibility();
    EXPECT_EQ(surface->GetVisibleStatus(), ElementVisibility::kHidden);
    EXPECT_TRUE(Take().empty()) << "a surface in a transition gets no update of its own";
}

TEST_F(BasicSurfaceTest, ADeactivatedSurfaceOnlyFinishesDisappearing)
{
    auto shown = Make("shown");
    shown->Activate();
    shown->Deactivate();
    Take();
    shown->UpdateVisibility();
    EXPECT_TRUE(Take().empty()) << "a deactivated shown surface gets no update";
    EXPECT_EQ(shown->GetVisibleStatus(), ElementVisibility::kShown) << "deactivating does not hide";

    auto leaving = Make("leaving");
    leaving->SetDisappearTransition(new test::FakeTransition(&log, "disappear"), false);
    leaving->Activate();
    leaving->SetVisible(false);
    // The order matters: the surface is already disappearing when it is deactivated, which is what
    // lets its transition go on receiving updates.
    leaving->Deactivate();
    Take();
    leaving->UpdateVisibility();
    EXPECT_THAT(Take(), ElementsAre("disappear update"));
    // The transition reports its end through the callback the surface attached when it took it
    // over, so the status turns hidden without another UpdateVisibility. The cast holds because
    // this test put a FakeTransition in that slot.
    static_cast<test::FakeTransition*>(leaving->GetDisappearTransition())->End();
    EXPECT_EQ(leaving->GetVisibleStatus(), ElementVisibility::kHidden);
}

TEST_F(BasicSurfaceTest, AShownSurfaceDrawsAtOnceAndAHiddenOneRunsItsAppearTransition)
{
    auto shown = Make("shown");
    shown->SetAppearTransition(new test::FakeTransition(&log, "fade"), false);
    // A new surface starts out shown, so activating it has nothing to bring in and the transition
    // it was given stays unused.
    shown->Activate();
    Draw(*shown);
    EXPECT_THAT(Take(), ElementsAre("shown draw clip=0,0,100,100 clock"));

    auto hidden = Make("hidden");
    hidden->SetAppearTransition(new test::FakeTransition(&log, "fade"), false);
    hidden->SetVisibleStatus(ElementVisibility::kHidden);
    hidden->Activate();
    EXPECT_EQ(hidden->GetVisibleStatus(), ElementVisibility::kAppearing);
    hidden->UpdateVisibility();
    Draw(*hidden);
    // Activate logs the start, UpdateVisibility the update, and Draw the last two lines, with the
    // transition's render coming before the content it draws.
    EXPECT_THAT(Take(),
                ElementsAre("fade start", "fade update", "fade render", "hidden draw clip=0,0,100,100 clock"))
        << "the transition draws the surface through its callback";
    static_cast<test::FakeTransition*>(hidden->GetAppearTransition())->End();
    EXPECT_EQ(hidden->GetVisibleStatus(), ElementVisibility::kShown);
    Draw(*hidden);
    EXPECT_THAT(Take(), ElementsAre("hidden draw clip=0,0,100,100 clock"));
}

TEST_F(BasicSurfaceTest, TheAlternativeTransitionsServeWhileTheirFlagsAreSet)
{
    auto surface = Make("s");
    surface->SetAppearTransition(new test::FakeTransition(&log, "appear"), false);
    surface->SetAppearTransition(new test::FakeTransition(&log, "alt appear"), true);
    surface->SetDisappearTransition(new test::FakeTransition(&log, "alt disappear"), true);
    surface->UseAltAppearTransition(true);
    surface->UseAltDisappearTransition(true);
    // The surface starts shown, so this pair of calls goes to disappearing and then directly to
    // appearing, starting both alternatives with no update in between.
    surface->SetVisible(false);
    surface->SetVisible(true);
    EXPECT_THAT(Take(), ElementsAre("alt disappear start", "alt appear start"));

    EXPECT_EQ(surface->GetAppearTransition()->GetArea().right, 100) << "it took the surface's rectangle";
    // The flag is still set here, so the ordinary transition does not step in for the missing
    // alternative.
    surface->SetAppearTransition(nullptr, true);
    EXPECT_EQ(surface->GetAppearTransition(), nullptr) << "an emptied slot serves nothing";
    surface->UseAltAppearTransition(false);
    ASSERT_NE(surface->GetAppearTransition(), nullptr);
    EXPECT_EQ(surface->GetAppearTransition()->GetType(), 99);
}

TEST_F(BasicSurfaceTest, LinkedSurfacesDrawUnderAndOverTheSurfaceEachClippedToItsRectangle)
{
    auto main = Make("main", TRect(100, 100, 300, 200));
    auto under = Make("under", TRect(0, 0, 1024, 768));
    auto over = Make("over", TRect(90, 90, 310, 210));
    // Reaches past the left and bottom edges on purpose: -20 becomes 0 and 800 becomes 768 in the
    // clip expected below.
    auto overOver = Make("badge", TRect(-20, 700, 40, 800));
    over->SetOverSurface(overOver);
    main->SetUnderSurface(under);
    main->SetOverSurface(over);
    over->SetClockId(kMusicClock);
    Take();

    Draw(*main);
    EXPECT_THAT(Take(),
                ElementsAre("under draw clip=0,0,1024,768 clock", "main draw clip=100,100,300,200 clock",
                            "over draw clip=90,90,310,210 clock", "badge draw clip=0,700,40,768 clock"))
        << "each linked surface draws whole, on its own clock; clips are clamped to the screen";
    EXPECT_EQ(m_renderer->GetClipRect().right, 1024) << "every clip is popped";
    EXPECT_EQ(GetClockManager()->GetStackDepth(), 1u) << "every clock is popped";

    main->RenderNow(RenderType::kSelf);
    EXPECT_THAT(Take(), ElementsAre("main draw clip=100,100,300,200 clock"));
    // The render parts are bit flags; combining them yields an integer, hence the cast back to the
    // enum type.
    main->RenderNow(RenderType::Type(RenderType::kSelf | RenderType::kUnderSurface));
    EXPECT_EQ(Take().size(), 2u);

    // The badge itself is still shown, but it is reached through its parent's Render, which draws
    // nothing when hidden.
    over->SetVisibleStatus(ElementVisibility::kHidden);
    Draw(*main);
    EXPECT_THAT(Take(),
                ElementsAre("under draw clip=0,0,1024,768 clock", "main draw clip=100,100,300,200 clock"))
        << "a hidden over-surface hides its own over-surface too";
}

TEST_F(BasicSurfaceTest, OnStartRunsOnceAfterTheFirstScreenDrawAndAgainAfterResetStart)
{
    auto surface = Make("s");
    surface->Activate();
    surface->UpdateVisibility();
    EXPECT_THAT(Take(), ElementsAre("s update"));

    // A picture drawn into a texture is not a screen draw.
    auto target = std::make_shared<QL50::FakeTexture>("target", 1024, 768);
    ASSERT_TRUE(m_renderer->BeginRenderTarget(target));
    surface->RenderNow(RenderType::kAll);
    m_renderer->EndRenderTarget();
    surface->UpdateVisibility();
    // 0 means not yet drawn to the screen; the drawing into the texture has left it there, so the
    // update before this line did not run OnStart.
    EXPECT_EQ(surface->GetFirstDrawState(), 0);

    Draw(*surface);
    EXPECT_EQ(surface->GetFirstDrawState(), 1);
    surface->UpdateVisibility();
    surface->UpdateVisibility();
    Draw(*surface);
    surface->UpdateVisibility();
    // The first draw line is the one into the texture, and the update after it has no start before
    // it. Following the screen draw, the start comes once, ahead of that step's update, and the
    // later draw does not bring it back.
    EXPECT_THAT(Take(),
                ElementsAre("s draw clip=0,0,100,100 clock", "s update", "s draw clip=0,0,100,100 clock",
                            "s start", "s update", "s update", "s draw clip=0,0,100,100 clock", "s update"));

    surface->ResetStart();
    Draw(*surface);
    surface->UpdateVisibility();
    EXPECT_THAT(Take(), ElementsAre("s draw clip=0,0,100,100 clock", "s start", "s update"));
}

TEST_F(BasicSurfaceTest, TheRenderRectangleScalesAboutTheCentreForTheRenderTexture)
{
    auto surface = Make("s", TRect(0, 0, 100, 60));
    EXPECT_EQ(test::RectText(surface->GetRenderRect()), "0,0,100,60");
    surface->SetRenderSource(1);
    EXPECT_EQ(test::RectText(surface->GetRenderRect()), "0,0,100,60");
    surface->SetScale(0.5f);
    // The centre is (50, 30) and the half sizes 50 and 30 shrink to 25 and 15, giving 50-25,
    // 30-15, 50+25 and 30+15.
    EXPECT_EQ(test::RectText(surface->GetRenderRect()), "25,15,75,45");

    auto linked = Make("linked");
    surface->SetOverSurface(linked);
    Take();
    // The rectangle is the same as before, yet the linked surface is still told.
    surface->SetRect(TRect(0, 0, 100, 60));
    EXPECT_THAT(Take(), ElementsAre("linked linked 25,15,75,45"))
        << "linked surfaces learn the render rectangle";

    surface->SetRenderSource(2);
    EXPECT_THROW(surface->GetRenderRect(), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Unknown render source");
}

TEST_F(BasicSurfaceTest, BadStatusesAndModificationsAreFatal)
{
    auto surface = Make("s");
    surface->ApplyModification(1);
    EXPECT_FALSE(surface->GetRenderTexture()) << "no render texture: nothing to modify";
    // The texture has to be there before the bad kind is tried, or the call could end at the empty
    // case checked above.
    surface->SetRenderTexture(std::make_shared<QL50::FakeTexture>("picture", 4, 4));
    EXPECT_THROW(surface->ApplyModification(3), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Unknown or unsupported surface modification.");

    // Setting the status does not check it; the bad value is refused later, by drawing and by
    // updating.
    surface->SetVisibleStatus(Status(7));
    EXPECT_THROW(Draw(*surface), test::FatalErrorRaised);
    // The exception leaves Draw before it can finish the frame, so the test closes it by hand to
    // leave the renderer usable.
    m_renderer->End2d();
    m_renderer->EndDraw(true);
    EXPECT_EQ(test::LastFatalMessage(), "Unknown visible status in render");
    surface->Activate();
    EXPECT_THROW(surface->UpdateVisibility(), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Unknown visible status in update time");
}

TEST_F(BasicSurfaceTest, ClosingAFrameClosesItsMainSurfaceAndRunsItsCallback)
{
    // Both surfaces run this one script and tell themselves apart by their root. The main callback
    // appends to gClosed, so running it twice would give "mainmain" and fail the comparison below.
    AddFile("scripts/surfaces/basic_surface.lua", R"lua(
if GetSurfaceRoot() == "main/" then
    surface = {config = {LuaCallbackOnCloseSurface = "gClosed = (gClosed or '') .. 'main'"}}
else
    surface = {config = {LuaCallbackOnCloseSurface = "error('frame callback fails')"}}
end)lua");
    auto main = std::make_shared<test::TestSurface>("main", &log, TRect(0, 0, 100, 100), "main/");
    auto frame = std::make_shared<test::TestSurface>("frame", &log, TRect(0, 0, 100, 100), "frame/");
    main->SetOverSurface(frame);
    // The frame is linked beforehand because this call loads it too; that is how it gets its
    // failing callback.
    main->Load();
    EXPECT_EQ(main->GetCloseCallback(), "gClosed = (gClosed or '') .. 'main'");
    Watcher mainWatcher;
    mainWatcher.Watch(*main);

    frame->Close(nullptr);
    EXPECT_EQ(frame->GetVisibleStatus(), ElementVisibility::kDisappearing);
    EXPECT_EQ(main->GetVisibleStatus(), ElementVisibility::kDisappearing);
    EXPECT_THAT(mainWatcher.closed, ElementsAre("main"));
    EXPECT_EQ(LuaString("gClosed"), "main");
    EXPECT_TRUE(Logged("frame callback fails")) << "a failing callback is logged and the close goes on";
    EXPECT_EQ(lua_gettop(L()), 0);

    // The frame replaced: the old one no longer closes the main surface.
    main->SetOverSurface(Make("other"));
    // Puts the old frame back to shown, so that its second close starts from a visible surface.
    frame->SetVisibleStatus(ElementVisibility::kShown);
    frame->Close(nullptr);
    EXPECT_EQ(mainWatcher.closed.size(), 1u);

    // A frame that outlives its main surface closes alone.
    auto lasting = Make("lasting");
    auto shortLived = Make("short");
    shortLived->SetOverSurface(lasting);
    // Drops the last reference to the main surface while the frame lives on; the close that
    // follows must not reach the destroyed one.
    shortLived.reset();
    lasting->Close(nullptr);
    EXPECT_EQ(lasting->GetVisibleStatus(), ElementVisibility::kDisappearing);
}

TEST_F(BasicSurfaceTest, ActivationReachesTheLinkedSurfacesAndDeactivationPausesTheClock)
{
    auto main = Make("main");
    auto under = Make("under");
    main->SetUnderSurface(under);
    main->Activate();
    EXPECT_TRUE(main->IsActive());
    EXPECT_TRUE(under->IsActive());
    // The clock starts running with this step, so it has to come before the fake time moves for
    // the full 500 to be counted.
    main->UpdateVisibility();
    test::FakeNow() += 500;
    EXPECT_EQ(main->GetClock()->GetTime(), 500u) << "an active surface's clock runs after its update";

    main->Deactivate();
    EXPECT_TRUE(main->IsInputBlocked());
    EXPECT_TRUE(under->IsActive()) << "the linked surfaces are left alone";
    test::FakeNow() += 500;
    // Another 500 passed while the clock was paused; had it kept running, it would read 1000.
    EXPECT_EQ(main->GetClock()->GetTime(), 500u);

    auto pervasive = Make("pervasive");
    pervasive->SetPervasive(true);
    pervasive->Activate();
    pervasive->UpdateVisibility();
    pervasive->Deactivate();
    test::FakeNow() += 250;
    EXPECT_EQ(pervasive->GetClock()->GetTime(), 250u) << "a pervasive surface's clock runs on";
    EXPECT_TRUE(main->IsModalBlocking());
}

TEST_F(BasicSurfaceTest, LoadingLoadsTheLinkedSurfacesFirstAndTheDestructorTellsTheName)
{
    auto main = Make("main");
    auto under = Make("under");
    auto over = Make("over");
    main->SetUnderSurface(under);
    main->SetOverSurface(over);
    Watcher watcher;
    watcher.Watch(*main);
    // Subscribed directly and not through Watch, which would replace the expected surface. All
    // three surfaces report into one list, and that list shows the order between them.
    Subscribe(new ParametricHandler<Watcher, std::shared_ptr<BasicSurface>>(&watcher, &Watcher::OnLoaded),
              under->LoadedEvent);
    Subscribe(new ParametricHandler<Watcher, std::shared_ptr<BasicSurface>>(&watcher, &Watcher::OnLoaded),
              over->LoadedEvent);
    Subscribe(new ParametricHandler<Watcher, QL50::str>(&watcher, &Watcher::OnDestroyed),
              main->DestroyedEvent);
    main->Load();
    EXPECT_THAT(watcher.loaded, ElementsAre("under", "over", "main"));
    EXPECT_THAT(Take(), ElementsAre("under update", "over update", "main update"));
    // Load runs under the surface's own clock, so the stack being back at its resting depth of one
    // shows that each clock was taken off again.
    EXPECT_EQ(GetClockManager()->GetStackDepth(), 1u);

    // This was the last reference, so the destructor runs here, while the watcher is still alive
    // to receive the name.
    main.reset();
    EXPECT_THAT(watcher.destroyed, ElementsAre("main"));
}

} // namespace
} // namespace zandor_interactive
