/*
 * Tests guide entries whose triggers depend on the state of a logical item, using a real
 * GuideManager and a small Lua scene. Each test writes a tooltips script, builds the lamp, loads
 * the guides and then sends events, reading the outcome from the entry's active flag. Between
 * events the scene is rebuilt, so the triggers have to find the new lamp by name.
 */
#include "game/hud/guide_manager.h"

#include "game/scene_logic/logical_clickable_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/scene_logic_test_support.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_factory.h"

#include <gtest/gtest.h>

namespace zandor_interactive::test {
namespace {

class GuideLogicalTriggerTest : public SceneLogicTest
{
protected:
    void SetUp() override
    {
        SceneLogicTest::SetUp();
        AddFile("scripts/surfaces.lua", "Surfaces = {{name = 'hud', root = 'hud/'}}");
        AddFile("hud/surface_info.lua",
                "SurfaceInfo = {ContainerSurfaceType = 2, Load = {SurfaceType = 'x'}}");
        // LoadGuides reads nothing without a surface factory; the list would stay empty and Shown
        // would index past its end.
        CreateSurfaceFactory();
    }

    void TearDown() override
    {
        // The manager goes first, while the objects it was built on still exist.
        guides.reset();
        DestroySurfaceFactory();
        SceneLogicTest::TearDown();
    }

    // The block made again, as a profile load or reset does.
    LogicalItem& Rebuild()
    {
        // The current pointer is cleared before the sequence is destroyed, so nothing can reach a
        // dead scene in between. References returned by an earlier call are invalid from here on.
        SetCurrentSequence(nullptr);
        sequence.reset();
        sequence = std::make_unique<PuzzleLogicalSequence>();
        SetCurrentSequence(sequence.get());
        block = sequence->AddBlock(std::make_unique<PuzzleLogicalBlock>(sequence.get()));
        block->initialising = false;
        LogicalItem& lamp = Load<LogicalClickableItem>("{item = 'study_lamp', states = {{state = 0}, {state "
                                                       "= 1}, {state = 2}, {state = 4001}, {state = 5000}}}");
        Start();
        return lamp;
    }

    // Needs LoadGuides("hud") beforehand: FindEntries gives null for a surface that was never
    // loaded.
    bool Shown() const { return (*guides->FindEntries("hud"))[0]->IsActive(); }

    // Declared before guides and so destroyed after it; the manager's destructor still
    // unsubscribes from the container's events.
    SurfaceContainer container;
    std::unique_ptr<GuideManager> guides;
};

TEST_F(GuideLogicalTriggerTest, TheItemIsLookedUpAtEachTestSoARebuiltSceneIsSeen)
{
    // The braces nest as entries, entry, groups, group, trigger. Without a Publisher the entry is
    // a status entry, which becomes active even when no HUD can show its line.
    AddFile("hud/tooltips.lua",
            "return {{StartTrigger = {{{Type = 2, LogicalName = 'study_lamp', LogicalState = 2}}}}}");
    LogicalItem* lamp = &Rebuild();
    guides = std::make_unique<GuideManager>(container);
    guides->LoadGuides("hud");

    lamp->SetState(1, false);
    guides->OnLogicalItem(lamp);
    EXPECT_FALSE(Shown()) << "another state";
    lamp->SetState(2, false);
    // The lamp is in the right state by now, so only the item passed with the event can keep the
    // entry hidden.
    guides->OnLogicalItem(nullptr);
    EXPECT_FALSE(Shown()) << "another item's event";
    guides->OnLogicalItem(lamp);
    EXPECT_TRUE(Shown());

    // Type 0 finishes every active entry; otherwise the last check would pass on the earlier
    // showing.
    guides->FinishEntries(0);
    // The old items are gone: the trigger must not hold on to them.
    lamp = &Rebuild();
    lamp->SetState(2, false);
    guides->OnLogicalItem(lamp);
    EXPECT_TRUE(Shown());
}

TEST_F(GuideLogicalTriggerTest, TheSwitchFlipsAnArmedItemTo5000)
{
    AddFile("hud/tooltips.lua", "return {{StartTrigger = {{{Type = 9, Name = 'Go'}, {Type = 11, Item = "
                                "'study_lamp'}}}}}");
    LogicalItem* lamp = &Rebuild();
    guides = std::make_unique<GuideManager>(container);
    guides->LoadGuides("hud");
    // The name matches but the lamp is not armed, and a group needs all its triggers satisfied.
    guides->TriggerName("Go");
    EXPECT_FALSE(Shown());
    EXPECT_NE(lamp->GetState(), uint32_t(GuideLoSwitchTrigger::kSwitchedState));

    lamp->SetState(GuideLoSwitchTrigger::kArmedState, false);
    lamp = &Rebuild();
    // The rebuilt lamp is a new object, so it is armed anew before the name is triggered.
    lamp->SetState(GuideLoSwitchTrigger::kArmedState, false);
    guides->TriggerName("Go");
    EXPECT_TRUE(Shown());
    EXPECT_EQ(lamp->GetState(), uint32_t(GuideLoSwitchTrigger::kSwitchedState));
}

} // namespace
} // namespace zandor_interactive::test
