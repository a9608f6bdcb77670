#pragma once

#include "game/minigames_difference/item_state_map.h"
#include "game/minigames_difference/placement_entry_reader.h"
#include "game/minigames_difference/visit_store.h"

#include "game/core/fatal_error.h"
#include "game/core/session.h"
#include "game/core/surface_lua_name.h"
#include "game/surfaces/mini_game_surface.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
} // namespace QL50

namespace zandor_interactive {

class Sequencer;
class VisualItemSet;

// What the mechanism puzzles (the mechanical puzzle and the viper pit) share:
// their kind, the binding of their Lua names to the puzzle made, switched in
// or shown last, the animations their configuration resets, the Lua code
// each visit runs at its start, begin, success, failure and skip, the stage
// the mechanism has reached, the busy flag and current placement the scripts
// ask for, the one timeline each runs (the dial's turn, the spouts' pause),
// and the reading of their placements, parts and hidden sets.
class MechanismSurface : public MiniGameSurface
{
public:
    enum class MechanismStage
    {
        Idle = 0,
        Running = 1,
        Solved = 2,
    };

    static constexpr int kHandOutKey = 72; // H
    // The logical states both puzzles set on the parts' inventory items.
    static constexpr int kItemUsed = 1000;
    static constexpr int kItemInInventory = 1004;
    static constexpr int kSolvedMechanismStatistic = 7;

    // The names reach the owner, the puzzle being made, from now on. The
    // puzzle's word ("Mechanical puzzle") names it in content faults.
    MechanismSurface(const QL50::str& root, int kind, const char* puzzle, SurfaceLuaName& names, void* owner);
    ~MechanismSurface() override;

    bool IsOfKind(int kind) const override;
    void ResetStart() override;
    void Update() override;
    // The configuration table's "reset_animations"; a missing table is
    // fatal, naming the puzzle and the surface.
    void ReadConfiguration() override;

    const std::vector<QL50::str>& GetResetAnimations() const { return m_resetAnimations; }
    MechanismStage GetStage() const { return m_stage; }

    // Also reached from the Lua names.
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsBusy() { return m_busy; }
    QL50::str GetCurrentPlacement() { return m_currentPlacementName; }

    // A placement a part may lie on, with the part's turn there.
    template <class Placement> struct PlacementOf
    {
        Placement* placement = nullptr;
        int32_t rotation = 0;
    };

protected:
    // The part of a list of placements or items with the given name, or null.
    template <class Part> static Part* FindNamed(std::vector<Part>& parts, const QL50::str& name)
    {
        for (Part& part : parts)
            if (part.name == name)
                return &part;
        return nullptr;
    }
    // The part the inventory item stands for, or null.
    template <class Part> static Part* FindByInventoryItem(std::vector<Part>& parts, const QL50::str& held)
    {
        for (Part& part : parts)
            if (part.inventory_item.IsNotEmpty() && part.inventory_item == held)
                return &part;
        return nullptr;
    }
    // The same for a part the configuration must have: a missing one is a
    // content fault, fatal with the kind and the name.
    template <class Part>
    static Part& FindRequired(std::vector<Part>& parts, const QL50::str& name, const char* kind)
    {
        if (Part* part = FindNamed(parts, name))
            return *part;
        FatalError(QL50::Format("%s %s not found", kind, name));
    }

    // The visit's list under the key; a missing one is fatal.
    std::unique_ptr<QL50::TLuaTable> RequiredList(QL50::TLuaTable& visit, const char* key) const;
    // The records of the visit's list under the key, each named by its
    // required "name" and then filled from its entry.
    template <class Record, class Fill>
    void ReadRecords(QL50::TLuaTable& visit, const char* key, std::vector<Record>& records, const Fill& fill)
    {
        std::unique_ptr<QL50::TLuaTable> list = RequiredList(visit, key);
        records.assign(list->GetLength(), Record());
        for (size_t i = 0; i < records.size(); ++i) {
            std::unique_ptr<QL50::TLuaTable> entry = list->GetTableAt(double(i + 1));
            const QL50::str name = entry ? entry->GetString("name", QL50::str()) : QL50::str();
            if (name.IsEmpty())
                FatalError("Can't read 'name' attribute in table");
            records[i].name = name;
            fill(records[i], *entry);
        }
    }
    // The part's list of placements under the key ("placable_on"), each a
    // placement of the list that must be there; a missing list is fatal.
    template <class Placement>
    static void ReadEntries(QL50::TLuaTable& item, const char* key, std::vector<Placement>& placements,
                            std::vector<PlacementOf<Placement>>& entries)
    {
        std::unique_ptr<QL50::TLuaTable> list = item.GetTable(key);
        if (!list)
            FatalError(QL50::Format("Can't read '%s' table", QL50::str(key)));
        entries.clear();
        PlacementEntryReader::Read(*list, [&](const QL50::str& name, int32_t rotation) {
            entries.push_back(PlacementOf<Placement>{&FindRequired(placements, name, "Placement"), rotation});
        });
    }
    // The set of the name, which must exist and hold an item; it is hidden.
    VisualItemSet* HiddenSet(const QL50::str& name);

    // The developer's cheat: the hand-out key in a played scene puts every
    // part the test leaves off the board, whose inventory item is not used
    // yet, back in the inventory.
    template <class Scene, class Part, class OffBoard>
    void HandOutParts(int key, Scene& scene, const std::vector<Part>& parts, const OffBoard& offBoard)
    {
        if (key != kHandOutKey || !IsDeveloperMode() || !scene.IsScenePlayed())
            return;
        for (const Part& part : parts)
            if (offBoard(part) && part.inventory_item.IsNotEmpty() &&
                scene.GetState(part.inventory_item) != kItemUsed)
                scene.SetState(part.inventory_item, kItemInInventory);
    }

    // The puzzle's timeline, looping over the time and paused from the
    // start, that OnSequencerFinished hears the end of; made once.
    void StartSequencer(uint32_t ms);
    virtual void OnSequencerFinished(std::shared_ptr<Sequencer> sequencer) { (void)sequencer; }

    void BindLuaNames();
    // The visit's "initial_code", "lua_on_begin" and the success, failure
    // and skip callbacks; absent ones are empty.
    void ReadCodes(QL50::TLuaTable& visit);
    // Every reset animation paused at its start.
    void ResetAnimations();
    // Runs in the game's script; empty code does nothing.
    static void RunCode(const QL50::str& code);

    QL50::str m_initialCode;
    QL50::str m_succeededCallback;
    QL50::str m_failedCallback;
    QL50::str m_skipCallback;
    QL50::str m_beginCode;
    std::vector<QL50::str> m_resetAnimations;
    MechanismStage m_stage = MechanismStage::Idle;
    bool m_busy = false;
    QL50::str m_currentPlacementName;
    std::shared_ptr<Sequencer> m_sequencer;

private:
    int m_kind;
    const char* m_puzzle;
    SurfaceLuaName& m_names;
    void* m_owner;
    int m_binding = 0;
};

// A mechanism puzzle whose parts the player lays: the parts' saved states,
// records of the puzzle's own type, kept per scene visit in the store of the
// number given, and the scene side, the game's own unless a test gives
// another.
template <class Record, int StoreNumber, class Scene> class MechanismPartsSurface : public MechanismSurface
{
public:
    static constexpr int kStoreNumber = StoreNumber;

    MechanismPartsSurface(const QL50::str& root, int kind, const char* puzzle, SurfaceLuaName& names,
                          void* owner)
        : MechanismSurface(root, kind, puzzle, names, owner), m_scene(std::make_unique<Scene>())
    {
    }

    void SetScene(std::unique_ptr<Scene> scene)
    {
        m_scene = scene ? std::move(scene) : std::make_unique<Scene>();
    }
    Scene& GetScene() { return *m_scene; }

    Record& SavedState(const QL50::str& name) { return m_itemStates.SavedState(name); }
    Record* FindSavedState(const QL50::str& name) { return m_itemStates.FindSavedState(name); }
    size_t SavedStateCount() const { return m_itemStates.Peek().size(); }
    const ItemStateMap<Record>& GetItemStates() const { return m_itemStates; }
    Storage& GetStore() { return m_store.Get(); }

protected:
    // The configuration and the level, then the visit's saved parts.
    void LoadConfigurationAndStore()
    {
        LoadConfigurationTable();
        m_itemStates.BindTo(m_store.Get());
        m_store.Load(GetName(), CurrentVisit());
    }

    std::unique_ptr<Scene> m_scene;

private:
    VisitStore<StoreNumber> m_store;
    ItemStateMap<Record> m_itemStates;
};

} // namespace zandor_interactive
