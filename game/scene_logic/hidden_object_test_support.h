/*
 * Puts a recorder in place of the HUD and cursor calls, so a test can check an interaction by
 * comparing plain lines of text. The fixture owns the list of lines and the recorder writes into
 * it by reference. SetUp builds the sound table, inventory, session, flow, state store and
 * statistics on top of the scene fixture, and TearDown detaches the recorder before it takes the
 * sequence and managers down. In between, a test writes an item as Lua text, turns it into a live
 * item with Make, and reads the outcome from the recorded lines, the sound playbacks and the act's
 * counts.
 */
#pragma once

// What the tests of the hidden-object kinds share: the scene fixture with
// the find sounds in the database, the session's inventory containers, the
// game-state and statistics stores, and the HUD's and cursor's calls
// recorded as text.
#include "game/scene_logic/scene_hud_calls.h"
#include "game/scene_logic/scene_logic_test_support.h"
#include "game/scene_logic/scene_window.h"

#include "game/core/game_flow_manager.h"
#include "game/core/game_state_store.h"
#include "game/core/session.h"
#include "game/core/statistics_manager.h"
#include "game/inventory/character_inventories.h"
#include "game/inventory/inventory_entry.h"
#include "game/inventory/inventory_installer.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item_set.h"

#include <string>
#include <vector>

namespace zandor_interactive::test {

// No two actions share a file, so the playbacks of one file tell which action sounded.
constexpr const char* kHiddenObjectSounds = R"(
return {
  music_lists = {},
  action_sounds = {
    found_coin = { "sounds/coin.ogg" }, found_jewel = { "sounds/jewel.ogg" },
    found_adventure_item = { "sounds/adventure.ogg" }, default_Misplaced = { "sounds/found.ogg" },
    item_pick = { "sounds/pick.ogg" }, item_place = { "sounds/place.ogg" },
    blocked_controller = { "sounds/blocked.ogg" }, default_AccessController = { "sounds/gate.ogg" },
    default_Placedon = { "sounds/placed.ogg" }, default_PlacedOnWrongly = { "sounds/wrong_place.ogg" }, default_Placedon_wrongly = { "sounds/wrongly.ogg" },
  },
}
)";

// One episode, played by Edith.
constexpr const char* kEdithsEpisode = R"(return {
    {EpisodeName = "one", Character = 1, Visit = 1, Act = 1, EnteringScene = "room", Scenes = {"room"}},
})";

// Holds only a reference to the caller's list, so the list has to outlive the recorder.
struct RecordedHudCalls : SceneHudCalls
{
    explicit RecordedHudCalls(std::vector<std::string>& into) : log(into) {}

    // A null set is written as "-", so a call made without one still leaves a line that a test can
    // compare. The set overload and the item overload follow the same rule.
    static std::string Name(const VisualItemSet* set)
    {
        return set != nullptr ? set->GetName().c_str() : "-";
    }
    static std::string Name(const LogicalItem* item)
    {
        return item != nullptr ? item->GetName().c_str() : "-";
    }

    // Kind 2 on a set named "shelf" gives "pick 2 shelf".
    void StartPick(int kind, VisualItemSet* set) override
    {
        log.push_back("pick " + std::to_string(kind) + " " + Name(set));
    }
    void StartItemPick(VisualItemSet* set) override { log.push_back("item pick " + Name(set)); }
    void StartShardFlight(VisualItemSet* set) override { log.push_back("shard flight " + Name(set)); }
    void RefreshScore() override { log.push_back("score"); }
    void SetItemFlyingToInventory(LogicalItem* item) override { log.push_back("flying " + Name(item)); }
    void FlyItemToInventory(LogicalItem* item) override { log.push_back("fly " + Name(item)); }
    // An entry named "coin" that flies back gives "cursor coin back"; an empty pointer without
    // fly-back gives "cursor -".
    void AttachToCursor(const std::shared_ptr<InventoryEntry>& entry, bool flyBack) override
    {
        log.push_back(std::string("cursor ") + (entry ? entry->GetName().c_str() : "-") +
                      (flyBack ? " back" : ""));
    }
    // The casts cut towards zero, so (12.9, -3.5) is written as "offset 12,-3".
    void SetCursorAttachmentOffset(const QL50::TVec2& offset) override
    {
        log.push_back("offset " + std::to_string(int(offset.x)) + "," + std::to_string(int(offset.y)));
    }

    std::vector<std::string>& log;
};

// A game window of a surface container that writes down the guides it is
// asked to show.
class GuideRecordingWindow : public SceneWindow
{
public:
    SurfaceContainer* GetSceneContainer() override { return &container; }
    void TriggerGuidesByName(const QL50::str& name) override { guides.emplace_back(name.c_str()); }

    SurfaceContainer container;
    std::vector<std::string> guides;
};

class HiddenObjectTest : public SceneLogicTest
{
protected:
    void SetUp() override
    {
        SceneLogicTest::SetUp();
        // The sound manager is dropped and created again around the AddFile, so that the new one
        // starts with this sound table in place.
        DestroyExtendedSoundManager();
        AddFile("scripts/common_sounds.lua", kHiddenObjectSounds);
        CreateExtendedSoundManager();
        // The flow script has to be there before the flow manager is created below.
        AddFile("scripts/flow.lua", kEdithsEpisode);
        InstallGameInventory();
        CreateSession();
        CreateGameFlowManager();
        CreateGameStateStore();
        CreateStatisticsManager();
        InstallFake(&SetSceneHudCalls, std::make_unique<RecordedHudCalls>(hud));
    }

    void TearDown() override
    {
        // Detached first, so nothing done while the rest is taken down reaches the recorder, whose
        // list belongs to this fixture.
        SetSceneHudCalls(nullptr);
        // The sequence goes while the managers still exist; these then follow in the reverse of
        // the order in which SetUp created them.
        sequence.reset();
        DestroyStatisticsManager();
        DestroyGameStateStore();
        DestroyGameFlowManager();
        SceneLogicTest::TearDown();
    }

    // Creates the item through the block's factory, reads it and keeps it.
    template <class Kind = LogicalItem> Kind& Make(const std::string& definition)
    {
        // The table is kept for the whole method because it is read twice, by the factory and then
        // by LoadCommon.
        std::unique_ptr<QL50::TLuaTable> table = Table(definition);
        std::unique_ptr<LogicalItem> item = block->CreateItem(*table);
        // Ownership moves to the block here, so from this line on the item is reached through the
        // returned reference and not through the emptied pointer.
        LogicalItem& kept = *block->AddItem(std::move(item));
        kept.LoadCommon(*table);
        // Checks that the factory built the kind the test asked for; with the default Kind any
        // item passes.
        auto* kind = dynamic_cast<Kind*>(&kept);
        EXPECT_NE(kind, nullptr) << definition;
        return *kind;
    }

    // A hidden object findable through one set of the room.
    std::string Object(const std::string& name, const std::string& set = "shelf")
    {
        // Object("coin") gives {item = "coin", states = {{state = 1, sets = {{asset = "shelf",
        // screen = "room"}}}}}.
        return "{item = \"" + name + "\", states = {{state = 1, sets = {{asset = \"" + set +
               "\", screen = \"room\"}}}}}";
    }

    int Counted(int kind) { return GetStatisticsManager()->GetCurrentActStatistics().GetItemCount(kind); }
    size_t Played(const char* file) { return Playbacks(file).size(); }
    InventoryContainer& Inventory(int character = Character::Edith)
    {
        return *FindInventoryContainer(character);
    }

    std::vector<std::string> hud;
};

} // namespace zandor_interactive::test
