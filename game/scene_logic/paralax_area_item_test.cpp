// The scrolling puzzle's area: which objects it keeps findable as the
// layers carry them across, what it reveals, retires and when it is done.
#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/paralax_area_item.h"
#include "game/scene_logic/scrolling_puzzle_interface.h"
#include "game/scene_logic/sequence_test_support.h"
#include "game/scene_logic/sized_texture_test_support.h"

#include "game/surfaces/image.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::str;

// A findable object of the puzzle.
class PuzzleObject : public LogicalSceneItem
{
public:
    using LogicalSceneItem::LogicalSceneItem;
    bool IsOfKind(int kind) const override { return kind == 1; }
    bool IsCompleted(int) const override { return m_state == kStateFound; }
    void Complete(bool) override {}
    // The state is written straight into m_state, so a reset goes round SetState and tells no
    // parent.
    void ResetToKindState() override { m_state = kStateMisplaced; }
    bool SetState(int state, bool notify) override
    {
        // FinishStateChange runs only after the base class accepted the change. The tests rely on
        // it with notify set: that is how a found or revealed object makes the area check itself
        // without a direct CheckUpdate call.
        if (!LogicalSceneItem::SetState(state, notify))
            return false;
        FinishStateChange(notify);
        return true;
    }
};

// Gives the same answer for whatever surface it is asked about, so a test switches holding on and
// off with one flag.
class HeldPuzzle : public ScrollingPuzzleInterface
{
public:
    bool IsHeld(const std::shared_ptr<BasicSurface>&) const override { return held; }
    bool held = false;
};

class ParalaxAreaTest : public test::SceneLogicTest
{
protected:
    // The interface is set to an object on the test's own stack, so the pointer is dropped here
    // even when an assertion ended the test early.
    void TearDown() override
    {
        SetScrollingPuzzleInterface(nullptr);
        test::SceneLogicTest::TearDown();
    }

    // A 40 x 20 picture of the room centred at (x, 300).
    void Picture(const std::string& name, float x)
    {
        auto* item = new VisualItem(name.c_str());
        Image placed(texture);
        placed.SetPosition(QL50::TVec2(x, 300.0f));
        item->SetImage(new Image(placed));
        Room()->GetItemManager()->AddItem(item);
    }

    // The area with objects at the xs, then clickables; started.
    ParalaxAreaItem& Puzzle(const std::vector<float>& objects, int clickables = 0)
    {
        std::string children;
        for (size_t i = 0; i < objects.size(); ++i) {
            const std::string name = "o" + std::to_string(i);
            Picture(name, objects[i]);
            Load<PuzzleObject>("{item = '" + name + "', states = {{state = 1, sets = {{asset = '" + name +
                               "', screen = 'room'}}}}}")
                .BindSurface("room", true, Room());
            children += "'" + name + "', ";
        }
        for (int i = 0; i < clickables; ++i) {
            const std::string name = "c" + std::to_string(i);
            Picture(name, 100.0f);
            Load<LogicalClickableItem>("{item = '" + name + "', states = {{state = 2000, sets = {{asset = '" +
                                       name + "', screen = 'room'}}}}}")
                .BindSurface("room", true, Room());
            children += "'" + name + "', ";
        }
        auto& area = Load<ParalaxAreaItem>("{item = 'puzzle', paralax = true, items = {" + children +
                                           "}, states = {{state = 3500}}}");
        Subscribe(new ParametricHandler<ParalaxAreaTest, VisualItemSet*>(this, &ParalaxAreaTest::OnShown),
                  area.itemShownEvent);
        Subscribe(new SimpleHandler<ParalaxAreaTest>(this, &ParalaxAreaTest::OnCompleted),
                  area.completedEvent);
        Start();
        return area;
    }

    void OnShown(VisualItemSet* set) { shown.push_back(set != nullptr ? set->GetName().c_str() : "none"); }
    void OnCompleted() { ++completions; }

    // Every state is followed by a space, so expected strings end in one. Each name must exist,
    // because the result of FindItem is used unchecked.
    std::string StatesOf(const std::vector<std::string>& names)
    {
        std::string states;
        for (const std::string& name : names)
            states += std::to_string(block->FindItem(name.c_str())->GetState()) + " ";
        return states;
    }

    std::shared_ptr<QL50::TTexture> texture = std::make_shared<test::SizedTexture>();
    std::vector<std::string> shown;
    int completions = 0;
};

TEST_F(ParalaxAreaTest, TheWindowTakesTheObjectsStrictlyInsideItAndTheEntryBandFeedsIt)
{
    // 4 inside (-10, 768); the bounds and the rest outside.
    ParalaxAreaItem& area = Puzzle({-10, 0, 100, 500, 700, 768, 800, 824, 900, 1000, 1024, 1100});
    area.FillWindow();
    EXPECT_EQ(StatesOf({"o0", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8", "o9", "o10", "o11"}),
              "6 1 1 1 1 6 6 6 6 6 6 6 ");
    EXPECT_EQ(area.GetVisibleCount(), 4u);
    EXPECT_TRUE(shown.empty());

    // Four are visible and the limit is five, so one object is revealed and the call returns true.
    // The candidates at 800 and 824 are passed over for the one at 900. With five visible the next
    // call has nothing to do and returns false.
    EXPECT_TRUE(area.CheckUpdate()) << "one short of five";
    EXPECT_EQ(shown, (std::vector<std::string>{"o8"})) << "824 is not in the entry band, 900 is";
    EXPECT_EQ(block->FindItem("o8")->GetState(), 1u);
    EXPECT_TRUE(Set("o8")->IsEnabled());
    EXPECT_FALSE(area.CheckUpdate()) << "the window is full";
}

TEST_F(ParalaxAreaTest, WhileHeldEveryThirtyFirstTickRevealsAnObject)
{
    HeldPuzzle puzzle;
    SetScrollingPuzzleInterface(&puzzle);
    test::TestSceneWindow window;
    std::vector<std::string> log;
    // The area looks for its puzzle in the scene window, so a surface has to stand in the main
    // slot before holding can matter.
    window.container.AddSurface(
        std::make_shared<test::KindSurface>("scrolling", ContainerSlot::kMain, &log, std::set<int>{19}));
    sequence->SetSceneWindow(&window);
    ParalaxAreaItem& area = Puzzle({100, 900, 950});
    area.FillWindow();
    ASSERT_EQ(StatesOf({"o0", "o1", "o2"}), "1 6 6 ");

    // These 31 ticks also show that unheld time is not saved up: otherwise the first held tick
    // below would already reveal an object.
    for (int tick = 0; tick < 31; ++tick)
        area.Tick();
    EXPECT_EQ(StatesOf({"o0", "o1", "o2"}), "1 6 6 ") << "not held";
    puzzle.held = true;
    for (int tick = 0; tick < 30; ++tick)
        area.Tick();
    EXPECT_EQ(StatesOf({"o0", "o1", "o2"}), "1 6 6 ") << "thirty ticks are not enough";
    area.Tick();
    EXPECT_EQ(StatesOf({"o0", "o1", "o2"}), "1 1 1 ")
        << "the reveal's own change tops the window up through the area's check";
    // The window is local to this test while the sequence belongs to the fixture, so the pointer
    // must not outlive the test body.
    sequence->SetSceneWindow(nullptr);
}

TEST_F(ParalaxAreaTest, TwentyFoundByThePlayerCompleteItOnceAndObjectsRetiredByTheirOwnWrapDoNotCount)
{
    // Object o0 lies beyond the right edge and the other 21 inside the window, which leaves one
    // object more than the 20 finds needed.
    std::vector<float> xs(22, 100.0f);
    xs[0] = 1100.0f;
    ParalaxAreaItem& area = Puzzle(xs);
    area.FillWindow();
    LogicalItem& retired = *block->FindItem("o0");
    // Made findable without notifying, so the area does not check itself before the scrolling
    // calls.
    retired.SetState(1, false);

    area.OnLayerScrolled("");
    EXPECT_EQ(retired.GetState(), 1u) << "an empty layer name changes nothing";
    area.OnLayerScrolled("o1");
    EXPECT_EQ(retired.GetState(), 1u) << "beyond the right edge to come in, while another layer wraps";
    EXPECT_EQ(area.GetScrolledOutCount(), 0u);
    area.OnLayerScrolled("o0");
    EXPECT_EQ(retired.GetState(), 3u) << "its own layer wrapped as it left by the right edge";
    EXPECT_EQ(area.GetScrolledOutCount(), 1u);

    // With o0 retired, 20 objects are now in state 3, yet only 19 were found by the player.
    // Counting the retired one would complete the puzzle here.
    for (int i = 1; i <= 19; ++i)
        block->FindItem(("o" + std::to_string(i)).c_str())->SetState(3, true);
    EXPECT_EQ(completions, 0) << "19 found by the player";
    block->FindItem("o20")->SetState(3, true);
    EXPECT_EQ(completions, 1);
    block->FindItem("o21")->SetState(3, true);
    area.CheckUpdate();
    EXPECT_EQ(completions, 1) << "announced once";

    // The count starts again from zero as well, so it takes another 20 finds to reach the second
    // announcement.
    area.ResetToKindState();
    EXPECT_EQ(StatesOf({"o0", "o1", "o21"}), "1 1 1 ") << "found objects are findable again";
    for (int i = 1; i <= 20; ++i)
        block->FindItem(("o" + std::to_string(i)).c_str())->SetState(3, true);
    EXPECT_EQ(completions, 2) << "a reset arms it again";
}

TEST_F(ParalaxAreaTest, SevenClickablesAreActiveAndTheRestHidden)
{
    ParalaxAreaItem& area = Puzzle({}, 9);
    // Nine clickables against a limit of seven: c0 to c6 stay active, c7 and c8 are hidden, and
    // the two hidden ones are announced through itemShownEvent.
    area.FillWindow();
    EXPECT_EQ(StatesOf({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}),
              "2000 2000 2000 2000 2000 2000 2000 6 6 ");
    EXPECT_FALSE(Set("c0")->IsSelectable());
    EXPECT_EQ(shown, (std::vector<std::string>{"c7", "c8"}));
    EXPECT_TRUE(area.IsOfKind(3500));
    EXPECT_TRUE(area.IsOfKind(3600));
    EXPECT_FALSE(area.IsKnownEmpty());
}

} // namespace
} // namespace zandor_interactive
