// The inventory bar over the characters' containers: slots and scrolling,
// arrows, hit boxes, the character changes; and its entry drawers: counter,
// tooltip timing and where an item is.
#include "game/hud/hud_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zandor_interactive {
namespace {

using QL50::TPoint;
using QL50::TVec2;
using test::EntryPtr;
using test::HudRecorder;

// Holds the bar and its two arrows for the tests; the shift animation and the containers come from
// the base fixture. The entry drawer tests below use the same fixture but build their drawers
// without a bar.
class InventoryBarTest : public test::HudTest
{
protected:
    // The bar is released before the base fixture is torn down, since its destructor still looks
    // for the session, the container and the shift animation.
    void TearDown() override
    {
        bar.reset();
        left.reset();
        right.reset();
        HudTest::TearDown();
    }

    // A bar over the slots with both arrows, showing the character.
    void MakeBar(int slots, Character::Type character = Character::Type(0))
    {
        bar = std::make_shared<InventoryContainerHudDrawer>(Slots(slots));
        left = Arrow("inventoryarrowleft");
        right = Arrow("inventoryarrowright");
        bar->SetLeftArrow(left);
        bar->SetRightArrow(right);
        // Entering comes last: the bar has subscribed to the session by then, so it attaches to
        // the character and makes drawers for the entries added before.
        Enter(character);
    }

    // Per drawer, the slot it shows in ("-" for none).
    std::string Layout() const
    {
        // The slot items' names start with a prefix as long as "hud_rg_caseslot", 15 characters,
        // so cutting it leaves the slot's number. An entry "a" in the first slot gives "a@1 ", one
        // without a slot "a@- ".
        std::string text;
        for (const auto& drawer : bar->GetDrawers()) {
            VisualItem* item = drawer->GetSlotItem();
            text += std::string(drawer->GetEntry()->GetName().c_str()) + "@" +
                    (item != nullptr ? std::string(item->GetName().c_str()).substr(15) : "-") + " ";
        }
        return text;
    }

    std::shared_ptr<InventoryContainerHudDrawer> bar;
    std::shared_ptr<ItemButton> left;
    std::shared_ptr<ItemButton> right;
    HudRecorder recorder;
};

TEST_F(InventoryBarTest, FiveEntriesInThreeSlotsScrollWhenTheShiftFadesTheSlotsOut)
{
    for (const char* name : {"a", "b", "c", "d", "e"})
        Add(0, name);
    MakeBar(3);
    EXPECT_EQ(Layout(), "a@1 b@2 c@3 d@- e@- ");
    EXPECT_TRUE(right->IsEnabled());
    EXPECT_FALSE(left->IsEnabled());
    EXPECT_EQ(left->GetState(), ItemButton::kNormal);

    bar->ScrollRight();
    // The index moves with the click while the items stay, so index and layout disagree until the
    // shift enters its key.
    EXPECT_EQ(bar->GetFirstVisibleIndex(), 1);
    EXPECT_TRUE(left->IsEnabled());
    EXPECT_FALSE(shift->GetSequencer()->IsStopped()) << "the shift runs from its start";
    EXPECT_EQ(Layout(), "a@1 b@2 c@3 d@- e@- ") << "items wait for the slots to fade out";
    EnterKey(*shift, "Visible");
    EXPECT_EQ(Layout(), "a@1 b@2 c@3 d@- e@- ");
    // The lower-case name counts too, as the bar ignores case. With the index at 1, "a" is passed
    // over and "b", "c" and "d" take the three slots.
    EnterKey(*shift, "invisible");
    EXPECT_EQ(Layout(), "a@- b@1 c@2 d@3 e@- ");

    bar->ScrollRight();
    EnterKey(*shift, "Invisible");
    EXPECT_EQ(Layout(), "a@- b@- c@1 d@2 e@3 ");
    // The index is 2 now and 2 + 3 < 5 no longer holds, so there is nothing further to the right.
    EXPECT_FALSE(right->IsEnabled());
    EXPECT_TRUE(left->IsEnabled());
}

TEST_F(InventoryBarTest, ScrollingLeftAtTheStartStaysThereButRestartsTheShift)
{
    Add(0, "a");
    MakeBar(3);
    // Paused beforehand, so that a running shift after the click must come from the restart in
    // ScrollLeft, which happens even when the index stays at 0.
    shift->GetSequencer()->Pause();
    bar->ScrollLeft();
    EXPECT_EQ(bar->GetFirstVisibleIndex(), 0);
    EXPECT_FALSE(shift->GetSequencer()->IsStopped());
    EXPECT_FALSE(left->IsEnabled());
}

TEST_F(InventoryBarTest, RemovingTheLastVisibleEntryLeavesAnEmptySlotAndTheIndex)
{
    for (const char* name : {"a", "b", "c", "d"})
        Add(0, name);
    MakeBar(3);
    bar->ScrollRight();
    EnterKey(*shift, "Invisible");
    Container(0).RemoveEntry(Container(0).FindEntry("d"));
    // The index stays at 1 after the removal. Of the three entries left, "a" is passed over, "b"
    // and "c" fill two slots and the third is empty; the left arrow remains the way back to "a".
    EXPECT_EQ(Layout(), "a@- b@1 c@2 ");
    EXPECT_EQ(bar->GetFirstVisibleIndex(), 1);
    EXPECT_TRUE(left->IsEnabled());
    EXPECT_FALSE(right->IsEnabled());

    // A removal the bar has no drawer for still refreshes arrows and slots.
    bar->ScrollLeft();
    FireParametric<EntryPtr>(Container(0).EntryRemoved, std::make_shared<InventoryEntry>("stranger"));
    // ScrollLeft put the index back to 0, yet no key was entered. The new layout comes from the
    // removal event, which lays the items out at once.
    EXPECT_EQ(Layout(), "a@1 b@2 c@3 ");
    EXPECT_FALSE(left->IsEnabled());
}

TEST_F(InventoryBarTest, ANewEntryTakesTheFirstFreeSlotOrEnablesTheRightArrow)
{
    MakeBar(2);
    Add(0, "a");
    Add(0, "b");
    EXPECT_FALSE(right->IsEnabled());
    Add(0, "c");
    // "c" finds both slots taken and gets none; 0 + 2 < 3 turns the right arrow on.
    EXPECT_EQ(Layout(), "a@1 b@2 c@- ");
    EXPECT_TRUE(right->IsEnabled());
}

TEST_F(InventoryBarTest, HitBoxesAreEightyPixelsSquareAroundTheTruncatedPivot)
{
    const EntryPtr key = Add(0, "inv_key");
    MakeBar(1);
    recorder.ListenToClicks(*bar);
    // The cases below rest on this pivot, 100 across and 700 down.
    ASSERT_EQ(bar->GetEntryPivot(key).x, 100.0f);
    struct Case
    {
        TPoint point;
        bool hit;
    };
    // The box reaches from 60 to 139 across and from 660 to 739 down. The lower edges belong to
    // it, while 140 and 740 are the first pixels outside.
    const Case cases[] = {{{140, 700}, false}, {{60, 700}, true}, {{139, 739}, true}, {{100, 740}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        EXPECT_EQ(bar->OnMouseDown(c.point), c.hit);
        EXPECT_EQ(recorder.Take().size(), c.hit ? 1u : 0u);
        EXPECT_EQ(bar->OnMouseMove(c.point), c.hit);
    }
}

TEST_F(InventoryBarTest, OverlappingBoxesGiveThePressToTheEarlierEntryAndHoverBoth)
{
    Add(0, "first");
    Add(0, "second");
    // Pivots 50 pixels apart make the boxes overlap: 60 to 139 and 110 to 189 across. The point at
    // 130 lies in both, the one at 180 in the second alone.
    bar = std::make_shared<InventoryContainerHudDrawer>(std::vector<VisualItemSet*>{
        AddSlot("hud_rg_caseslot1", 100, 700), AddSlot("hud_rg_caseslot2", 150, 700)});
    Enter(Character::Type(0));
    recorder.ListenToClicks(*bar);
    EXPECT_TRUE(bar->OnMouseDown(TPoint(130, 700)));
    // The press stops at the first drawer hit, in the container's order, so "second" hears nothing
    // of it.
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"clicked first"}));
    EXPECT_TRUE(bar->OnMouseMove(TPoint(130, 700)));
    for (const auto& drawer : bar->GetDrawers())
        EXPECT_NE(drawer->GetHoverDelay(), nullptr) << drawer->GetEntry()->GetName().c_str();
    EXPECT_TRUE(bar->OnMouseMove(TPoint(180, 700)));
    // Moving the mouse visits the drawers without stopping at a hit, so the one just left is told
    // and drops its hover delay.
    EXPECT_EQ(bar->GetDrawers().front()->GetHoverDelay(), nullptr);
}

TEST_F(InventoryBarTest, AnotherCharactersEpisodeShowsThatCharactersContainerFromItsStart)
{
    for (const char* name : {"a", "b", "c"})
        Add(0, name);
    Add(1, "lamp");
    MakeBar(2);
    bar->ScrollRight();
    Leave(Character::Type(0));
    EXPECT_TRUE(bar->GetDrawers().empty());
    Enter(Character::Type(1));
    // The scroll left the index at 1; attaching to a container sets it back to 0.
    EXPECT_EQ(bar->GetFirstVisibleIndex(), 0);
    EXPECT_EQ(Layout(), "lamp@1 ");
    Add(0, "d");
    EXPECT_EQ(Layout(), "lamp@1 ") << "the other container is not followed";
    Add(1, "gem");
    EXPECT_EQ(Layout(), "lamp@1 gem@2 ");
}

TEST_F(InventoryBarTest, ABarDestroyedLeavesTheContainerItShowsAndTheShiftAnimation)
{
    Add(0, "a");
    MakeBar(3);
    ASSERT_FALSE(Container(0).EntryAdded.empty());
    // The episode's character changes without the events reaching the bar,
    // as when the HUD is rebuilt in between.
    bar.reset();
    // The handlers hold the bar's bare address. One left in any of these lists would call into the
    // destroyed bar when the events below are fired.
    EXPECT_TRUE(Container(0).EntryAdded.empty());
    EXPECT_TRUE(Container(0).EntryRemoved.empty());
    EXPECT_TRUE(shift->KeyEvent.empty());
    EXPECT_TRUE(GetSession()->CharacterEntering.empty());
    // Later events reach nothing.
    Add(0, "b");
    EnterKey(*shift, "Invisible");
}

TEST_F(InventoryBarTest, TheBarNeedsItsShiftAnimationAndKnowsOnlyItsOwnEntries)
{
    MakeBar(1);
    const EntryPtr stranger = std::make_shared<InventoryEntry>("stranger");
    // Drawers are found by the entry's address, so an entry outside the container has none,
    // whatever its name.
    EXPECT_EQ(bar->FindDrawer(stranger), nullptr);
    const EntryPtr own = Add(0, "own");
    EXPECT_EQ(bar->FindDrawer(own.get()), bar->FindDrawer(own));
    EXPECT_NE(bar->FindDrawer(own.get()), nullptr);
    EXPECT_EQ(test::FatalMessageOf([&] { bar->GetEntryPivot(stranger); }),
              "Can not find entry drawer for inventory entry ('stranger') passed in parameter!");

    // The animation has to lose its holders before the purge can remove it. After that the bar's
    // lookup, made anew for each scroll, fails.
    animations.clear();
    shift.reset();
    GetAnimationManager()->PurgeUnusedAnimations();
    EXPECT_EQ(test::FatalMessageOf([&] { bar->ScrollRight(); }),
              "Can not locate animation with name InventoryItemsShift");
}

using EntryDrawerTest = InventoryBarTest;

TEST_F(EntryDrawerTest, ACounterAppearsOnceMoreThanOnePieceIsNeeded)
{
    const EntryPtr cup = std::make_shared<InventoryEntry>("cup");
    InventoryEntryDrawer drawer(cup);
    EXPECT_EQ(drawer.GetCounterText(), nullptr);
    // The drawer exists already when the counts are set, and no Update comes in between: the text
    // has to follow the entry and not its state at construction.
    cup->SetRequiredCount(3);
    ASSERT_NE(drawer.GetCounterText(), nullptr);
    EXPECT_STREQ(drawer.GetCounterText()->GetText().c_str(), "0/3");
    EXPECT_EQ(drawer.GetCounterText()->GetFlags(), 5);
    cup->SetCollectedCount(2);
    EXPECT_STREQ(drawer.GetCounterText()->GetText().c_str(), "2/3");
}

TEST_F(EntryDrawerTest, TheTooltipFadesInAfterSixHundredMillisecondsAndOutWhenLeft)
{
    InventoryEntryDrawer drawer(std::make_shared<InventoryEntry>("inv_key"));
    drawer.SetSlot(AddSlot("hud_rg_caseslot1", 100, 700)->GetItem(0));
    ASSERT_EQ(drawer.GetTransparency(), 1.0f);
    EXPECT_STREQ(drawer.GetTooltip()->GetText().c_str(), "global@tlp@inv_key");
    EXPECT_EQ(drawer.GetTooltip()->GetStyle(), ZdTextGraphic::kEngraved);

    struct Step
    {
        const char* what;
        unsigned wait;
        float alpha;
        bool fading;
    };
    auto hover = [&](bool on) { drawer.SetHovered(on); };
    // The delay is 600 ms and the fade takes 200 ms, so alpha is 0.5 after 100 ms. At 599 ms
    // nothing runs yet; one more starts the fade at 0. Leaving fades out from 1. Hovering again
    // halfway through that drops alpha from 0.5 to 0 and begins the whole delay anew.
    const Step steps[] = {
        {"hover", 599, 0.0f, false}, {"", 1, 0.0f, true},      {"", 100, 0.5f, true},
        {"", 100, 1.0f, false},      {"leave", 0, 1.0f, true}, {"", 100, 0.5f, true},
        {"hover", 0, 0.0f, false},   {"", 599, 0.0f, false},   {"", 1, 0.0f, true},
    };
    for (const Step& step : steps) {
        if (std::string(step.what) == "hover")
            hover(true);
        else if (std::string(step.what) == "leave")
            hover(false);
        // Frames of at most 25 ms: the clocks take no longer steps.
        for (unsigned left = step.wait; left > 0;) {
            // A wait of 599 ms becomes 23 frames of 25 ms and one of 24, so the step ends on the
            // exact millisecond.
            const unsigned frame = std::min(left, 25u);
            Wait(frame);
            drawer.Update();
            left -= frame;
        }
        // Steps with a wait of 0 skip the loop, and this call is their one update after the hover
        // change.
        drawer.Update();
        SCOPED_TRACE(test::FakeNow());
        EXPECT_NEAR(drawer.GetTooltipAlpha(1.0f), step.alpha, 0.001f);
        EXPECT_EQ(drawer.GetTooltipFade()->IsRunning(), step.fading);
    }
}

TEST_F(EntryDrawerTest, APivotNeedsALayoutAndOutOfViewIsBelowTheBar)
{
    InventoryEntryDrawer drawer(std::make_shared<InventoryEntry>("inv_key"));
    // A new drawer has no position until SetSlot is called, so these two checks have to come
    // before it.
    EXPECT_EQ(test::FatalMessageOf([&] { drawer.GetPivot(); }),
              "Can not perform GetPivot on inventory item inv_key, because no known position type is set");
    EXPECT_EQ(test::FatalMessageOf([&] { drawer.GetRotation(); }),
              "Can not perform GetRotation on inventory item inv_key, because no known position type is set");
    // Null counts as a layout as well. This is why an entry scrolled out of view still has a pivot
    // to give, while a drawer that was never laid out is fatal.
    drawer.SetSlot(nullptr);
    EXPECT_EQ(drawer.GetPivot().x, 800.0f);
    EXPECT_EQ(drawer.GetPivot().y, 700.0f);
}

} // namespace
} // namespace zandor_interactive
