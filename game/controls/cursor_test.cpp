// The game's cursor: what it loads from its table, what it draws where the
// mouse is, how classes, secondaries and class animations change it, and how
// it follows the mouse, the system-pointer choice and its own removal.
#include "game/controls/cursor.h"

#include "game/controls/cursor_test_support.h"

#include "game/animation/keyed_animation.h"
#include "game/core/sequencer.h"
#include "game/core/window_classes.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "core/script/modal_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zandor_interactive {

namespace {

using QL50::TPoint;
using QL50::TVec2;

// Takes presses and mouse moves under the cursor, and counts them.
class ProbeWindow : public QL50::TWindow
{
public:
    // Answering true marks the press as taken. The cursor lies above this window, so a count here
    // shows that the cursor let the event through.
    bool OnMouseDown(const TPoint&) override
    {
        ++presses;
        return true;
    }
    bool OnMouseMove(const TPoint&) override
    {
        ++moves;
        return true;
    }
    int presses = 0;
    int moves = 0;
};

// Stands for the game window, found by its class's creator.
class FakeGameWindow : public QL50::TWindow
{
public:
    // The address of this function doubles as the window's class id, so the function given to
    // RegisterGameWindowClass must be this very one.
    static QL50::TWindow* Create() { return new FakeGameWindow(); }
    // Matches the id made from Create's address, which is how a lookup by registered creator
    // recognises this window. Other ids fall back to TWindow, so it still counts as a plain
    // window.
    bool IsKindOf(QL50::TClassId id) const override
    {
        return id == reinterpret_cast<QL50::TClassId>(&Create) || QL50::TWindow::IsKindOf(id);
    }
    // Counts the leave and answers false, leaving it unclaimed. The test reads the count to see
    // that the cursor passed its own leave on.
    bool OnMouseLeave() override
    {
        ++leaves;
        return false;
    }
    int leaves = 0;
};

// Six upper-case digits with leading zeros, so 0xFF becomes "0000FF" and a failed comparison
// prints a readable colour instead of a decimal number. Even a full 32-bit value needs eight
// digits and the terminator, which fits the buffer.
std::string Hex(uint32_t rgb)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", rgb);
    return text;
}

class CursorBehaviour : public test::CursorTest
{
protected:
    std::string PixelText(int x, int y) { return Hex(Pixel(x, y)); }
};

// Loading.

TEST_F(CursorBehaviour, FamiliesOfOneNameMergeAndLaterClassesAndSecondariesWin)
{
    Cursor& cursor = MakeCursor();
    // The table has three family entries, but "default" comes twice with "other" between them. The
    // second one merges into the first, so two families remain, in the order their names first
    // appeared.
    ASSERT_EQ(cursor.GetFamilies().size(), 2u);
    const CursorFamily& family = *cursor.GetFamilies()[0];
    EXPECT_EQ(family.name, "default");
    EXPECT_EQ(cursor.GetFamilies()[1]->name, "other");
    // The map yields its keys sorted, so the expected list is alphabetical, not in table order.
    // The first entry gives three classes and the later one six; "replaced" is in both, which
    // leaves eight.
    std::vector<std::string> names;
    for (const auto& entry : family.classes)
        names.push_back(entry.first.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"centred", "corner", "default", "loop", "once", "replaced",
                                               "rewind", "shared"}));
    // The first entry gave this class the box; the later entry's square has taken its place.
    EXPECT_EQ(family.FindClass("replaced")->set->GetName(), "cursors_pr_square");
    EXPECT_EQ(family.FindClass("Default"), nullptr) << "class names are exact";
    const CursorClass& arrow = *family.FindClass("default");
    ASSERT_EQ(arrow.secondaries.size(), 2u);
    // "use" is given twice inside one class, first at {24, 24} and then at {40, 0}. The later
    // offset stands, and "pick" beside it keeps its own.
    EXPECT_EQ(arrow.FindSecondary("use")->offset, TVec2(40.0f, 0.0f));
    EXPECT_EQ(arrow.FindSecondary("pick")->offset, TVec2(24.0f, 24.0f));
    EXPECT_EQ(Cursor::GetCursorClassName(), "default");
    // The offset is the hot spot minus half the picture's size: 0 - 32 / 2 = -16 on both axes.
    // Subtracting it from the mouse puts the picture's centre 16 pixels right of and below the
    // mouse, and so its top left corner at the mouse.
    EXPECT_EQ(cursor.GetHotSpotOffset(), TVec2(-16.0f, -16.0f));
    EXPECT_FALSE(cursor.GetItemManager().GetSet("cursors_pr_tooltip", false)->IsEnabled());
    EXPECT_FALSE(cursor.GetItemManager().GetSet("cursors_pr_arrow", false)->IsEnabled())
        << "the cursor draws its pictures itself";
}

// "corner" and "shared" use one set with different hot spots, so the set's own shift must happen
// once while the offset stays with the class. The box's centre starts at (10, 5) and "corner"
// brings it to (0, 0); a second shift by "shared", of (10, 5), would leave it at (10, 5) and
// misplace both classes.
TEST_F(CursorBehaviour, ASharedSetMovesOnceAndEachClassPutsItsOwnHotSpotUnderTheMouse)
{
    Cursor& cursor = MakeCursor();
    // The box's picture starts with its corner at (0, 0); "corner" names it
    // first and moves it by its offset (-10, -5); "shared" moves it no more.
    EXPECT_EQ(cursor.GetItemManager().GetSet("cursors_pr_box", false)->GetCenter(), TVec2(0.0f, 0.0f));
    // One move serves all the cases. A class change alone must be enough to place the new picture,
    // since the cursor remembers the mouse.
    MoveMouse(500, 400);
    struct Case
    {
        const char* className;
        // Hot spot minus half the picture's size; zero for a class that gives no hot spot, which
        // centres its picture on the mouse.
        TVec2 offset;
        // The first and last pixels of the picture, at opposite corners.
        std::vector<TPoint> inside;
        // Pixels one step beyond an edge, so that a picture off by a single pixel fails.
        std::vector<TPoint> outside;
        uint32_t colour;
    };
    // Worked for "shared": the hot spot {20, 10} less half of 20 x 10 gives (10, 5). The centre is
    // then (500 - 10, 400 - 5) = (490, 395), and the box covers 480 to 499 across and 390 to 399
    // down. The mouse is thus just past its lower right corner.
    const std::vector<Case> cases = {
        {"default", {-16.0f, -16.0f}, {{500, 400}, {531, 431}}, {{499, 400}, {500, 399}, {532, 431}}, kArrow},
        {"corner", {-10.0f, -5.0f}, {{500, 400}, {519, 409}}, {{499, 400}, {520, 409}, {519, 410}}, kBox},
        {"shared", {10.0f, 5.0f}, {{480, 390}, {499, 399}}, {{500, 399}, {499, 400}, {479, 390}}, kBox},
        {"centred", {0.0f, 0.0f}, {{494, 394}, {505, 405}}, {{493, 394}, {506, 405}, {505, 406}}, kSquare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        ASSERT_TRUE(Cursor::SetCursorClass(c.className));
        EXPECT_EQ(cursor.GetHotSpotOffset(), c.offset);
        DrawFrame();
        for (const TPoint& p : c.inside)
            EXPECT_EQ(PixelText(p.x, p.y), Hex(c.colour)) << p.x << "," << p.y;
        for (const TPoint& p : c.outside)
            EXPECT_EQ(PixelText(p.x, p.y), Hex(kBackdrop)) << p.x << "," << p.y;
    }
}

// Builds a small cursor script around one arrow picture. The items go behind the arrow in the item
// list, and the cursors become the family entries, so "5" gives cursors = { 5 }. Empty arguments
// leave trailing commas, which Lua accepts. The table has no animations unless the last argument
// brings them, so by default "PrimaryCursorShrink" does not exist.
std::string Table(const std::string& items, const std::string& cursors, const std::string& more = "")
{
    return "return { cursor_items_directory = 'cursor/', cursor_items = { Textures = {"
           " { image = 'arrow.png', width = 32, height = 32 } }, Items = { "
           "{ name = 'cursors_pr_arrow', image = { image = 'arrow.png' } }, " +
           items +
           " } }, cursor_items_texts = { Items = { { name = 'cursors_pr_tooltip', text = { text = '', "
           "width = 200, height = 24 } } } }, cursors = { " +
           cursors + " }, " + more + " }";
}

// Each case breaks one level of the table, from the script's return value down through family,
// class and secondary to the sets they name. The message must match exactly, because it is what
// tells a content author which level is at fault.
TEST_F(CursorBehaviour, BadTablesEndTheGameWithTheirMessages)
{
    const std::string arrow = "{ class_name = 'default', set_name = 'cursors_pr_arrow' }";
    struct Case
    {
        const char* name;
        std::string script;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no table returned", "ConfigurationCursorTable = {}",
         "Can not load cursor configuration from scripts/cursor.lua"},
        {"a number returned", "return 5", "Can not load cursor configuration from scripts/cursor.lua"},
        {"a script error", "error('broken cursor')",
         "Can not load cursor configuration from scripts/cursor.lua"},
        {"a family that is no table", Table("", "5"), "Malformed entry within cursor families table"},
        {"a class that is no table", Table("", "{ family_name = 'default', 'arrow' }"),
         "Malformed entry within cursor class table."},
        {"a class without a set", Table("", "{ { class_name = 'default' } }"),
         "Malformed entry within class table, 'class_name' or 'set_name' missing."},
        {"a class without a name", Table("", "{ { set_name = 'cursors_pr_arrow' } }"),
         "Malformed entry within class table, 'class_name' or 'set_name' missing."},
        {"a class naming a missing set", Table("", "{ { class_name = 'default', set_name = 'nothing' } }"),
         "Set with name 'nothing' not found"},
        {"a secondary that is no table",
         Table("", "{ { class_name = 'default', set_name = 'cursors_pr_arrow', 'pick' } }"),
         "Malformed entry within cursor secondary table."},
        {"a secondary naming a missing set",
         Table("", "{ { class_name = 'default', set_name = 'cursors_pr_arrow', { secondary_name = 'pick', "
                   "set_name = 'nothing' } } }"),
         "Set with name 'nothing' not found"},
        {"a class set without a picture",
         Table("{ name = 'cursors_pr_words', text = { text = 'x', width = 20, height = 20 } }",
               "{ { class_name = 'words', set_name = 'cursors_pr_words' } }"),
         "Cursor class 'words' uses the set 'cursors_pr_words', whose first item has no image"},
        {"no tooltip",
         "return { cursor_items_directory = 'cursor/', cursor_items = { Textures = {"
         " { image = 'arrow.png', width = 32, height = 32 } }, Items = { "
         "{ name = 'cursors_pr_arrow', image = { image = 'arrow.png' } } } } }",
         "Set with name 'cursors_pr_tooltip' not found"},
    };
    FixtureContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorScript(c.script);
        EXPECT_EQ(LoadFatal(), c.message) << ReadLog();
        // The next case must start without an instance, whatever the failed load left behind.
        // Destroy may be called even when there is none.
        Cursor::Destroy();
    }
    EXPECT_EQ(LogLinesWith("broken cursor"), 1) << "the failing script's own line comes first";
}

// A missing default is not fatal: the load succeeds and the cursor stays blank. What differs is
// what can be set afterwards. Without the family no class can be found, while a family that merely
// lacks the class "default" still offers its others.
TEST_F(CursorBehaviour, WithoutADefaultClassOneWarningAndNothingIsDrawn)
{
    const std::string arrow = "{ class_name = 'other', set_name = 'cursors_pr_arrow' }";
    struct Case
    {
        const char* name;
        std::string cursors;
        const char* warning;
        // Whether SetCursorClass("other") succeeds: true only where the family "default" exists,
        // since names are looked up in the current family.
        bool otherApplies;
    };
    const std::vector<Case> cases = {
        {"no family", "{ family_name = 'mine', " + arrow + " }", "There is no cursor family 'default'",
         false},
        {"no class", "{ family_name = 'default', " + arrow + " }", "has no class 'default'", true},
    };
    FixtureContent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorScript(Table("", c.cursors));
        // The log keeps the lines of the earlier case, so the new warning is counted against this
        // figure and not against zero.
        const int before = LogLinesWith("WARNING (#CURSOR)");
        ASSERT_EQ(LoadFatal(), "");
        // LoadFatal alone does not put the cursor on the overlays. Without this call the backdrop
        // check below would pass even if a picture were wrongly set.
        Cursor::AttachToWindowManager();
        EXPECT_EQ(LogLinesWith("WARNING (#CURSOR)"), before + 1);
        EXPECT_EQ(LogLinesWith(c.warning), 1);
        MoveMouse(500, 400);
        DrawFrame();
        EXPECT_EQ(PixelText(500, 400), Hex(kBackdrop));
        EXPECT_EQ(std::string(Cursor::GetCursorClassName().c_str()), "");
        EXPECT_FALSE(Cursor::SetCursorClass("default"));
        EXPECT_FALSE(Cursor::SetSecondaryCursor("pick", false));
        EXPECT_EQ(Cursor::SetCursorClass("other"), c.otherApplies);
        Cursor::Destroy();
    }
}

// Each component is read by itself, and a string, a table or a boolean counts as 0. The hot spot
// thus becomes {0, 0} and the offset 0 - 16 = -16. That is not the same as leaving the hot spot
// out, which centres the picture.
TEST_F(CursorBehaviour, HotSpotsAndOffsetsThatAreNoNumbersReadZero)
{
    FixtureContent();
    CursorScript(Table("{ name = 'cursors_pr_pick', image = { image = 'arrow.png' } }",
                       "{ family_name = 'default', { class_name = 'default', set_name = 'cursors_pr_arrow', "
                       "hotspot = { 'left', {} }, { secondary_name = 'pick', set_name = 'cursors_pr_pick', "
                       "offset = { true, 'down' } } } }"));
    ASSERT_EQ(LoadFatal(), "");
    Cursor& cursor = *Cursor::GetInstance();
    EXPECT_EQ(cursor.GetHotSpotOffset(), TVec2(-16.0f, -16.0f));
    EXPECT_EQ(cursor.GetFamilies()[0]->FindClass("default")->FindSecondary("pick")->offset,
              TVec2(0.0f, 0.0f));
}

// Table() defines no animations here, so the shrink that "pick" asks for cannot be found. The
// secondary is still set and the call still answers true; the single log line is the only trace.
TEST_F(CursorBehaviour, WithoutTheShrinkAnimationTheManagerWarnsAndTheCursorGoesOn)
{
    FixtureContent();
    CursorScript(Table("{ name = 'cursors_pr_pick', image = { image = 'arrow.png' } }",
                       "{ family_name = 'default', { class_name = 'default', set_name = 'cursors_pr_arrow', "
                       "{ secondary_name = 'pick', set_name = 'cursors_pr_pick' } } }"));
    ASSERT_EQ(LoadFatal(), "");
    EXPECT_TRUE(Cursor::SetSecondaryCursor("pick", false));
    EXPECT_EQ(
        LogLinesWith("Can not perform PatternHalfAnimShow because animation 'PrimaryCursorShrink' does not "
                     "exists"),
        1);
}

// Calls.

TEST_F(CursorBehaviour, AnUnknownClassShowsNothingUntilAKnownOneIsSet)
{
    Cursor& cursor = MakeCursor();
    Cursor::SetTooltipText("tip");
    Cursor::SetTooltipVisible(true);
    ASSERT_TRUE(Cursor::SetSecondaryCursor("pick", true));
    MoveMouse(500, 400);
    // Fifteen frames of 16 ms are 240 ms, past the 190 ms in which a secondary grows, so the pick
    // has its full size before the class is taken away.
    DrawFrame(15);
    EXPECT_EQ(PixelText(540, 440), Hex(kPick));
    EXPECT_FALSE(Cursor::SetCursorClass("tweezer"));
    EXPECT_EQ(Cursor::GetCursorClassName(), "");
    EXPECT_EQ(Cursor::GetSecondaryName(), "");
    EXPECT_EQ(cursor.GetPrimarySet(), nullptr);
    DrawFrame(15);
    // These are the arrow's corner, the pick's centre and the arrow's centre, where the tooltip is
    // placed as well. With no class, all three must be blank.
    for (const TPoint p : {TPoint(500, 400), TPoint(540, 440), TPoint(516, 416)})
        EXPECT_EQ(PixelText(p.x, p.y), Hex(kBackdrop)) << p.x << "," << p.y;
    EXPECT_FALSE(Cursor::SetSecondaryCursor("pick", false)) << "a class without it has no secondary";
    EXPECT_TRUE(Cursor::SetCursorClass("default"));
    DrawFrame();
    EXPECT_EQ(PixelText(516, 416), Hex(kArrow)) << "its centre: the arrow shrinks while there is a pick";
}

// Setting the class that is already current is not a no-op: callers may rely on it to drop the
// secondary. The 15 frames outlast the shrinking, so nothing of the old picture may remain.
TEST_F(CursorBehaviour, TheCurrentClassAgainClearsTheSecondary)
{
    MakeCursor();
    ASSERT_TRUE(Cursor::SetSecondaryCursor("pick", false));
    EXPECT_EQ(Cursor::GetSecondaryName(), "pick");
    EXPECT_TRUE(Cursor::SetCursorClass("default"));
    EXPECT_EQ(Cursor::GetSecondaryName(), "");
    MoveMouse(500, 400);
    DrawFrame(15);
    EXPECT_EQ(PixelText(540, 440), Hex(kBackdrop));
}

// The arrow's shrink depends on the requested name alone, compared without case, while the
// secondary itself needs an exact name. "PiCk" therefore finds no secondary but still shrinks the
// arrow, and so does "PICK" on "once", a class that has no secondaries and is frozen at that
// moment.
TEST_F(CursorBehaviour, PickInAnyCaseShowsTheShrinkAndEveryOtherNameHidesItEvenWhenRefused)
{
    MakeCursor();
    struct Case
    {
        const char* className;
        const char* name;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"default", "PiCk", true}, {"default", "", false}, {"default", "pick", true},
        {"default", "use", false}, {"once", "PICK", true}, {"once", "nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.name);
        // The results of both calls are ignored on purpose, as some of these requests are refused.
        // The 25 frames drawn below last 400 ms, longer than the 96 ms of "once", so the freeze is
        // over before the next case sets a class.
        Cursor::SetCursorClass(c.className);
        Cursor::SetSecondaryCursor(c.name, false);
        // The half-pattern animation runs to its middle (shown) or its end.
        DrawFrame(25);
        EXPECT_EQ(GetAnimationManager()->PatternHalfAnimVisible("PrimaryCursorShrink"), c.shown);
    }
}

TEST_F(CursorBehaviour, ClearingShrinksTheOldPictureOutWithinAThirdOfTheTransitionOrAtOnce)
{
    struct Case
    {
        bool immediate;
        // The number of the first frame without the picture. At 16 ms a frame, a third of 190 ms
        // is about 63 ms: the third frame, at 48 ms, still shows it and the fourth, at 64 ms, does
        // not.
        int framesUntilGone;
    };
    // The yellow picture's centre at (540, 440); after 48 ms it is still a
    // quarter of its size, after 64 ms nothing.
    for (const Case c : {Case{false, 4}, Case{true, 1}}) {
        SCOPED_TRACE(c.immediate ? "immediate" : "shrinking");
        MakeCursor();
        MoveMouse(500, 400);
        ASSERT_TRUE(Cursor::SetSecondaryCursor("pick", false));
        DrawFrame(13);
        // Seven pixels from the centre on both axes, near the corner of the 16 x 16 picture, so
        // this passes only once the picture is fully grown. Thirteen frames make 208 ms, more than
        // the 190 ms needed.
        EXPECT_EQ(PixelText(533, 433), Hex(kPick));
        // Clearing answers false, because no secondary was found under the empty name; false does
        // not mean that nothing changed.
        EXPECT_FALSE(Cursor::SetSecondaryCursor("", c.immediate));
        EXPECT_EQ(Cursor::GetSecondaryName(), "");
        for (int frame = 1; frame < c.framesUntilGone; ++frame) {
            DrawFrame();
            EXPECT_EQ(PixelText(540, 440), Hex(kPick)) << frame;
        }
        DrawFrame();
        EXPECT_EQ(PixelText(540, 440), Hex(kBackdrop));
        // Twelve further frames are 192 ms, enough for the whole transition to run out, and the
        // old picture must not come back at its end.
        DrawFrame(12);
        EXPECT_EQ(PixelText(540, 440), Hex(kBackdrop));
        Cursor::Destroy();
    }
}

TEST_F(CursorBehaviour, ASwitchGrowsTheNewPictureIn190MsWhileTheOldShrinksAtTheNewOffset)
{
    MakeCursor();
    MoveMouse(500, 400);
    ASSERT_TRUE(Cursor::SetSecondaryCursor("pick", false));
    DrawFrame(13);
    // From here both pictures stand at the new offset: (516, 416) + (40, 0) = (556, 416). After
    // one frame the old one is about 12 pixels wide and reaches x = 559, while the new one is
    // little more than a pixel wide and cannot cover it.
    ASSERT_TRUE(Cursor::SetSecondaryCursor("use", false));
    // "use" centres at (556, 416); its edge pixel 7 px off the centre.
    DrawFrame();
    EXPECT_EQ(PixelText(559, 416), Hex(kPick)) << "the old picture, at three quarters";
    EXPECT_EQ(PixelText(540, 440), Hex(kBackdrop)) << "not at its own offset";
    // Six frames since the switch are 96 ms, about half of 190 ms. The new picture is some 8
    // pixels wide, so it covers its centre but not the pixel 7 to the right. The old one was gone
    // after four frames.
    DrawFrame(5);
    EXPECT_EQ(PixelText(556, 416), Hex(kUse));
    EXPECT_EQ(PixelText(563, 416), Hex(kBackdrop)) << "half grown";
    DrawFrame(7);
    EXPECT_EQ(PixelText(563, 416), Hex(kUse)) << "grown after 190 ms";
    EXPECT_EQ(PixelText(564, 416), Hex(kBackdrop));
}

// The freeze of class animations.

TEST_F(CursorBehaviour, AOneShotClassAnimationRefusesChangesAndEndsKeepingItsClass)
{
    for (const char* name : {"once", "rewind"}) {
        SCOPED_TRACE(name);
        Cursor& cursor = MakeCursor();
        MoveMouse(500, 400);
        ASSERT_TRUE(Cursor::SetCursorClass(name));
        EXPECT_TRUE(cursor.IsFrozen());
        // Four frames are 64 ms of the 96 ms animation, so it is still running and the calls below
        // meet a frozen cursor.
        DrawFrame(4);
        EXPECT_EQ(PixelText(500, 400), Hex(kSecond)) << "the second frame shows late in the animation";
        EXPECT_FALSE(Cursor::SetCursorClass("default"));
        EXPECT_FALSE(Cursor::SetSecondaryCursor("pick", false));
        EXPECT_EQ(Cursor::GetCursorClassName(), name);
        // Seven frames in all make 112 ms, past the end at 96 ms. The freeze ends without any
        // call, and the set returns to its first picture whether or not the animation rewinds.
        DrawFrame(3);
        EXPECT_FALSE(cursor.IsFrozen());
        EXPECT_EQ(Cursor::GetCursorClassName(), name) << "the class stays";
        EXPECT_EQ(cursor.GetPrimarySet()->GetCurrentIndex(), 0u);
        DrawFrame();
        EXPECT_EQ(PixelText(500, 400), Hex(kFirst));
        EXPECT_TRUE(Cursor::SetCursorClass("default"));
        Cursor::Destroy();
    }
}

TEST_F(CursorBehaviour, ALoopingClassAnimationEndsAtTheNextCall)
{
    Cursor& cursor = MakeCursor();
    MoveMouse(500, 400);
    ASSERT_TRUE(Cursor::SetCursorClass("loop"));
    // 20 frames are 320 ms, more than three rounds of 96 ms, and the freeze still holds.
    DrawFrame(20);
    EXPECT_TRUE(cursor.IsFrozen()) << "a looping animation never ends by itself";
    // The call on the left runs before IsFrozen is read. Even a name that is refused releases the
    // looping freeze, unlike a one-shot animation, which holds until its end.
    EXPECT_TRUE(Cursor::SetSecondaryCursor("nothing", false) == false && !cursor.IsFrozen());
    EXPECT_EQ(cursor.GetPrimarySet()->GetCurrentIndex(), 0u);
    EXPECT_TRUE(cursor.GetPrimarySet()->GetAnimationSequencer(kAnimationFramesExtended)->IsStopped());
    EXPECT_TRUE(Cursor::SetCursorClass("default"));
}

// The mouse.

TEST_F(CursorBehaviour, NothingIsDrawnBeforeAMoveOrAfterALeaveAndTheGameWindowHearsTheLeave)
{
    // The cursor finds the game window through this registration, so the creator must be known
    // before the leave is sent.
    RegisterGameWindowClass("GameWindow", &FakeGameWindow::Create);
    auto* game = static_cast<FakeGameWindow*>(FakeGameWindow::Create());
    game->SetSize(10, 10);
    m_windows->GetRoot()->AddChild(game, true);
    Cursor& cursor = MakeCursor();
    // The mouse counts as outside until the first move arrives, so a cursor that has just been
    // made draws nothing.
    DrawFrame();
    EXPECT_EQ(PixelText(500, 400), Hex(kBackdrop));
    EXPECT_FALSE(cursor.IsMouseInside());
    MoveMouse(500, 400);
    EXPECT_EQ(cursor.GetPoint(), TPoint(500, 400));
    DrawFrame();
    EXPECT_EQ(PixelText(500, 400), Hex(kArrow));
    Send(QL50::kEventMouseLeave, 0, 0);
    EXPECT_EQ(game->leaves, 1);
    EXPECT_FALSE(QL50::AsModalWindow(m_windows->GetTopModal())->IsHovered(&cursor));
    DrawFrame();
    EXPECT_EQ(PixelText(500, 400), Hex(kBackdrop));
    // A move is all it takes to bring the cursor back after a leave; no class has to be set again.
    MoveMouse(300, 200);
    DrawFrame();
    EXPECT_EQ(PixelText(300, 200), Hex(kArrow));
    // Undoes the registration made at the top, so that later tests do not find the fake's creator.
    ClearGameWindowClasses();
}

TEST_F(CursorBehaviour, PressesAndMovesReachTheWindowsBelow)
{
    auto* probe = new ProbeWindow();
    // Large enough to lie under the mouse position used below.
    probe->SetSize(1024, 768);
    m_windows->GetRoot()->AddChild(probe, true);
    Cursor& cursor = MakeCursor();
    MoveMouse(500, 400);
    Send(QL50::kEventLeftDown, 500, 400);
    Send(QL50::kEventLeftUp, 500, 400);
    EXPECT_EQ(probe->presses, 1);
    // One move was sent, and the presses add none. The cursor must see that move as well as let it
    // pass, which the next check confirms.
    EXPECT_EQ(probe->moves, 1);
    EXPECT_TRUE(cursor.IsMouseInside());
    EXPECT_NE(m_windows->GetFocus(), &cursor) << "the cursor takes no focus";
}

// The system pointer, the tooltip and the cursor's end.

TEST_F(CursorBehaviour, WithTheSystemPointerTheArrowGoesAndSecondaryAndTooltipStay)
{
    Cursor& cursor = MakeCursor();
    EXPECT_FALSE(m_platform->GetData()->cursorVisible) << "hidden by the load";
    MoveMouse(500, 400);
    ASSERT_TRUE(Cursor::SetSecondaryCursor("pick", false));
    Cursor::SetTooltipText("Tooltip text");
    Cursor::SetTooltipVisible(true);
    VisualItemSet* tooltip = cursor.GetItemManager().GetSet("cursors_pr_tooltip", false);
    EXPECT_EQ(std::string(tooltip->GetCurrentItem()->GetText().c_str()), "Tooltip text");
    int tooltipDraws = 0;
    // Counts how often the tooltip's item is rendered, since its text has no fixed pixel that
    // could be checked.
    struct Counter
    {
        int* draws;
        void OnDraw() { ++*draws; }
    } counter{&tooltipDraws};
    Subscribe(new SimpleHandler<Counter>(&counter, &Counter::OnDraw), tooltip->GetCurrentItem()->RenderEvent);
    // The choice is picked up while drawing, not at this call, so a frame has to be drawn before
    // the system's arrow or the picture changes.
    SetUsesSystemCursor(true);
    DrawFrame(13);
    EXPECT_TRUE(m_platform->GetData()->cursorVisible);
    EXPECT_EQ(PixelText(516, 416), Hex(kBackdrop)) << "no arrow";
    EXPECT_EQ(PixelText(540, 440), Hex(kPick)) << "placed by the class's hot spot";
    EXPECT_EQ(tooltipDraws, 13);
    // Placed at the arrow's centre, as far as the hot spot puts it: a text
    // item stands there with its box's corner.
    EXPECT_EQ(tooltip->GetCurrentItem()->GetTextRect().left, 516);
    EXPECT_EQ(tooltip->GetCurrentItem()->GetTextRect().top, 416);

    SetUsesSystemCursor(false);
    DrawFrame();
    EXPECT_FALSE(m_platform->GetData()->cursorVisible);
    EXPECT_EQ(PixelText(516, 416), Hex(kArrow));
    Cursor::SetTooltipVisible(false);
    DrawFrame();
    // 13 frames with the system pointer and one without it make 14; the frame drawn after hiding
    // the tooltip adds none.
    EXPECT_EQ(tooltipDraws, 14);
}

TEST_F(CursorBehaviour, OffTheOverlaysNothingDrawsAndTheTearDownDeletesItOnce)
{
    Cursor& cursor = MakeCursor();
    MoveMouse(500, 400);
    DrawFrame();
    ASSERT_EQ(PixelText(500, 400), Hex(kArrow));
    Cursor::RemoveFromOverlays();
    EXPECT_FALSE(QL50::AsModalWindow(m_windows->GetTopModal())->IsHovered(&cursor));
    // Off the overlays the cursor no longer hears this move, so neither the old position nor the
    // new one may show a picture.
    MoveMouse(300, 200);
    DrawFrame();
    EXPECT_EQ(PixelText(500, 400), Hex(kBackdrop));
    EXPECT_EQ(PixelText(300, 200), Hex(kBackdrop));
    EXPECT_FALSE(cursor.IsMouseInside());
    // Still there for the game's calls until the tear-down.
    EXPECT_TRUE(Cursor::SetCursorClass("centred"));

    Cursor::Destroy();
    EXPECT_EQ(Cursor::GetInstance(), nullptr);
    // With no instance the statics must still be callable: the queries answer false or "", and the
    // others, a second Destroy among them, do nothing.
    EXPECT_FALSE(Cursor::SetCursorClass("default"));
    EXPECT_FALSE(Cursor::SetSecondaryCursor("pick", true));
    EXPECT_EQ(Cursor::GetCursorClassName(), "");
    EXPECT_EQ(Cursor::GetSecondaryName(), "");
    Cursor::SetTooltipText("nobody");
    Cursor::RestoreSystemArrow();
    Cursor::RemoveFromOverlays();
    Cursor::Destroy();
    // A frame after the deletion shows that the window manager no longer holds on to the cursor.
    DrawFrame();
}

TEST_F(CursorBehaviour, TheSampleContentsCursorLoadsWithoutAWarning)
{
    for (const char* file : {"scripts/kit.lua", "scripts/cursor.lua", "gui/cursor/images/arrow.png",
                             "gui/cursor/images/pointer_marks.png", "gui/cursor/images/palette.png"}) {
        const std::filesystem::path target = Game(std::string("assets/") + file);
        std::filesystem::create_directories(target.parent_path());
        // Overwriting is needed because copy_file otherwise fails when the target already exists.
        std::filesystem::copy_file(std::string(VMR4_CONTENT_DIR) + "/" + file, target,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The index is rebuilt once the files are in place, so that the load can find them.
    QL50::BuildFileIndex();
    ASSERT_EQ(LoadFatal(), "");
    Cursor::AttachToWindowManager();
    EXPECT_EQ(Cursor::GetCursorClassName(), "default");
    MoveMouse(600, 400);
    DrawFrame();
    // The drawn arrow (tools/sample_art/cursor.svg): cream in umber.
    EXPECT_EQ(PixelText(600, 405), "2B1A10") << "the arrow's outline";
    EXPECT_EQ(PixelText(603, 412), "FBF3DC") << "its cream inside";
    ASSERT_TRUE(Cursor::SetSecondaryCursor("pick", false));
    DrawFrame(13);
    // The pick's mark (tools/sample_art/cursor_marks.svg): an open hand on
    // the arrow's lower right corner, nothing a pointer's length away.
    EXPECT_EQ(PixelText(618, 428), "FBF3DC") << "the hand's cream palm";
    EXPECT_EQ(PixelText(628, 428), "2B1A10") << "its umber outline";
    EXPECT_EQ(PixelText(631, 433), Hex(kBackdrop)) << "within 34 pixels";
    EXPECT_EQ(PixelText(640, 440), Hex(kBackdrop)) << "no second pointer beside the arrow";
    EXPECT_EQ(LogLinesWith("WARNING"), 0) << ReadLog();
}

} // namespace
} // namespace zandor_interactive
