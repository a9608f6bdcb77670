// The surface container's activation stack, queued switches, caches and
// profile-switch reset, with small fake surfaces and descriptions.
#include "game/surfaces/surface_container_test_support.h"

#include "game/core/profile_manager.h"
#include "game/core/session.h"

#include "core/script/modal_window.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;
using QL50::TPoint;
using QL50::TRect;
using Strings = std::vector<std::string>;

// Drives the container through activations, queued switches, precaching and profile switches, and
// compares the order of what happens with a text log. Fake surfaces write their calls there, and
// after Listen the container's events are written too; Take hands out the lines and empties the
// log, so a test calls it to drop the lines of its preparation. Stack and Names turn the
// activation stack and the caches into short strings, the top of the stack first. A queued switch
// needs Update to complete, so tests either hide the occupant beforehand or step the container
// until nothing is pending.
class SwitchingTest : public test::SurfaceContainerTest
{
protected:
    // Steps the container until nothing is pending, at most a few frames.
    void Settle()
    {
        // The limit of four steps lets a switch that fails to complete show up in the caller's
        // checks instead of hanging the test.
        for (int i = 0; i < 4 && !Container().GetPendingSwitches().empty(); ++i)
            Container().Update();
    }

    // The main slot active with its surface already hidden: a switch of it
    // completes at the next step.
    std::shared_ptr<test::SlotSurface> HiddenScene()
    {
        auto scene = Add("scene", 1);
        Container().ActivateSurfaceByType(1);
        scene->SetVisibleStatus(ElementVisibility::kHidden);
        return scene;
    }

    // Only the lines of the log that hold the text.
    Strings TakeWith(const std::string& text)
    {
        Strings kept;
        // Take empties the whole log, so lines without the text are gone afterwards as well.
        for (const std::string& line : Take())
            if (line.find(text) != std::string::npos)
                kept.push_back(line);
        return kept;
    }
};

TEST_F(SwitchingTest, ActivatingTheTopChangesNothingAndClosingAZoominGivesTheSlotBelowBack)
{
    auto scene = Add("scene", 1);
    auto zoom = Add("zoom", 3);
    Listen();
    Container().ActivateSurfaceByType(1);
    EXPECT_EQ(Take(), (Strings{"scene activate", "Activated scene"}));
    // Slot 1 is already on top, so neither a deactivation nor a second activation may appear.
    Container().ActivateSurfaceByType(1);
    EXPECT_EQ(Take(), Strings{});

    Container().ActivateSurfaceByType(3);
    EXPECT_EQ(Stack(), "3 1");
    EXPECT_EQ(Take(), (Strings{"scene deactivate", "zoom activate", "Activated zoom"}));
    // Covered by the zoom-in, the scene refuses input but stays visible behind it.
    EXPECT_TRUE(scene->IsInputBlocked());
    EXPECT_EQ(scene->GetVisibleStatus(), ElementVisibility::kShown);

    zoom->Close(nullptr);
    EXPECT_EQ(Stack(), "1");
    // "Activated scene" comes twice: PopTopSurface raises the event itself, then the scene's own
    // activation raises it again.
    EXPECT_EQ(Take(), (Strings{"zoom deactivate", "Activated scene", "scene activate", "Activated scene"}));
    // No surface was added for slot 5, so the lookup fails before the type reaches the stack.
    EXPECT_EQ(test::FatalMessageOf([&] { Container().ActivateSurfaceByType(5); }),
              "Can not locate surface by type");
}

TEST_F(SwitchingTest, DeactivatingTheZoominOnlyActsWhenItIsOnTop)
{
    Add("scene", 1);
    Add("zoom", 3);
    Container().ActivateSurfaceByType(1);
    // The main slot is on top here, so the call may only warn and must leave the stack as it was.
    Container().DeactivateZoominOnTop();
    EXPECT_EQ(Stack(), "1");
    EXPECT_EQ(
        LogCount("WARNING (#SURFACE): Can not deactivate surface by type because it is not on the top of "
                 "the heap"),
        1);
    Container().ActivateSurfaceByType(3);
    Container().DeactivateZoominOnTop();
    EXPECT_EQ(Stack(), "1");
}

// Both switches aim at slot 1, where the second record replaces the first before either completes.
TEST_F(SwitchingTest, OfTwoQueuedSwitchesTheSecondCompletesFromItsPoint)
{
    Describe({{"hall", 1}, {"cellar", 1}});
    auto scene = Add("scene", 1);
    Container().ActivateSurfaceByType(1);
    auto* out = new test::FocusTransition(&log, "out");
    auto* altOut = new test::FocusTransition(&log, "alt out");
    // The flag names the place of the transition: false for the normal one, true for the alternate
    // one that a switch with normalTransitions false picks.
    scene->SetDisappearTransition(out, false);
    scene->SetDisappearTransition(altOut, true);
    Listen();

    Container().SwitchToSurface("hall", TPoint(10, 20), true);
    // The point (10, 20) becomes a rectangle one pixel wide and high, so its far corner is (11,
    // 21).
    EXPECT_EQ(out->focus, "10,20,11,21");
    Container().SwitchToSurface("cellar", TPoint(30, 40), false);
    EXPECT_EQ(altOut->focus, "30,40,31,41");
    // Pending switches are keyed by slot type, so two requests for slot 1 leave one record, the
    // later one.
    ASSERT_EQ(Container().GetPendingSwitches().size(), 1u);
    EXPECT_EQ(Container().GetPendingSwitches().at(1).name, str("cellar"));

    // The alternate transition is still running, so the scene keeps the slot. The same step moves
    // hall and cellar from the loading to the ready cache.
    Container().Update(); // still disappearing
    EXPECT_EQ(Container().GetSurfaceByType(1, false), scene);
    altOut->End();
    // Drops the lines of the first step, so that the check for "update" below sees the completing
    // step alone.
    Take();
    Container().Update(); // hidden: the switch completes, nobody steps
    EXPECT_EQ(Container().GetSurfaceByType(1, false)->GetName(), str("cellar"));
    EXPECT_EQ(TakeWith("update"), Strings{});
    // Both targets became ready on the first step; the old occupant joined
    // them.
    EXPECT_EQ(Names(Container().GetReadyCache()), "cellar=cellar hall=hall scene=scene");
    EXPECT_EQ(Names(Container().GetLoadingCache()), "");
    EXPECT_EQ(Stack(), "1");
    EXPECT_TRUE(Container().GetPendingSwitches().empty());
}

TEST_F(SwitchingTest, ASwitchCompletesInOrderAndLeavesTheOldSurfaceInTheReadyCache)
{
    Describe({{"hall", 1}});
    auto scene = HiddenScene();
    // A listener of the outgoing surface is dropped with the switch.
    struct Direct
    {
        int heard = 0;
        void On(std::shared_ptr<BasicSurface>) { ++heard; }
    } direct;
    // Subscribed after the scene's first activation, so the count could rise only through the
    // switch back at the end of the test.
    Subscribe(new ParametricHandler<Direct, std::shared_ptr<BasicSurface>>(&direct, &Direct::On),
              scene->ActivatedEvent);
    Listen();
    Container().SwitchToSurface("hall", TPoint(0, 0), true);
    // Leaves out what queueing the switch wrote; the order checked next is that of a single step.
    Take();
    Container().Update();
    // Promotion comes before completion. The old surface is deactivated and switched out before
    // the new one is announced, and the new one is reset before it is activated, with the
    // completion event last.
    EXPECT_EQ(Take(), (Strings{"Ready hall", "scene deactivate", "scene switched out", "SwitchedIn hall",
                               "hall reset", "hall activate", "Activated hall", "Completed hall"}));
    // Back in: the old listener does not hear it.
    Container().SwitchToSurface("scene", TPoint(0, 0), true);
    Settle();
    Settle();
    EXPECT_EQ(Container().GetSurfaceByType(1, false), scene);
    EXPECT_EQ(direct.heard, 0);
}

TEST_F(SwitchingTest, ADialogueOnTopIsClosedByASwitchAndTheMainSlotStays)
{
    Describe({{"hall", 1}, {"closeup", 3}});
    auto scene = Add("scene", 1);
    auto zoom = Add("zoom", 3);
    auto dialogue = Add("dialogue", 10);
    Container().ActivateSurfaceByType(1);
    Container().ActivateSurfaceByType(10);
    // Hidden by hand, so that one step is enough to complete the switch.
    scene->SetVisibleStatus(ElementVisibility::kHidden);
    Container().SwitchToSurface("hall", TPoint(0, 0), true);
    Container().Update();
    // The stack was 10, 1. The dialogue covers the slot being switched and is popped, while slot 1
    // stays for the new occupant.
    EXPECT_EQ(Stack(), "1");
    // The dialogue must be hidden in the same step, without a leaving transition still to play.
    EXPECT_EQ(dialogue->GetVisibleStatus(), ElementVisibility::kHidden);
    EXPECT_FALSE(dialogue->IsActive());

    // With the main slot on top, the new zoom-in is pushed over it.
    zoom->SetVisibleStatus(ElementVisibility::kHidden);
    Container().SwitchToSurface("closeup", TPoint(0, 0), true);
    Container().Update();
    // Slot 3 was not on the stack before the switch; completing it pushes the type over the main
    // slot, which is not popped.
    EXPECT_EQ(Stack(), "3 1");
    EXPECT_EQ(Container().GetTopSurface()->GetName(), str("closeup"));
}

TEST_F(SwitchingTest, ALoadingSurfaceSwitchedInIsPromotedOnceReady)
{
    Describe({{"hall", 1}});
    HiddenScene();
    Listen();
    Container().SwitchToSurface("hall", TPoint(0, 0), true);
    auto hall = std::static_pointer_cast<test::SlotSurface>(Container().FindSurface("hall"));
    // Made unready before the first step, which would otherwise promote it at once.
    hall->ready = false;
    Container().Update();
    // A switch does not wait for its target to be ready: the hall takes the slot while it is still
    // in the loading cache.
    EXPECT_EQ(Container().GetSurfaceByType(1, false), hall);
    EXPECT_EQ(Names(Container().GetLoadingCache()), "hall=hall");
    Container().Update();
    // Further steps must not promote it while it is unready.
    EXPECT_EQ(TakeWith("Ready"), Strings{});
    hall->ready = true;
    Container().Update();
    EXPECT_EQ(TakeWith("Ready"), Strings{"Ready hall"});
    // The scene came into the ready cache when it was switched out, the hall only now through its
    // promotion.
    EXPECT_EQ(Names(Container().GetReadyCache()), "hall=hall scene=scene");
    EXPECT_EQ(Names(Container().GetLoadingCache()), "");
}

TEST_F(SwitchingTest, PrecachingKeepsTheNamedTheEmptyZoominAndQueuedTargets)
{
    Describe({{"hall", 1}, {"cellar", 1}, {"attic", 1}, {"ui_empty_zoomin", 3}});
    Add("scene", 1);
    Container().ActivateSurfaceByType(1);
    Listen();
    // "SCENE" matches the active surface in spite of its case, so nothing is loaded for it.
    Container().PrecacheSurfaces({"hall", "cellar", "SCENE"});
    // The empty zoom-in was not asked for; PrecacheSurfaces adds it to each list.
    EXPECT_EQ(Names(Container().GetLoadingCache()),
              "cellar=cellar hall=hall ui_empty_zoomin=ui_empty_zoomin");
    EXPECT_EQ(Names(Container().GetReadyCache()), "SCENE=scene"); // the active one, as asked for
    // Active surfaces are found in any letter case, cached ones only exactly.
    EXPECT_TRUE(Container().FindSurface("hall"));
    EXPECT_FALSE(Container().FindSurface("HALL"));
    EXPECT_TRUE(Container().FindSurface("Scene"));

    // A queued switch's target survives a precache that does not name it.
    Container().SwitchToSurface("attic", TPoint(0, 0), true);
    Take();
    Container().PrecacheSurfaces({});
    Strings destroyed = Take();
    // Sorted because the order in which dropped surfaces die is not what is checked.
    std::sort(destroyed.begin(), destroyed.end());
    // The scene lost its cache entry too, but its slot still holds it, so it is not reported as
    // destroyed.
    EXPECT_EQ(destroyed, (Strings{"Destroyed cellar", "Destroyed hall"}));
    EXPECT_EQ(Names(Container().GetLoadingCache()), "attic=attic ui_empty_zoomin=ui_empty_zoomin");
    EXPECT_EQ(Names(Container().GetReadyCache()), "");
    Settle();
    EXPECT_EQ(Container().GetSurfaceByType(1, false)->GetName(), str("attic"));
}

TEST_F(SwitchingTest, ASwitchQueuedWhileOneCompletesIsKept)
{
    Describe({{"hall", 1}, {"cellar", 1}});
    HiddenScene();
    // On arrival in the hall the scene logic moves on to the cellar.
    struct Mover
    {
        SurfaceContainer* container;
        void On(std::shared_ptr<BasicSurface> s)
        {
            if (s->GetName() == str("hall"))
                container->SwitchToSurface("cellar", TPoint(0, 0), true);
        }
    } mover{&Container()};
    // The handler runs inside CompleteSwitch, while the step that finishes the hall's switch is
    // still under way.
    Subscribe(new ParametricHandler<Mover, std::shared_ptr<BasicSurface>>(&mover, &Mover::On),
              Container().SwitchCompletedEvent);
    Container().SwitchToSurface("hall", TPoint(0, 0), true);
    Container().Update();
    // The new record uses the same key, slot 1, as the one just completed. Erasing that key after
    // the completion would lose the switch to the cellar.
    ASSERT_EQ(Container().GetPendingSwitches().size(), 1u);
    EXPECT_EQ(Container().GetPendingSwitches().at(1).name, str("cellar"));
    Settle();
    EXPECT_EQ(Container().GetSurfaceByType(1, false)->GetName(), str("cellar"));
}

TEST_F(SwitchingTest, SwitchFaultsEndTheGameWithTheirTexts)
{
    Describe({{"hall", 1}, {"closeup", 3}});
    Add("scene", 1);
    Container().ActivateSurfaceByType(1);
    // The closeup belongs in slot 3 and the container has only slot 1, so the switch ends before a
    // record is made.
    EXPECT_EQ(test::FatalMessageOf([&] { Container().SwitchToSurface("closeup", TPoint(0, 0), true); }),
              "We didn't find sutitable ContainerSurfaceType for this surface");
    // Completed directly, without SwitchToSurface, which would have cached the target first.
    PendingSwitch missing;
    missing.name = "nowhere";
    EXPECT_EQ(test::FatalMessageOf([&] { Container().CompleteSwitch(missing); }),
              "Can not find surface with name nowhere in the cache!");
}

class ProfileResetTest : public SwitchingTest
{
protected:
    // The profile manager is there before a test fills its container, which reacts to the
    // manager's AfterUserSwitch event.
    void SetUp() override
    {
        SwitchingTest::SetUp();
        CreateProfileManager();
    }
    void TearDown() override
    {
        // The container goes first, while the manager whose event it hears still exists.
        m_container.reset();
        DestroyProfileManager();
        SwitchingTest::TearDown();
    }
};

TEST_F(ProfileResetTest, AProfileSwitchPutsTheEmptyZoominInItsSlotOffTheStack)
{
    Describe({{"closeup", 3}, {"ui_empty_zoomin", 3}});
    Add("scene", 1);
    auto zoom = Add("zoom", 3);
    Container().ActivateSurfaceByType(1);
    Container().ActivateSurfaceByType(3);
    // Gives the reset something besides the zoom-in to drop: the closeup must be gone from the
    // caches afterwards.
    Container().PrecacheSurfaces({"closeup"});
    FireSimple(GetProfileManager()->AfterUserSwitch);

    const auto empty = Container().GetSurfaceByType(3, false);
    EXPECT_EQ(empty->GetName(), str("ui_empty_zoomin"));
    // The empty zoom-in was activated and popped again within the reset, so it holds the slot
    // without being active.
    EXPECT_FALSE(empty->IsActive());
    EXPECT_TRUE(empty->IsInputBlocked());
    // The stack was 3, 1 before the profile switch; slot 3 is left filled but off it.
    EXPECT_EQ(Stack(), "1");
    // Never stepped since, the empty zoom-in is still loading.
    EXPECT_EQ(Names(Container().GetLoadingCache()), "ui_empty_zoomin=ui_empty_zoomin");
    // The closeup falls to the first precache of the reset, the former zoom-in to the second,
    // after the switch had put it here.
    EXPECT_EQ(Names(Container().GetReadyCache()), "");
    EXPECT_EQ(zoom.use_count(), 1); // the previous zoom-in is no longer held
}

TEST_F(ProfileResetTest, AContainerWithoutTheSlotOrContentWithoutTheSurfaceIsLeftAlone)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> content;
        int zoominSlot; // 0: none in the container
    };
    const std::vector<Case> cases = {
        {"pause window", {{"ui_empty_zoomin", 3}}, 0},
        {"no empty zoom-in in the content", {{"closeup", 3}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new container and new content; the container is dropped before the
        // factory.
        m_container.reset();
        DestroySurfaceFactory();
        Describe(c.content);
        Add("pause", 1);
        if (c.zoominSlot != 0)
            Add("zoom", c.zoominSlot);
        Container().ActivateSurfaceByType(1);
        Take();
        // An empty text stands for no fatal error. The first case stops at the missing slot 3, the
        // second at the missing description.
        EXPECT_EQ(test::FatalMessageOf([] { FireSimple(GetProfileManager()->AfterUserSwitch); }), "");
        EXPECT_EQ(Stack(), "1");
        EXPECT_EQ(Take(), Strings{}); // nothing built, loaded or moved
        EXPECT_EQ(Names(Container().GetLoadingCache()), "");
    }
}

class ModalCloseTest : public SwitchingTest
{
protected:
    // A modal window holding a window of the name, pushed on the stack.
    QL50::TModalWindow* Open(const char* modalName, const char* windowName)
    {
        auto* modal = new QL50::TModalWindow();
        modal->SetName(modalName);
        // Each call goes on top of the earlier ones, so the window opened last is the first in the
        // stack.
        m_manager->PushModal(modal);
        auto* window = new QL50::TWindow();
        window->SetName(windowName);
        modal->AddChild(window, false);
        return modal;
    }

    // Names run from the top down. The screen at the bottom is recognised by its pointer and shown
    // as "screen".
    Strings Modals()
    {
        Strings names;
        for (QL50::TWindow* w : m_manager->GetModalStack())
            names.push_back(w == m_screen ? "screen" : w->GetName().c_str());
        return names;
    }
};

// The container's window name alone decides which modal goes. The search starts at the top and
// gives up at the screen, so a name found in no modal closes nothing.
TEST_F(ModalCloseTest, ClosingTheLastSlotClosesTheWindowsModalAndWhatLiesAboveIt)
{
    struct Case
    {
        const char* what;
        const char* containerWindow;
        Strings left;
    };
    const std::vector<Case> cases = {
        {"under a pause window both close", "game", {"screen"}},
        {"the pause window's own container closes only it", "paused", {"game modal", "screen"}},
        {"a window no modal holds closes nothing", "elsewhere", {"pause modal", "game modal", "screen"}},
        {"an unnamed container closes nothing", "", {"pause modal", "game modal", "screen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open("game modal", "game");
        Open("pause modal", "paused");
        // A new container for each name, set up over the same two modals.
        m_container.reset();
        Container().SetWindowName(c.containerWindow);
        auto scene = Add("scene", 1);
        Container().ActivateSurfaceByType(1);
        // Closing the only active slot empties the activation stack, which is what makes the
        // container look for its modal.
        scene->Close(nullptr);
        EXPECT_TRUE(Container().GetActivationStack().empty());
        EXPECT_EQ(Modals(), c.left);
        // Takes away what the case left open, down to the screen, so that the next one starts with
        // the same stack.
        while (m_manager->GetModalStack().size() > 1)
            m_manager->PopModal();
        m_manager->DestroyPendingWindows();
    }
}

} // namespace
} // namespace zandor_interactive
