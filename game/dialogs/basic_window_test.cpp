// The surface-hosting window: what it builds from its style's surface list,
// what it hands its container, what it answers, and the styles it refuses.
#include "game/dialogs/animated_window.h"
#include "game/dialogs/basic_window.h"
#include "game/dialogs/dialogs_test_support.h"

#include "game/surfaces/basic_surface.h"

#include "game/core/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TWindow;

// ActiveSurface is written as 1.9 so that the tests can see it cut down to container type 1, the
// type of "a".
constexpr const char* kStyle = "{name = 'w', x = 0, y = 0, w = 1024, h = 768, surface_list = {Surfaces = "
                               "{'a', 'b'}, ActiveSurface = 1.9}}";

// Starts on the surface "c" in place of the listed one of its slot.
class FirstSurfaceWindow : public BasicWindow
{
public:
    // "c" has container type 1, the same as the listed "a", so it displaces "a" and leaves "b"
    // alone.
    QL50::str GetFirstSurfaceName() const override { return "c"; }
    bool UsesNormalAppearTransition() const override { return false; }
};

class BasicWindowTest : public test::WindowTest
{
protected:
    void SetUp() override
    {
        test::WindowTest::SetUp();
        // "a" and "c" share container type 1 on purpose: only one of them can fill that slot,
        // which the first-surface test relies on. "b" is alone in type 2.
        Describe({{"a", 1}, {"b", 2}, {"c", 1}});
    }

    // The default argument is evaluated at each call, so every Open without a window of its own
    // gets a new BasicWindow. The modal window pushed first is the parent whose key focus Init
    // takes.
    BasicWindow* Open(const std::string& style = kStyle, BasicWindow* window = new BasicWindow())
    {
        return Make(PushModal("dlg"), window, style);
    }

    static std::string Names(BasicWindow& window)
    {
        std::string names;
        for (const SurfacePair& pair : window.GetSurfaceContainer().GetActiveSurfaces())
            names += (names.empty() ? "" : " ") + std::string(pair.surface->GetName().c_str());
        return names;
    }

    // Whether the log since the last call holds the line.
    bool Saw(const std::string& line)
    {
        // Take empties the log, so lines that do not match are lost too. Two calls in a row cannot
        // check two lines of the same event.
        const std::vector<std::string> taken = Take();
        return std::find(taken.begin(), taken.end(), line) != taken.end();
    }
};

TEST_F(BasicWindowTest, BuildsItsListActivatesTheFirstSlotAndTakesTheKeyFocus)
{
    BasicWindow* window = Open();
    EXPECT_EQ(Names(*window), "a b");
    SurfaceContainer& container = window->GetSurfaceContainer();
    // Both surfaces are built, but only the one the style chose is activated, so the stack holds a
    // single entry.
    ASSERT_EQ(container.GetActivationStack().size(), 1u);
    EXPECT_EQ(container.GetActivationStack().front(), 1) << "ActiveSurface is truncated";
    EXPECT_TRUE(container.GetSurfaceByType(1, false)->IsActive());
    EXPECT_FALSE(container.GetSurfaceByType(2, false)->IsActive());
    EXPECT_EQ(std::string(container.GetWindowName().c_str()), "w");
    EXPECT_EQ(window->GetModalParent()->GetFocusWindow(), window);
    EXPECT_FALSE(IsDeveloperMode());

    EXPECT_STREQ(window->GetClassName(), "BasicWindow");
    EXPECT_TRUE(window->IsKindOf(BasicWindow::GetClassId()));
    EXPECT_TRUE(window->IsKindOf(TWindow::GetClassId()));
    EXPECT_FALSE(window->IsKindOf(AnimatedWindow::GetClassId()));
    // IsClass answers true for the base's id as well, so a true answer does not prove that the
    // window is exactly of the class asked about.
    EXPECT_TRUE(window->IsClass(TWindow::GetClassId()));

    // Drops the lines that building and activating wrote. Saw then drops those of the timer step,
    // so the comparison after Draw sees the drawing alone.
    Take();
    EXPECT_TRUE(window->OnTimer());
    EXPECT_TRUE(Saw("a update"));
    window->Draw();
    // The whole log is compared: "b" is drawn although it is not active, and each surface is
    // clipped to the window's 1024 by 768.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"a draw clip=0,0,1024,768 clock", "b draw clip=0,0,1024,768 clock"}))
        << "in list order";
}

TEST_F(BasicWindowTest, PassesInputToItsContainerAndAnswersForIt)
{
    BasicWindow* window = Open();
    // The container hands out the base type; the cast reaches the test surface's switch for
    // whether it takes a press.
    auto top =
        std::static_pointer_cast<test::TestSurface>(window->GetSurfaceContainer().GetSurfaceByType(1, false));
    const TPoint inside(50, 50);
    EXPECT_FALSE(window->OnMouseDown(inside)) << "no surface took it";
    top->takes = true;
    EXPECT_TRUE(window->OnMouseDown(inside));
    // Switched back so that the table below shows answers that do not depend on a surface taking
    // the event: the mouse events are answered true all the same.
    top->takes = false;
    struct Case
    {
        const char* event;
        bool answer;
        const char* logged; // a line the container's surfaces wrote
    };
    // A null line means that only the answer is checked, as for the key release, which the window
    // answers with false.
    const Case cases[] = {
        {"key down", true, "a key 32"}, {"key up", false, nullptr},       {"mouse up", true, "a up"},
        {"mouse move", true, "a move"}, {"mouse leave", true, "a leave"}, {"extended", true, "a extended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        Take();
        // Held as a string so that the comparisons below go by the text and not by the pointer.
        const std::string event = c.event;
        bool answer = false;
        if (event == "key down")
            answer = window->OnKeyDown(32, 0);
        else if (event == "key up")
            answer = window->OnKeyUp(32);
        else if (event == "mouse up")
            answer = window->OnMouseUp(inside);
        else if (event == "mouse move")
            answer = window->OnMouseMove(inside);
        else if (event == "mouse leave")
            answer = window->OnMouseLeave();
        else
            answer = window->OnExtendedMouseEvent(inside, 1);
        EXPECT_EQ(answer, c.answer);
        if (c.logged != nullptr) {
            EXPECT_TRUE(Saw(c.logged));
        }
    }
}

TEST_F(BasicWindowTest, StylesWithoutAListOrWithoutTheFirstSlotAreFatal)
{
    struct Case
    {
        const char* style;
        const char* fatal;
    };
    // The third style names no ActiveSurface, so type 0 is looked for while "b" is of type 2. The
    // fourth asks for type 3, which neither surface has.
    const Case cases[] = {
        {"{name = 'w'}", "BasicWindow w has no surface_list"},
        {"{name = 'w', surface_list = {ActiveSurface = 1}}", "BasicWindow w has no surface_list"},
        {"{name = 'w', surface_list = {Surfaces = {'b'}}}", "Can not locate surface by type"},
        {"{name = 'w', surface_list = {Surfaces = {'a', 'b'}, ActiveSurface = 3}}",
         "Can not locate surface by type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(test::FatalMessageOf([&] { Open(c.style); }), c.fatal);
    }
}

TEST_F(BasicWindowTest, AFirstSurfaceTakesThePlaceOfTheListedOneOfItsSlot)
{
    CreateSession();
    BasicWindow* window = Open(kStyle, new FirstSurfaceWindow());
    // "c" stands at the place "a" had in the list and is not added at its end, so the drawing
    // order of the slots stays the same.
    EXPECT_EQ(Names(*window), "c b");
    EXPECT_TRUE(window->GetSurfaceContainer().GetSurfaceByType(1, false)->IsActive());
    EXPECT_TRUE(IsDeveloperMode());
}

TEST_F(BasicWindowTest, WithoutAModalWindowAboveItOnlyTheFocusStepIsLeftOut)
{
    // No parent takes this window, so the test deletes it itself at the end.
    auto* window = new BasicWindow();
    EXPECT_TRUE(Lua(std::string("gStyle = ") + kStyle));
    // Leaves the style table on top of the Lua stack, where the wrapper made next finds it.
    lua_getglobal(L(), "gStyle");
    QL50::TLuaObjectWrapper definition(L());
    window->Init(QL50::TWindowStyle(&definition));
    EXPECT_EQ(Names(*window), "a b");
    EXPECT_TRUE(window->GetSurfaceContainer().GetSurfaceByType(1, false)->IsActive());
    delete window;
}

TEST_F(BasicWindowTest, TheWindowsSurfacesGoWithIt)
{
    BasicWindow* window = Open();
    // Weak pointers do not keep the surfaces alive, so they expire only if the window's container
    // held the last references.
    std::weak_ptr<BasicSurface> a = window->GetSurfaceContainer().GetSurfaceByType(1, false);
    std::weak_ptr<BasicSurface> b = window->GetSurfaceContainer().GetSurfaceByType(2, false);
    // Taken out of its parent before the delete, so that the parent does not keep a pointer to a
    // window that is gone.
    window->GetParent()->RemoveChild(window);
    delete window;
    EXPECT_TRUE(a.expired());
    EXPECT_TRUE(b.expired());
}

} // namespace
} // namespace zandor_interactive
