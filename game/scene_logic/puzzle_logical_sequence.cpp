/*
 * Runs the global scene script: it builds the blocks from Lua, starts the first one and keeps the
 * player's progress as a log of state changes. LoadGlobalScript has to come before Start, which
 * resets, links and wires the block and then loads the store. A load puts the items back to their
 * kind states and replays the log over them, so state is rebuilt and not stored item by item. The
 * current block's initialising flag ties this together: while it is up, nothing is logged and
 * Update does nothing, and only OnStoreLoaded lowers it.
 */
#include "game/scene_logic/puzzle_logical_sequence.h"

#include "game/scene_logic/logical_area_item.h"
#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/scene_window.h"
#include "game/scene_logic/script_helper.h"
#include "game/scene_logic/sound_area_table.h"

#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/session.h"
#include "game/surfaces/basic_surface.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <cmath>
#include <cstdio>

namespace zandor_interactive {

using QL50::str;

namespace {

// Returns a reference, so the getter, the setter and the destructor all work on one pointer. It
// does not own the sequence.
PuzzleLogicalSequence*& CurrentSequence()
{
    static PuzzleLogicalSequence* current = nullptr;
    return current;
}

constexpr const char* kMenuScreen = "ui_menu";
// Paired by index with the modes below and with the counters in Update: entry i is the number of
// updates between two calls with mode i. A new entry needs all three extended, and the loop there
// too.
constexpr uint32_t kInterestResets[3] = {550, 50, 75};
constexpr uint32_t kInterestModes[3] = {6002, 4002, 3501};

} // namespace

PuzzleLogicalSequence::PuzzleLogicalSequence()
{
    SetSceneFunctionTarget(this);
    PublishSceneFunctions(SceneFunctionStage::Sequence);
    m_session = GetSession();
    // The destructor unsubscribes with a newly built handler, so both places have to name the same
    // object and method. Without a session the sequence works, but no inventory containers are
    // cleared before a load.
    if (m_session != nullptr)
        Subscribe(new SimpleHandler<Session>(m_session, &Session::ClearInventoryContainers),
                  m_store.BeforeLoad);
    m_store.Bind(m_currentScene.GetVariable());
    m_store.Bind(m_currentZoomin.GetVariable());
    m_store.Bind(m_stateLog.GetVariable());
    m_store.Bind(m_itemCharacters.GetVariable());
    m_scriptHelper = std::make_unique<ScriptHelper>(this);
}

// Takes things down in order: events first, then the blocks, and the script helper only after
// them, so that it is still there while items are destroyed.
PuzzleLogicalSequence::~PuzzleLogicalSequence()
{
    UnsubscribeFromGameWindow();
    // Kept copies of the scene functions do nothing from here on.
    if (GetSceneFunctionTarget() == this)
        SetSceneFunctionTarget(nullptr);
    // The session may have been replaced or destroyed meanwhile, so the kept pointer is only
    // compared with the current one before it is used.
    if (m_session != nullptr && GetSession() == m_session)
        Unsubscribe(new SimpleHandler<Session>(m_session, &Session::ClearInventoryContainers),
                    m_store.BeforeLoad);
    // Removes the blocks last to first, here and not with the members, while the helper and the
    // published functions still exist.
    while (!m_blocks.empty())
        m_blocks.pop_back();
    m_scriptHelper->ClearSceneFunctions();
    WithdrawSceneFunctions(SceneFunctionStage::Sequence);
    m_scriptHelper.reset();
    SoundAreaTable::Destroy();
    // Another sequence may have been made current already; its pointer must survive the end of
    // this one.
    if (CurrentSequence() == this)
        CurrentSequence() = nullptr;
}

// Builds one block for each entry of the table the script returns, counting from 1 as Lua does.
// The checks depend on FatalError not returning, since the lines after them use the pointers
// unchecked. LogicalItems is required, the other tables of an entry are optional.
void PuzzleLogicalSequence::LoadGlobalScript()
{
    QL50::TScript* script = GetGameScript();
    if (script == nullptr)
        FatalError(QL50::Format("Global scene script %s can not run without a script", kGlobalScript));
    script->DoLuaString(QL50::Format("LoGlobalLuaTable = dofile(\"%s\");", kGlobalScript));
    std::unique_ptr<QL50::TLuaTable> blocks = script->GetGlobalTable("LoGlobalLuaTable");
    if (!blocks)
        FatalError(QL50::Format("Global scene script %s did not make a table of blocks", kGlobalScript));
    const unsigned length = blocks->GetLength();
    if (length == 0)
        FatalError(QL50::Format("Global scene script %s has no blocks", kGlobalScript));
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<QL50::TLuaTable> entry = blocks->GetTableAt(i);
        if (!entry)
            FatalError("Empty entry within table found");
        std::unique_ptr<QL50::TLuaTable> items = entry->GetTable("LogicalItems");
        if (!items)
            FatalError(QL50::Format("Block %u of %s has no LogicalItems table", i, kGlobalScript));
        auto block = std::make_unique<PuzzleLogicalBlock>(this);
        block->ReadLogicalItems(*items);
        items.reset();
        // Added before its replacements are applied, so an entry can replace items in its own
        // block or an earlier one, but not in a later one: the second entry may name block 0 or 1,
        // while 2 is fatal.
        PuzzleLogicalBlock* added = AddBlock(std::move(block));
        if (std::unique_ptr<QL50::TLuaTable> connections = entry->GetTable("SceneConnections"))
            added->ReadSceneConnections(*connections);
        if (std::unique_ptr<QL50::TLuaTable> replacements = entry->GetTable("OptionalReplacements")) {
            const unsigned count = replacements->GetLength();
            for (unsigned r = 1; r <= count; ++r) {
                std::unique_ptr<QL50::TLuaTable> replacement = replacements->GetTableAt(r);
                if (!replacement)
                    FatalError("Empty entry within table found");
                ApplyReplacement(*replacement);
            }
        }
        // Only handed over here; OnStoreLoaded reads it once the saved states are in place.
        if (std::unique_ptr<QL50::TLuaTable> distances = entry->GetTable("SoundDistances"))
            SoundAreaTable::Instance().SetPendingTable(std::move(distances));
    }
}

// Reads the replacing items into a block of their own and merges that into the numbered one.
// Indexes count from 0, unlike the Lua entries.
void PuzzleLogicalSequence::ApplyReplacement(QL50::TLuaTable& replacement)
{
    // A missing index becomes 10000 and fails the range check unless there are that many blocks.
    // Fractions are cut towards zero: 1.9 names block 1, and -0.5 becomes negative zero, which
    // passes as block 0.
    const double index = std::trunc(replacement.GetNumber("block_to_replace", 10000.0));
    // Checked before anything is read, so a bad index leaves no items behind.
    if (!(index >= 0.0 && index < double(m_blocks.size()))) {
        // Wide enough for the longest finite double, which prints as 309 digits plus a sign.
        char number[400];
        std::snprintf(number, sizeof number, "%.0f", index);
        FatalError(QL50::Format("A replacement in %s names no block %s", kGlobalScript, str(number)));
    }
    PuzzleLogicalBlock temporary(this);
    temporary.ReadLogicalItems(replacement);
    m_blocks[size_t(index)]->MergeReplacements(temporary);
}

// Brings up the first block and loads the saved progress into it. The order of the two store
// subscriptions and the Reload between them matters.
void PuzzleLogicalSequence::Start()
{
    if (m_blocks.empty())
        FatalError(QL50::Format("Global scene script %s has no blocks", kGlobalScript));
    SubscribeToGameWindow();
    m_scriptHelper->RegisterSceneFunctions();
    // Has to be in place before the Reload, which otherwise would neither replay the log nor lower
    // the initialising flag.
    Subscribe(new SimpleHandler<PuzzleLogicalSequence>(this, &PuzzleLogicalSequence::OnStoreLoaded),
              m_store.AfterLoad);
    m_currentBlock = 0;
    PuzzleLogicalBlock& block = *m_blocks[m_currentBlock];
    block.initialising = true;
    block.ResetStates();
    block.BuildIndexAndLinks();
    block.WireConnections();
    block.StartItems();
    if (LogicalAreaItem* scene = block.GetOpenScene())
        scene->ShowHoList(false);
    m_store.Reload();
    // Subscribed after the first load on purpose: the block has just been set up, and only later
    // loads need it reset again.
    Subscribe(new SimpleHandler<PuzzleLogicalSequence>(this, &PuzzleLogicalSequence::OnStoreLoading),
              m_store.BeforeLoad);
    // Set before the deferred callbacks run, or RunAreaCallback would put them back into the
    // queue.
    m_started = true;
    SurfaceContainer* container = GetContainer();
    const std::shared_ptr<BasicSurface> top = container != nullptr ? container->GetTopSurface() : nullptr;
    if (top && top->IsOfKind(SurfaceKind::kGameplay)) {
        // The window opened straight on a gameplay screen: as if it had
        // just been loaded and switched in.
        OnSurfaceLoaded(top);
        OnSurfaceShown(top);
        SoundAreaTable::Instance().EnterSoundArea(GetShownAreaName());
    }
    std::vector<std::pair<QL50::str, QL50::str>> deferred;
    // Swapping empties the member, so each waiting callback runs once, in the order it was asked
    // for.
    deferred.swap(m_deferredAreaCallbacks);
    for (const auto& [area, key] : deferred)
        RunAreaCallback(area, key);
}

void PuzzleLogicalSequence::ToggleItemHighlight(const QL50::TColor& tint)
{
    // Flips even when there is no block, so the flag and the tint on screen agree only while a
    // block is current.
    highlightItems = !highlightItems;
    if (PuzzleLogicalBlock* block = GetCurrentBlock())
        block->HighlightFindableItems(highlightItems, tint);
}

// Runs the area's script for the given key. Before Start has set up the block, the two names are
// queued and looked up later. An unknown area or key, or an area without such a callback, is
// passed over silently.
void PuzzleLogicalSequence::RunAreaCallback(const QL50::str& area, const QL50::str& key)
{
    if (!m_started) {
        m_deferredAreaCallbacks.emplace_back(area, key);
        return;
    }
    PuzzleLogicalBlock* block = GetCurrentBlock();
    LogicalAreaItem* item = block != nullptr ? block->FindArea(area) : nullptr;
    if (item == nullptr)
        return;
    QL50::str code;
    if (key == "lua_callback_on_enter")
        code = item->GetEnterCallback();
    else if (key == "lua_callback_on_first_render")
        code = item->GetFirstRenderCallback();
    if (code.IsNotEmpty())
        item->RunCallback(code);
}

// Repeats the setup of Start except for the index and links, which stay valid because the items
// themselves are kept. It leaves the initialising flag up; OnStoreLoaded lowers it after the
// replay.
void PuzzleLogicalSequence::Reinitialise(PuzzleLogicalBlock& block)
{
    block.initialising = true;
    block.ResetStates();
    block.WireConnections();
    block.StartItems();
    if (LogicalAreaItem* scene = block.GetOpenScene())
        scene->ShowHoList(false);
}

// The log holds changes counted from the kind states. Without this reset, an item changed since
// the save but absent from the loaded log would keep its present state.
void PuzzleLogicalSequence::OnStoreLoading()
{
    if (PuzzleLogicalBlock* block = GetCurrentBlock())
        Reinitialise(*block);
}

// Replays the log from oldest to newest, so of several entries for one item the last decides: lamp
// to 2001 and then lamp to 2000 ends at 2000. Names no longer found are skipped. After that it
// picks the screen to start on and gathers the screens to cache.
void PuzzleLogicalSequence::OnStoreLoaded()
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (block == nullptr)
        return;
    // The block initialises, so nothing the replay runs adds to the log.
    for (const auto& [name, state] : m_stateLog->Peek())
        if (LogicalItem* item = m_scriptHelper->FindLogicalItem(name, true))
            item->SetState(int(state), true);
    // Lowered only after the loop, because RecordStateChange appends to the very list the loop
    // walks, which would invalidate its iterators.
    block->initialising = false;
    DropBadCharacters();

    // The saved screen counts first, the menu if there is none, and a start surface given by the
    // session overrides both unless it is the menu. With hall saved, attic as start surface gives
    // attic, while ui_menu leaves hall.
    str scene = m_currentScene->Peek();
    if (scene.IsEmpty())
        scene = kMenuScreen;
    const str argument =
        m_session != nullptr && GetSession() == m_session ? m_session->GetStartSurfaceName() : str();
    if (argument.IsNotEmpty() && argument != kMenuScreen)
        scene = argument;
    // A name from the save or the session may not exist in the script, and CollectReachableScreens
    // is fatal for a screen that is no area, so it is caught here with a warning.
    if (block->FindArea(scene) == nullptr && scene != kMenuScreen) {
        LogWarning("LO", QL50::Format("Screen %s is no area of the scene script; starting at %s", scene,
                                      kMenuScreen));
        scene = kMenuScreen;
    }
    // Reads go through Peek, and Get is used only when the value is about to change; the other
    // saved variables here are handled the same way.
    if (scene != m_currentScene->Peek())
        m_currentScene->Get() = scene;
    previousScreen = kMenuScreen;
    screenBeforePrevious = kMenuScreen;
    m_precacheSurfaces.clear();
    block->CollectReachableScreens(scene, m_precacheSurfaces);

    SoundAreaTable& sounds = SoundAreaTable::Instance();
    if (std::unique_ptr<QL50::TLuaTable> distances = sounds.TakePendingTable())
        sounds.ReadSoundDistances(*distances);
    // The loops the replay started are heard as the area on screen hears
    // them, not silenced until the player moves.
    sounds.EnterSoundArea(GetShownAreaName());
    if (SurfaceContainer* container = GetContainer())
        container->PrecacheSurfaces(m_precacheSurfaces);
}

// GetItemCharacter casts the saved number without a check, so values outside the enumeration are
// removed here. Dropping the entry also lets SetItemCharacter assign a new one, as it does not
// overwrite.
void PuzzleLogicalSequence::DropBadCharacters()
{
    const ItemCharacters& characters = m_itemCharacters->Peek();
    // Names are collected first because erasing inside the loop would invalidate its iterator, and
    // so that a map without bad entries is never opened for writing.
    std::vector<str> bad;
    for (const auto& [name, character] : characters)
        if (character >= uint32_t(Character::kCount))
            bad.push_back(name);
    if (bad.empty())
        return;
    ItemCharacters& kept = m_itemCharacters->Get();
    for (const str& name : bad) {
        // The warning must come before the erase: afterwards kept[name] would insert the name
        // again with 0.
        LogWarning("LO",
                   QL50::Format("Inventory item %s is saved with character %u, which is none; the entry is "
                                "dropped",
                                name, kept[name]));
        kept.erase(name);
    }
}

// One step of the game: counts down to the next showing of interesting places, then ticks the open
// zoom-in and scene. It stands still while no scene is ready or the block initialises.
void PuzzleLogicalSequence::Update()
{
    PuzzleLogicalBlock* block = GetCurrentBlock();
    if (!m_sceneReady || (block != nullptr && block->initialising))
        return;
    for (int i = 0; i < 3; ++i) {
        // Fires when the counter is down to 1 or less. Reset to 50, it falls to 1 in 49 updates
        // and fires on the 50th, so the reset value is exactly the period.
        if (m_interestCounters[i] > 1) {
            --m_interestCounters[i];
            continue;
        }
        m_interestCounters[i] = kInterestResets[i];
        m_scriptHelper->ShowInterestingPlaces(kInterestModes[i]);
    }
    if (block == nullptr)
        return;
    if (LogicalAreaItem* zoomin = block->GetOpenZoomin())
        zoomin->Tick();
    // Asked for only after the zoom-in has ticked, so a scene change made there already counts.
    if (LogicalAreaItem* scene = block->GetOpenScene())
        scene->Tick();
}

// The returned pointer stays good when more blocks are added, since the vector moves its owning
// pointers and not the blocks.
PuzzleLogicalBlock* PuzzleLogicalSequence::AddBlock(std::unique_ptr<PuzzleLogicalBlock> block)
{
    m_blocks.push_back(std::move(block));
    return m_blocks.back().get();
}

PuzzleLogicalBlock* PuzzleLogicalSequence::GetCurrentBlock() const
{
    return m_currentBlock < m_blocks.size() ? m_blocks[m_currentBlock].get() : nullptr;
}

// Without a block this is false, so a change recorded then does go into the log.
bool PuzzleLogicalSequence::DuringInit() const
{
    const PuzzleLogicalBlock* block = GetCurrentBlock();
    return block != nullptr && block->initialising;
}

// Appends and never merges entries, because the replay needs the full order. The flag asked is
// that of the current block, whichever block the item belongs to.
void PuzzleLogicalSequence::RecordStateChange(const str& name, uint32_t state)
{
    if (!DuringInit())
        m_stateLog->Get().emplace_back(name, state);
}

// The first character set for a name stays; later calls for it change nothing.
void PuzzleLogicalSequence::SetItemCharacter(const str& name, Character::Type character)
{
    if (m_itemCharacters->Peek().count(name) == 0)
        m_itemCharacters->Get().emplace(name, uint32_t(character));
}

Character::Type PuzzleLogicalSequence::GetItemCharacter(const str& name) const
{
    const ItemCharacters& characters = m_itemCharacters->Peek();
    auto found = characters.find(name);
    return found != characters.end() ? Character::Type(found->second) : Character::None;
}

SurfaceContainer* PuzzleLogicalSequence::GetContainer() const
{
    return m_window != nullptr ? m_window->GetSceneContainer() : nullptr;
}

// An active zoom-in goes before the scene, unless it is the empty one, which counts as none open.
// The result is empty when there is no window or neither surface is active.
str PuzzleLogicalSequence::GetShownAreaName() const
{
    SurfaceContainer* container = GetContainer();
    if (container == nullptr)
        return str();
    const std::shared_ptr<BasicSurface> zoomin = container->GetSurfaceByType(3, true);
    if (zoomin && zoomin->IsActive() && zoomin->GetName() != kEmptyZoominSurface)
        return zoomin->GetName();
    const std::shared_ptr<BasicSurface> scene = container->GetSurfaceByType(1, true);
    if (scene && scene->IsActive())
        return scene->GetName();
    return str();
}

PuzzleLogicalSequence* GetCurrentSequence()
{
    return CurrentSequence();
}

// The constructor does not register the sequence, so whoever creates it has to call this.
// Ownership stays with the caller; the destructor clears the pointer if it is still this one.
void SetCurrentSequence(PuzzleLogicalSequence* sequence)
{
    CurrentSequence() = sequence;
}

} // namespace zandor_interactive
