// Flavour spots, dummy scene items and GUI items: their clicks, their
// states and what their definitions say.
#include "game/scene_logic/logical_gui_item.h"
#include "game/scene_logic/logical_hotspot_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/scene_logic_test_support.h"

#include "game/core/fatal_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

using QL50::str;

// Makes each item from a Lua definition and drives it by hand. Clicks are counted twice over, by a
// subscriber in C++ and by a Lua global, so that the event and the callback can be checked against
// each other.
class SmallSceneKindsTest : public test::SceneLogicTest
{
protected:
    struct Clicks
    {
        void OnClicked(LogicalItem* item) { clicked.push_back(item->GetName().c_str()); }
        std::vector<std::string> clicked;
    };

    // Both states raise the same global, so "looked" counts callback runs whichever state was
    // clicked. The extra text goes in between the name and the states and must end with its own
    // comma.
    LogicalHotspotItem& Spot(const std::string& extra = "")
    {
        auto& spot = Made<LogicalHotspotItem>(R"lua({item = "painting", )lua" + extra + R"lua(states = {
            {state = 6002, callback = "looked = (looked or 0) + 1", sets = {{asset = "lamp_off", screen = "room"}}},
            {state = 6500, callback = "looked = (looked or 0) + 1", sets = {{asset = "lamp_off", screen = "room"}}}}})lua");
        // Ties the screen name "room" used in the sets to a real surface, which the hit test of a
        // click needs.
        spot.BindSurface("room", true, Room());
        return spot;
    }

    // Made by the block's factory, as the game makes it.
    template <class Kind> Kind& Made(const std::string& definition)
    {
        std::unique_ptr<QL50::TLuaTable> table = Table(definition);
        std::unique_ptr<LogicalItem> made = block->CreateItem(*table);
        LogicalItem& item = *block->AddItem(std::move(made));
        // The common part of the definition is loaded only once the item has its place in the
        // block.
        item.LoadCommon(*table);
        auto* kind = dynamic_cast<Kind*>(&item);
        EXPECT_NE(kind, nullptr) << definition;
        return *kind;
    }

    // The subscriber's target; it is a member so that it outlives the test body that subscribes
    // it.
    Clicks clicks;
};

TEST_F(SmallSceneKindsTest, AHotspotIsInterestingUnlessItsDefinitionSaysNot)
{
    EXPECT_TRUE(Spot().IsInteresting());
    auto& plain =
        Made<LogicalHotspotItem>("{item = 'plain', interesting = false, states = {{state = 6002}}}");
    EXPECT_FALSE(plain.IsInteresting());
    EXPECT_TRUE(plain.IsOfKind(6002));
    EXPECT_FALSE(plain.IsOfKind(2000));
}

TEST_F(SmallSceneKindsTest, AHotspotTellsOfClicksOnlyInItsActiveStatesAndNeverConsumesThem)
{
    LogicalHotspotItem& spot = Spot();
    // Subscribed before Start, and still no click is counted until the first one made below.
    Subscribe(new ParametricHandler<Clicks, LogicalItem*>(&clicks, &Clicks::OnClicked),
              sequence->itemClicked);
    Start();
    ASSERT_EQ(spot.GetState(), 6002u);
    EXPECT_TRUE(spot.FindState(6002)->IsClickRegistered());

    struct Case
    {
        uint32_t state;
        bool forwarded;
        size_t clicked;
    };
    // The counts are running totals. The click in 6500 makes 1, the forwarded one adds nothing, 3
    // and 6 lie outside 6002 to 7000, and back in 6002 the total becomes 2.
    const Case cases[] = {{6500, false, 1}, {6500, true, 1}, {3, false, 1}, {6, false, 1}, {6002, false, 2}};
    for (const Case& c : cases) {
        // Silent changes are enough here, as Click looks at the current state and not at the input
        // flags.
        spot.SetState(int(c.state), false);
        EXPECT_FALSE(spot.Click(Set("lamp_off"), c.forwarded)) << c.state;
        EXPECT_EQ(clicks.clicked.size(), c.clicked) << c.state << (c.forwarded ? " forwarded" : "");
    }
    // Five state changes were made as well, so 2 also shows that entering a state does not run
    // this callback.
    EXPECT_EQ(LuaString("looked"), "2") << "the callback ran with each told click";
    EXPECT_FALSE(spot.Click(Set("lamp_on"), false)) << "not its set";
    EXPECT_EQ(clicks.clicked.size(), 2u);
}

TEST_F(SmallSceneKindsTest, OnlyANotifiedHotspotChangeMovesItsInputFlags)
{
    LogicalHotspotItem& spot = Spot();
    Start();
    // The spot is now in 6500 while the flags stay with 6002, where Start put them.
    spot.SetState(6500, false);
    EXPECT_TRUE(spot.FindState(6002)->IsClickRegistered());
    EXPECT_FALSE(spot.FindState(6500)->IsClickRegistered());
    // Going back silently makes 6002 the previous state again. The notified change then differs
    // from it, clears its flags and sets those of 6500.
    spot.SetState(6002, false);
    spot.SetState(6500, true);
    EXPECT_FALSE(spot.FindState(6002)->IsClickRegistered());
    EXPECT_TRUE(spot.FindState(6500)->IsClickRegistered());
    // Not quiet, so the change is notified: it clears the flags of 6500 and saves 3. The
    // definition has no record for 3, yet the item has one by now.
    spot.Complete(false);
    EXPECT_EQ(spot.GetState(), 3u);
    EXPECT_EQ(spot.GetSavedState(), 3u);
    EXPECT_FALSE(spot.FindState(3)->IsClickRegistered()) << "the found state takes no clicks";
    EXPECT_TRUE(spot.IsCompleted(0));
}

TEST_F(SmallSceneKindsTest, ADummyItemShowsItsResetAndRotatesBackToItsFirstState)
{
    auto& dummy = Made<LogicalDummySceneItem>(R"lua({item = "clock", states = {
        {state = 2904, sets = {{asset = "lamp_off", screen = "room"}}},
        {state = 2913, sets = {{asset = "lamp_on", screen = "room"}}}}})lua");
    dummy.BindSurface("room", true, Room());
    Start();
    // Without this the sets would fade, and the checks that follow at once could not rely on their
    // final state.
    dummy.SetSmoothChanges(false);
    dummy.SetState(2913, true);
    EXPECT_TRUE(Set("lamp_on")->IsEnabled());
    EXPECT_TRUE(dummy.IsCompleted(0));

    dummy.ResetToKindState();
    EXPECT_EQ(dummy.GetState(), 2904u);
    EXPECT_TRUE(Set("lamp_off")->IsEnabled()) << "the reset refreshes the visuals";
    EXPECT_FALSE(Set("lamp_on")->IsEnabled());

    // Puts the item in the last of its two states, so that the rotation has to wrap round to 2904.
    dummy.SetState(2913, true);
    sequence->GetScriptHelper()->RotateState("clock");
    EXPECT_EQ(dummy.GetState(), 2904u);
    EXPECT_TRUE(dummy.IsPending());
}

TEST_F(SmallSceneKindsTest, GuiTextsKeepTheFirstTextOfEachState)
{
    // 5003.7 is cut to 5003, so "Again" comes second and is dropped, while "Hm" stays because each
    // kind of text has its own map. The plain string in the list is passed over.
    auto& gui = Made<LogicalGuiItem>(R"lua({item = "talk", gui_elements = {
        {state = 5003, dialogue = "Hello", narrator = "Once"},
        "not a table",
        {state = 5003.7, dialogue = "Again", selfdialogue = "Hm"},
        {state = 5004, narrator = ""}},
        states = {{state = 5002}}})lua");
    EXPECT_EQ(gui.GetDialogueText(5003), "Hello");
    EXPECT_EQ(gui.GetNarratorText(5003), "Once");
    EXPECT_EQ(gui.GetSelfDialogueText(5003), "Hm");
    EXPECT_EQ(gui.GetNarratorText(5004), "") << "empty texts are not kept";
    // The records for 6000 and 6 are added here and not by the definition. None is added for 3,
    // since this kind completes in 6000.
    gui.OnLoaded();
    EXPECT_NE(gui.FindState(6000), nullptr);
    EXPECT_NE(gui.FindState(6), nullptr);
    EXPECT_EQ(gui.FindState(3), nullptr);
}

TEST_F(SmallSceneKindsTest, AGuiItemWithoutItsElementsIsAContentError)
{
    // Leaving the key out is fatal, while the empty table of the next test is accepted.
    EXPECT_EQ(
        test::FatalMessageOf([this] { Made<LogicalGuiItem>("{item = 'talk', states = {{state = 5002}}}"); }),
        "Can not load gui_elements for item talk");
}

TEST_F(SmallSceneKindsTest, AGuiItemNeedsTheHudOnlyOutsideTheBlocksSetUp)
{
    auto& gui =
        Made<LogicalGuiItem>("{item = 'talk', gui_elements = {}, states = {{state = 5002}, {state = 5003}}}");
    Start();
    // Set by hand to imitate the block's set-up, during which SetState skips the search for the
    // HUD.
    block->initialising = true;
    EXPECT_TRUE(gui.SetState(5003, true)) << "no HUD is looked for during the set-up";
    block->initialising = false;
    // The same kind of change now fails, as the sequence has no container to look for a HUD in.
    EXPECT_EQ(test::FatalMessageOf([&gui] { gui.SetState(5002, true); }), "Can not locate surface by type");
    // Complete goes through SetState too, so the flag must be on again for it to get past the HUD
    // check.
    block->initialising = true;
    gui.Complete(true);
    EXPECT_EQ(gui.GetState(), 6000u);
    EXPECT_FALSE(gui.IsPending());
}

} // namespace
} // namespace zandor_interactive
