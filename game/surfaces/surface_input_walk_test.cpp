/*
 * Sends single mouse and key events into a chain of three linked surfaces and compares the log
 * they write with the expected lines. Each case builds a fresh chain, activates the top, applies
 * its tweak, empties the log and dispatches one event to the top, which passes it on to its
 * neighbours. Presses, releases, moves and keys go to the over-surface, then the top, then the
 * under-surface, while a leave runs the other way. A second test sends several moves to one
 * surface to pin down where its rectangle ends.
 */
#include "game/surfaces/basic_surface.h"

#include "game/surfaces/surface_test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TRect;

class SurfaceInputWalkTest : public test::SurfaceTest
{
};

// A top surface "top" with an over-surface "over" partly outside it and a
// whole-screen under-surface "under".
struct Chain
{
    std::shared_ptr<test::TestSurface> top, over, under;
};

// Chooses which Dispatch method the loop calls on the top. The key and leave cases leave their
// point empty, as those calls take none.
enum class Input
{
    kMove,
    kDown,
    kUp,
    kKey,
    kLeave,
};

TEST_F(SurfaceInputWalkTest, EventsWalkOverSurfacesFirstAndStopWhereTheRulesSay)
{
    struct Case
    {
        const char* what;
        Input input;
        TPoint point;
        std::function<void(Chain&)> tweak;
        // The whole log in order, so an empty list means that none of the three surfaces saw the
        // event.
        std::vector<std::string> expected;
    };
    const auto none = [](Chain&) {};
    // Shared by three cases, because the same state stops a press for the whole chain but lets
    // keys and leaves through.
    const auto topAppearing = [](Chain& c) { c.top->SetVisibleStatus(ElementVisibility::kAppearing); };
    // A top that refuses an event silences its neighbours as well, while a hidden over-surface or
    // a hidden or deactivated under-surface drops only its own line.
    const Case cases[] = {
        {"a press inside the top only", Input::kDown, {150, 150}, none, {"top down", "under down"}},
        {"a press inside the over-surface too",
         Input::kDown,
         {260, 260},
         none,
         {"over down", "top down", "under down"}},
        {"a press outside the top", Input::kDown, {50, 50}, none, {"under down"}},
        {"a press outside a top that takes input everywhere",
         Input::kDown,
         {50, 50},
         [](Chain& c) { c.top->SetEverywhere(true); },
         {"top down", "under down"}},
        {"a press on the over-surface outside the top",
         Input::kUp,
         {320, 320},
         none,
         {"over up", "under up"}},
        {"the handled flag reaches later surfaces",
         Input::kDown,
         {260, 260},
         [](Chain& c) { c.over->takes = true; },
         {"over down", "top down (handled)", "under down (handled)"}},
        {"a move outside leaves", Input::kMove, {50, 50}, none, {"over leave", "top leave", "under move"}},
        {"an appearing top takes no mouse", Input::kDown, {260, 260}, topAppearing, {}},
        {"a disappearing top takes no move",
         Input::kMove,
         {260, 260},
         [](Chain& c) { c.top->SetVisibleStatus(ElementVisibility::kDisappearing); },
         {}},
        {"an appearing top takes keys",
         Input::kKey,
         {},
         topAppearing,
         {"over key 300", "top key 300", "under key 300"}},
        {"a deactivated top takes nothing",
         Input::kDown,
         {260, 260},
         [](Chain& c) { c.top->Deactivate(); },
         {}},
        {"a deactivated top takes no key", Input::kKey, {}, [](Chain& c) { c.top->Deactivate(); }, {}},
        {"a deactivated top takes no leave", Input::kLeave, {}, [](Chain& c) { c.top->Deactivate(); }, {}},
        {"a deactivated under-surface ends the walk",
         Input::kDown,
         {150, 150},
         [](Chain& c) { c.under->Deactivate(); },
         {"top down"}},
        {"a deactivated under-surface takes no key",
         Input::kKey,
         {},
         [](Chain& c) { c.under->Deactivate(); },
         {"over key 300", "top key 300"}},
        {"a hidden under-surface ends the walk",
         Input::kDown,
         {150, 150},
         [](Chain& c) { c.under->SetVisibleStatus(ElementVisibility::kHidden); },
         {"top down"}},
        {"a hidden over-surface sees nothing",
         Input::kKey,
         {},
         [](Chain& c) { c.over->SetVisibleStatus(ElementVisibility::kHidden); },
         {"top key 300", "under key 300"}},
        {"mouse-leave runs from the bottom up",
         Input::kLeave,
         {},
         none,
         {"under leave", "top leave", "over leave"}},
        {"mouse-leave takes no notice of transitions",
         Input::kLeave,
         {},
         topAppearing,
         {"under leave", "top leave", "over leave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The overlaps decide who is hit: (150, 150) lies in top and under, (260, 260) in all
        // three, (320, 320) in over and under, and (50, 50) in under alone.
        Chain chain{Make("top", TRect(100, 100, 300, 300)), Make("over", TRect(250, 250, 350, 350)),
                    Make("under", TRect(0, 0, 1024, 768))};
        chain.top->SetOverSurface(chain.over);
        chain.top->SetUnderSurface(chain.under);
        chain.top->Activate();
        // Has to follow Activate(), which would otherwise undo a tweak that deactivates the top.
        c.tweak(chain);
        // Drops whatever the set-up logged, so that the comparison below sees the dispatched event
        // alone.
        Take();
        // Passed by reference along the walk. A surface with `takes` set turns it true, which
        // marks the later lines "(handled)" but does not end the walk.
        bool handled = false;
        switch (c.input) {
        case Input::kMove:
            chain.top->DispatchMouseMove(c.point, handled);
            break;
        case Input::kDown:
            chain.top->DispatchMouseDown(c.point, handled);
            break;
        case Input::kUp:
            chain.top->DispatchMouseUp(c.point, handled);
            break;
        case Input::kKey:
            // The 300 comes back in the log as "key 300"; the second argument is not logged.
            chain.top->DispatchKeyDown(300, 0, handled);
            break;
        case Input::kLeave:
            chain.top->DispatchMouseLeave();
            break;
        }
        EXPECT_EQ(Take(), c.expected);
    }
}

TEST_F(SurfaceInputWalkTest, EveryMoveOutsideTheRectangleLeavesAgain)
{
    auto surface = Make("s", TRect(0, 0, 100, 100));
    surface->Activate();
    Take();
    bool handled = false;
    // With right and bottom at 100, x = 100 is already outside and (99, 99) is still inside. The
    // two outside moves in a row each log a leave, so the surface does not wait for a new entry
    // before it leaves again.
    for (const TPoint point : {TPoint(50, 50), TPoint(100, 50), TPoint(150, 50), TPoint(99, 99)})
        surface->DispatchMouseMove(point, handled);
    EXPECT_EQ(Take(), (std::vector<std::string>{"s move", "s leave", "s leave", "s move"}))
        << "right and bottom edges lie outside";
}

} // namespace
} // namespace zandor_interactive
