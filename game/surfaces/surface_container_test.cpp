// The surface container: its lookups, filling and emptying, the events it
// republishes, the frame step, drawing and input routing, with small fake
// surfaces.
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/surface_container_test_support.h"
#include "game/surfaces/visual_item_surface.h"

#include "game/core/clock_manager.h"
#include "game/core/profile_manager.h"
#include "game/core/session.h"

#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using QL50::TRect;
using Strings = std::vector<std::string>;

// Checks the container from outside: surfaces are put into slots, then drawing, input, item events
// or session events are sent through it, and the log shows which surfaces heard them and in which
// order. The fixture makes the container on demand and supplies the log, a renderer and a clock
// the tests set themselves. Two local surface types raise item events by hand, since plain fake
// surfaces have no item sets. Take empties the log, so each check covers what happened since the
// one before.
class ContainerTest : public test::SurfaceContainerTest
{
};

// A visual-item surface that raises its set events by hand.
class ItemSurface : public VisualItemSurface
{
public:
    // Name and slot are set here directly, so the surface can be added without a factory or a
    // description.
    ItemSurface(const char* name, int32_t slot) : VisualItemSurface("items/")
    {
        SetName(name);
        SetContainerType(slot);
    }
};

// A HUD that writes every press it hears.
class FakeHud : public VisualItemSurface, public HudInterface
{
public:
    // The log is borrowed and must outlive the HUD.
    FakeHud(std::vector<std::string>* log) : VisualItemSurface("hud/"), m_log(log)
    {
        SetName("hud");
        SetContainerType(ContainerSlot::kHud);
    }
    // Adds the HUD kind to those of the base. A plain surface in the HUD's slot does not pass for
    // a HUD, as the lookup test shows.
    bool IsOfKind(int kind) const override
    {
        return kind == kHudSurfaceKind || VisualItemSurface::IsOfKind(kind);
    }
    void OnItemHook0(std::shared_ptr<BasicSurface> surface, VisualItemSet*) override
    {
        m_log->push_back(std::string("hud hears ") + surface->GetName().c_str());
    }
    // Subscribed by hand in a test, to tell the HUD's own subscriptions from the one the container
    // makes for OnItemHook0.
    void OnOtherPress(std::shared_ptr<BasicSurface>, VisualItemSet*) { m_log->push_back("hud other"); }

private:
    std::vector<std::string>* m_log;
};

// Gives the hooks a set pointer that is not null. It points at a single byte and may only be
// passed on, not read through; the handlers here ignore it.
VisualItemSet* SomeSet()
{
    static char set;
    return reinterpret_cast<VisualItemSet*>(&set);
}

TEST_F(ContainerTest, LookupsFindSlotsNamesAndPointers)
{
    auto menu = Add("ui_menu", 1);
    auto hud = Add("hud", 2);
    // Made but not added, so the container does not know its pointer.
    const auto stranger = Slot("stranger", 7);
    SurfaceContainer& c = Container();

    EXPECT_EQ(c.GetSurfaceByType(2, false), hud);
    // The flag says whether a missing slot is allowed: true gives null, false ends in a fatal
    // error.
    EXPECT_EQ(c.GetSurfaceByType(5, true), nullptr);
    EXPECT_EQ(test::FatalMessageOf([&] { c.GetSurfaceByType(5, false); }), "Can not locate surface by type");
    EXPECT_EQ(c.GetActiveSurfaceByName("UI_MENU"), menu);
    EXPECT_EQ(c.FindSurface("UI_Menu"), menu);
    EXPECT_EQ(c.GetSurfaceType(hud, false), 2);
    // Allowed to be missing, an unknown surface has type 0.
    EXPECT_EQ(c.GetSurfaceType(stranger, true), 0);
    EXPECT_EQ(test::FatalMessageOf([&] { c.GetSurfaceType(stranger, false); }),
              "Can not locate surface by pointer");
    // Surfaces but no active slot: no top and no fatal error.
    EXPECT_EQ(c.GetTopSurface(), nullptr);
    EXPECT_FALSE(c.IsTopSurfaceReady());
    EXPECT_EQ(GetHudSurface(c, true), nullptr); // slot 2 holds no HUD
    EXPECT_FALSE(Logged("ERROR"));
}

TEST_F(ContainerTest, AddingRefusesATakenSlotBeforeASurfaceAlreadyIn)
{
    auto hud = Add("hud", 2);
    EXPECT_EQ(test::FatalMessageOf([&] { Add("second", 2); }),
              "Surface with given type allready exists in container");
    // Both refusals apply to the same surface added again; the taken slot is the one reported.
    EXPECT_EQ(test::FatalMessageOf([&] { Container().AddSurface(hud); }),
              "Surface with given type allready exists in container");
    // Slot 4 is free, so only the check for a surface already in the container is left to refuse
    // it.
    hud->SetContainerType(4);
    EXPECT_EQ(test::FatalMessageOf([&] { Container().AddSurface(hud); }),
              "Surface is allready enqued in surface container");
    // None of the refused calls may have added an entry.
    EXPECT_EQ(Container().GetActiveSurfaces().size(), 1u);
}

TEST_F(ContainerTest, DrawsFirstToLastAndOffersPointerInputLastToFirst)
{
    auto a = Add("A", 1);
    auto b = Add("B", 2);
    // C covers only the corner from (0, 0) to (50, 50), so a point can miss it and still reach A
    // and B.
    auto c = Add("C", 3, TRect(0, 0, 50, 50));
    Container().ActivateSurfaceByType(1);
    int mouseUps = 0;
    struct Counter
    {
        int* count;
        void Up() { ++*count; }
    } counter{&mouseUps};
    Subscribe(new SimpleHandler<Counter>(&counter, &Counter::Up), Container().MouseUpEvent);
    Take();

    ASSERT_TRUE(m_renderer->BeginDraw());
    ASSERT_TRUE(m_renderer->Begin2d());
    Container().Render();
    m_renderer->End2d();
    m_renderer->EndDraw(true);
    Strings drawn;
    // Each draw line is cut to its first letter, the surface's name, which leaves the bare drawing
    // order.
    for (const std::string& line : Take())
        if (line.find(" draw") != std::string::npos)
            drawn.push_back(line.substr(0, 1));
    EXPECT_EQ(drawn, (Strings{"A", "B", "C"}));

    c->takes = true;
    EXPECT_TRUE(Container().OnMouseDown(TPoint(10, 10)));
    // C takes the press, yet B and A still hear it, marked as handled.
    EXPECT_EQ(Take(), (Strings{"C down", "B down (handled)", "A down (handled)"}));
    c->takes = false;
    EXPECT_FALSE(Container().OnMouseDown(TPoint(10, 10)));
    Take();
    // Outside C's rectangle the move leaves C.
    EXPECT_FALSE(Container().OnMouseMove(TPoint(80, 80)));
    EXPECT_EQ(Take(), (Strings{"C leave", "B move", "A move"}));

    Container().OnMouseUp(TPoint(90, 90));
    // (90, 90) lies outside C, so the release reaches B and A, and the container raises its own
    // event once.
    EXPECT_EQ(Take(), (Strings{"B up", "A up"}));
    EXPECT_EQ(mouseUps, 1);

    Container().OnKeyDown(65, 0);
    // Keys go first to last, the opposite of the pointer's order, and need no position.
    EXPECT_EQ(Take(), (Strings{"A key 65", "B key 65", "C key 65"}));
    Container().OnMouseLeave();
    EXPECT_EQ(Take(), (Strings{"A leave", "B leave", "C leave"}));

    struct Extended
    {
        std::string seen;
        void On(const TPoint& p, QL50::TPlatform::ExtendedMouseEvents) { seen += std::to_string(p.x) + ";"; }
    } extended;
    Subscribe(new Parametric2Handler<Extended, const TPoint&, QL50::TPlatform::ExtendedMouseEvents>(
                  &extended, &Extended::On),
              Container().ExtendedMouseEvent);
    // The position lies far outside C's rectangle, yet C hears the event: extended events are not
    // routed by place.
    EXPECT_TRUE(Container().OnExtendedMouseEvent(TPoint(900, 700), QL50::TPlatform::ExtendedMouseEvents(0)));
    EXPECT_EQ(Take(), (Strings{"A extended", "B extended", "C extended"}));
    EXPECT_EQ(extended.seen, "900;");
}

TEST_F(ContainerTest, AnUnreadyTopHoldsBackDrawingAndReloadsEveryTenSeconds)
{
    auto a = Add("A", 1);
    auto top = Add("top", 3);
    Container().ActivateSurfaceByType(1);
    Container().ActivateSurfaceByType(3);
    top->ready = false;
    Take();
    // Draws one frame at the given time, counted from 10000 on the fake clock.
    const auto frameAt = [&](unsigned ms) {
        test::FakeNow() = 10000 + ms;
        Container().Render();
    };
    // The first frame with an unready top starts the wait at 0.
    frameAt(0);
    frameAt(9999);
    frameAt(10000); // exactly ten seconds do not count yet
    EXPECT_EQ(Take(), Strings{});
    frameAt(10001);
    EXPECT_EQ(Take(), Strings{"top reload"});
    // The reload at 10001 started a new wait: 20001 is exactly 10000 later and does not count,
    // 20002 is 10001 later and does.
    frameAt(20001);
    EXPECT_EQ(Take(), Strings{});
    frameAt(20002);
    frameAt(25000);
    EXPECT_EQ(Take(), Strings{"top reload"}); // two reloads in 25 s
    EXPECT_EQ(LogCount("ERROR (#GENERAL): Trying to manually reload textures"), 2);

    // Ready after nine seconds: drawn, no reload, and the next wait counts
    // afresh.
    top->ready = true;
    frameAt(29000);
    // The frame is drawn again, so the log cannot be empty.
    EXPECT_NE(Take(), Strings{});
    top->ready = false;
    // This wait runs from 30000 and ends with the ready frame at 39500. The next starts at 40000
    // and is 9999 long at 49999; counted from 30000 it would have been 19999 and brought a reload.
    frameAt(30000);
    frameAt(39000);
    top->ready = true;
    frameAt(39500);
    top->ready = false;
    frameAt(40000);
    frameAt(49999);
    for (const std::string& line : Take())
        EXPECT_EQ(line.find("reload"), std::string::npos) << line;
    // Still the two reloads from the first part.
    EXPECT_EQ(LogCount("Trying to manually reload textures"), 2);
}

TEST_F(ContainerTest, AnEmptyActivationStackDrawsNothingAndNeverWaits)
{
    auto a = Add("A", 1);
    a->ready = false;
    test::FakeNow() = 10000;
    Container().Render();
    // Thirty seconds after the first frame, three times the limit: without an active slot there is
    // no top to wait for, even though A is unready.
    test::FakeNow() = 40000;
    Container().Render();
    EXPECT_EQ(Take(), Strings{});
    EXPECT_EQ(LogCount("Trying to manually reload textures"), 0);
}

TEST_F(ContainerTest, ItemHooksAreRepublishedAndTheHudHearsOnlyItsOwnWindow)
{
    auto scene = std::make_shared<ItemSurface>("scene", 1);
    auto hud = std::make_shared<FakeHud>(&log);
    Container().AddSurface(scene);
    Container().AddSurface(hud);
    // A second container without a HUD; a press on its surface must not reach the HUD of the
    // first.
    SurfaceContainer other;
    auto otherScene = std::make_shared<ItemSurface>("other", 1);
    other.AddSurface(otherScene);
    EXPECT_EQ(GetHudSurface(Container(), false).get(), static_cast<HudInterface*>(hud.get()));

    struct Hooks
    {
        std::vector<std::string>* log;
        void Hook(int n, const std::shared_ptr<BasicSurface>& s)
        {
            log->push_back("hook" + std::to_string(n) + " " + s->GetName().c_str());
        }
        void H1(std::shared_ptr<BasicSurface> s, VisualItemSet*) { Hook(1, s); }
        void H2(std::shared_ptr<BasicSurface> s, VisualItemSet*) { Hook(2, s); }
        void H3(std::shared_ptr<BasicSurface> s, VisualItemSet*) { Hook(3, s); }
        void H4(std::shared_ptr<BasicSurface> s, VisualItemSet*) { Hook(4, s); }
    } hooks{&log};
    using H = Parametric2Handler<Hooks, std::shared_ptr<BasicSurface>, VisualItemSet*>;
    Subscribe(new H(&hooks, &Hooks::H1), Container().ItemHook1Event);
    Subscribe(new H(&hooks, &Hooks::H2), Container().ItemHook2Event);
    Subscribe(new H(&hooks, &Hooks::H3), Container().ItemHook3Event);
    Subscribe(new H(&hooks, &Hooks::H4), Container().ItemHook4Event);

    // Pressing is hook 0, which the HUD hears, for its own sets as well. Releasing, entering,
    // moving over and leaving are hooks 1 to 4, in the order they are raised below.
    scene->OnSetPressed(SomeSet());
    hud->OnSetPressed(SomeSet());
    otherScene->OnSetPressed(SomeSet());
    scene->OnSetReleased(SomeSet());
    scene->OnSetEntered(SomeSet());
    scene->OnSetMovedOver(SomeSet());
    scene->OnSetLeft(SomeSet());
    EXPECT_EQ(Take(), (Strings{"hud hears scene", "hud hears hud", "hook1 scene", "hook2 scene",
                               "hook3 scene", "hook4 scene"}));

    // Switched out, the HUD stops hearing; what else it subscribed stays.
    Subscribe(new Parametric2Handler<FakeHud, std::shared_ptr<BasicSurface>, VisualItemSet*>(
                  hud.get(), &FakeHud::OnOtherPress),
              Container().ItemHook0Event);
    Describe({{"hud2", 2}});
    Container().SwitchToSurface("hud2", TPoint(0, 0), true);
    Container().Update(); // no transition: hidden at once
    Container().Update(); // the switch completes
    ASSERT_EQ(Container().GetSurfaceByType(2, false)->GetName(), str("hud2"));
    Take();
    scene->OnSetPressed(SomeSet());
    // The container removed its own link to OnItemHook0 with the switch; the handler added by hand
    // is still there.
    EXPECT_EQ(Take(), Strings{"hud other"});
}

TEST_F(ContainerTest, ClosingTheGameWindowClearsEveryContainerAndSurfacesOutliveIt)
{
    CreateSession();
    CreateProfileManager();
    auto kept = std::make_shared<ItemSurface>("kept", 1);
    {
        // Lives in the inner scope, so that it is destroyed while kept lives on.
        SurfaceContainer container;
        container.AddSurface(kept);
        container.AddSurface(Slot("dropped", 2));
        container.ActivateSurfaceByType(1);
        FireSimple(GetSession()->GameWindowClosedEvent);
        EXPECT_TRUE(container.GetActiveSurfaces().empty());
        EXPECT_TRUE(container.GetActivationStack().empty());
        // Slot 2 was taken before the clearing, so adding to it again shows that the container is
        // usable and the slot free.
        container.AddSurface(Slot("again", 2));
        // The session and the profiles go before the window: the container
        // leaves alone what no longer exists.
        DestroyProfileManager();
        TearDownSession();
        DestroySession();
    }
    // The surface still raises its events; no container hears them.
    kept->OnSetPressed(SomeSet());
    kept->SetVisible(false);
    kept->Activate();
}

TEST_F(ContainerTest, ASurfaceListIsLoadedUnderEachSurfacesClockAndStartsAfresh)
{
    CreateSession();
    Describe({{"scene", 1}, {"hud", 2}, {"cheat", 1}});
    // The active slot is written with a fraction to show that it is cut off: 1.9 comes back as 1.
    AddFile("list.lua", "List = {Surfaces = {'scene', 'hud'}, ActiveSurface = 1.9}");
    QL50::TScript list;
    ASSERT_TRUE(list.RunScript("list.lua"));
    std::unique_ptr<QL50::TLuaTable> table = list.GetGlobalTable("List");
    ASSERT_TRUE(table);
    Listen();
    Strings loaded;
    struct Loaded
    {
        Strings* names;
        void On(std::shared_ptr<BasicSurface> s) { names->push_back(s->GetName().c_str()); }
    } onLoaded{&loaded};
    Subscribe(new ParametricHandler<Loaded, std::shared_ptr<BasicSurface>>(&onLoaded, &Loaded::On),
              Container().SurfaceLoadedEvent);

    EXPECT_EQ(Container().LoadSurfaceList(*table, "cheat"), 1);
    // "cheat" belongs in slot 1 and takes the place of the listed "scene", which is not loaded;
    // "hud" in slot 2 is unaffected.
    EXPECT_EQ(loaded, (Strings{"cheat", "hud"}));
    Strings calls;
    // Only load and reset lines are kept, as the log holds other calls too.
    for (const std::string& line : Take())
        if (line.find(" load") != std::string::npos || line.find(" reset") != std::string::npos)
            calls.push_back(line);
    // Both surfaces are loaded before the first is reset, not each loaded and reset in turn.
    EXPECT_EQ(calls, (Strings{"cheat load", "hud load", "cheat reset", "hud reset"}));
    EXPECT_EQ(Container().GetSurfaceByType(1, false)->GetName(), str("cheat"));
    EXPECT_TRUE(IsDeveloperMode());
}

} // namespace
} // namespace zandor_interactive
