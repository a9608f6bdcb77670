// The match-3 jewel board surface: its construction from the level, the
// board it binds for the scripts, and the hand-over of its operations to its
// parts.
#include "game/jewel_board/jb_surface.h"
#include "game/jewel_board/jb_surface_test_support.h"

#include "game/jewel_board/board_cascade.h"
#include "game/jewel_board/board_cells.h"
#include "game/jewel_board/board_course.h"
#include "game/jewel_board/board_dialogs.h"
#include "game/jewel_board/board_frame.h"
#include "game/jewel_board/board_powers.h"
#include "game/jewel_board/board_swaps.h"
#include "game/jewel_board/board_tips.h"

#include "game/core/game_window_interface.h"
#include "game/dialogs/game_window.h"
#include "game/scene_logic/scene_hud.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/dialogue_surface_content.h"
#include "game/surfaces/hud_interface.h"
#include "game/surfaces/image.h"
#include "game/surfaces/surface_container.h"
#include "game/surfaces/visual_item.h"
#include "game/surfaces/visual_item_manager.h"
#include "game/surfaces/visual_item_set.h"

#include "game/animation/animation_manager.h"
#include "game/animation/animation_table_loaders.h"
#include "game/animation/keyed_animation.h"
#include "game/animation/motion_manager.h"
#include "game/core/basic_sequencer.h"
#include "game/core/extended_sound_instance.h"
#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"
#include "game/core/scene_logic_interface.h"
#include "game/core/sequencer.h"
#include "game/core/session.h"
#include "game/core/statistics_manager.h"
#include "game/core/table_readers.h"

#include "core/platform/format.h"
#include "core/platform/mersenne_twister.h"
#include "core/platform/platform.h"
#include "core/platform/platform_event.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"

#include <lua.hpp>

#include <algorithm>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kTypeName = "jewelboard_surface";
const char* const kConfigurationTable = "configuration_table";
const char* const kAnimationsTable = "jewel_table_animations";
const char* const kKindFolder = "icons/jewels/jewels_%s/";
const char* const kKindScript = "jewel_script";
constexpr uint32_t kMoonPhases = 10;
// With cheat mode, the next swap needs no match.
constexpr int kFreeSwapKey = '6';

// The board the scripts and dialogs reach, and the one whose Lua functions
// are in force; both follow the last board built or activated.
JBSurface* g_current = nullptr;
JBSurface* g_bound = nullptr;
// Goes up by one with each Bind, so a later binding never shares a number with an earlier one
// short of wrapping round. 0 is left to mean unbound.
int g_lastBinding = 0;
// The number of the binding in force, or 0 once the bound board has let go.
int g_boundBinding = 0;

// The source lives inside the function, so it is constructed at the first call and does not depend
// on the order in which other statics are set up. It stays empty until a test fills it.
std::function<uint32_t()>& SeedSource()
{
    static std::function<uint32_t()> source;
    return source;
}

// Text as a Lua string literal, quotes and control characters escaped.
str QuoteLua(const str& text)
{
    std::string quoted = "'";
    for (const char* c = text.c_str(); *c != '\0'; ++c) {
        switch (*c) {
        case '\\':
            quoted += "\\\\";
            break;
        case '\'':
            quoted += "\\'";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        default:
            // The cast keeps bytes from 128 up out of this branch where char is signed, so UTF-8
            // text passes through unchanged.
            if (static_cast<unsigned char>(*c) < 32) {
                char escape[8];
                // Three digits are always written, so a digit that follows in the text cannot join
                // the escape: byte 1 followed by the character 2 becomes \0012, which Lua reads
                // back as those two characters.
                std::snprintf(escape, sizeof escape, "\\%03u", unsigned(static_cast<unsigned char>(*c)));
                quoted += escape;
            } else {
                quoted += *c;
            }
        }
    }
    quoted += "'";
    return str(quoted.c_str());
}

} // namespace

// Null before the first board and after the current one is deleted. A board is current from its
// constructor on, so it may be returned before its visuals are built or its Lua functions are
// bound.
JBSurface* GetCurrentJewelBoard()
{
    return g_current;
}

void SetBoardSeedSourceForTests(std::function<uint32_t()> source)
{
    SeedSource() = std::move(source);
}

// Returns a newly seeded generator with each call. A test source wins over the platform's random
// number, and with neither the seed is 0. Since callers often take just one draw, a test source
// that returns a constant gives them the same draw each time.
std::unique_ptr<MersenneTwister> NewBoardRandom()
{
    auto random = std::make_unique<MersenneTwister>();
    uint32_t seed = 0;
    if (SeedSource())
        seed = SeedSource()();
    else if (TPlatform* platform = TPlatform::Instance())
        seed = platform->Rand();
    random->Seed(seed);
    return random;
}

JewelType::JewelType() = default;
JewelType::~JewelType() = default;

// The kind's set name may stand anywhere in the item's name, so a set called ruby claims an item
// called ruby_2. A missing item or set counts as no match.
bool JewelType::NameContainedIn(const VisualItem* item) const
{
    if (item == nullptr || set == nullptr)
        return false;
    str name = item->GetName();
    return name.Find(set->GetName(), str::kNone, 0) >= 0;
}

// Gives each caller its own animation and sequencer, built from the kind's table. The sequencer
// comes back paused, so the shine does not run until the caller starts it. The result is null for
// a kind that has no shine entry.
std::shared_ptr<KeyedAnimation> JewelType::CreateShineAnimation() const
{
    if (!shine)
        return nullptr;
    std::shared_ptr<Sequencer> sequencer = LoadBasicSequencer(*shine);
    sequencer->Pause();
    return LoadKeyedAnimation(*shine, nullptr, sequencer);
}

// The parts receive references to this surface and its model, so none of them may be used after
// the board is gone. The board becomes current here, but its Lua functions are bound only at the
// end of its building, in BuildVisuals.
JBSurface::JBSurface(const str& root)
    : MiniGameSurface(root), m_cells(std::make_unique<BoardCells>(*this, m_model)),
      m_course(std::make_unique<BoardCourse>(*this, m_model)),
      m_cascade(std::make_unique<BoardCascade>(*this, m_model)),
      m_tips(std::make_unique<BoardTips>(*this, m_model)),
      m_powers(std::make_unique<BoardPowers>(*this, m_model)),
      m_dialogs(std::make_unique<BoardDialogs>(*this)), m_swaps(std::make_unique<BoardSwaps>(*this, m_model)),
      m_frame(std::make_unique<BoardFrame>(*this, m_model))
{
    g_current = this;
    SetTypeName(kTypeName);
    // A board starts afresh each time it is made.
    GetMotionManager()->SetPersistent(false);
    TorchFires::Hooks hooks;
    hooks.allLit = [this] { return m_model.LightAllIgnites(); };
    hooks.effect = [this](const CellPos& at, const str& script, int ms) {
        // The particles are centred on the cell's tile, so a torch whose cell is missing or has no
        // tile gets no effect.
        const BoardCell* cell = m_model.GetCell(at.x, at.y);
        if (cell == nullptr || cell->tileSet == nullptr)
            return;
        const TVec2 centre = cell->tileSet->GetCenter();
        SpawnBoardParticles(centre.x + 1.0f, centre.y + 1.0f, 1, script, ms, ms);
    };
    m_model.GetTorchFires().SetHooks(std::move(hooks));
}

JBSurface::~JBSurface()
{
    m_course->ForgetPendingExit();
    // A GameSet calls the model's jewel manager through its board when it dies, so the jewels have
    // to go while the board and its model are still whole.
    m_course->ClearJewels();
    m_cells->DeleteDroppingJewels();
    m_model.ClearGrid();
    Unbind();
    // A board built or activated since then is the current one by now and must stay so.
    if (g_current == this)
        g_current = nullptr;
    if (m_powers->GetFireSound())
        m_powers->GetFireSound()->Stop();
    // The kinds' sets live in the surface's manager, which the base deletes
    // after these.
    m_kindManagers.clear();
}

bool JBSurface::IsOfKind(int kind) const
{
    return kind == kKind || MiniGameSurface::IsOfKind(kind);
}

// Pointer and number must both agree. Binding again hands out a new number, and Unbind sets the
// board's own to 0.
bool JBSurface::IsBound() const
{
    return g_bound == this && m_binding != 0 && m_binding == g_boundBinding;
}

// Puts this board's functions in force and takes them from any other board without telling it. If
// board A binds as 1 and board B then as 2, A is no longer bound, and A's later Unbind clears its
// own number but leaves B in force. This is why Unbind asks IsBound first.
void JBSurface::Bind()
{
    PublishBoardLuaFunctions();
    g_bound = this;
    m_binding = ++g_lastBinding;
    g_boundBinding = m_binding;
    g_current = this;
}

void JBSurface::Unbind()
{
    // Another board bound since keeps its names.
    if (IsBound()) {
        g_bound = nullptr;
        g_boundBinding = 0;
    }
    m_binding = 0;
}

JBSurface* GetBoundJewelBoard()
{
    return g_bound;
}

void JBSurface::DrawContent()
{
    MiniGameSurface::DrawContent();
    if (GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    m_frame->Draw();
}

// Brings the HUD, the store's timer mode and the Lua names in line with this board. Until
// BuildVisuals has run, m_built is false and the binding is left to it. StartAfterUpgrades comes
// before the test for a finished board, so a finished one still passes through it but gets no
// timer mode.
void JBSurface::Activate()
{
    MiniGameSurface::Activate();
    // A board shown after another was built is the one the scripts reach.
    if (m_built)
        Bind();
    g_current = this;
    std::shared_ptr<HudInterface> hud = RequireHud();
    hud->CancelJbBonus(true, false);
    SceneHud* sceneHud = FindBoardHud();
    if (sceneHud != nullptr)
        sceneHud->UpdateJbBonusButtons(true);
    // Reset is offered just in the two states in which OnMouseDown accepts a press.
    hud->SetResetButtonVisible(m_state == BoardState::kAwaitingInput || m_state == BoardState::kBusy);
    hud->SetSkipButtonVisible(false);
    StartAfterUpgrades();
    if (m_course->IsFinished())
        return;
    if (GameStateStore* store = GetGameStateStore())
        store->SetTimerMode(kTimerJewelBoard);
    if (sceneHud == nullptr)
        return;
    // The counter is stopped first and runs on only if the test below passes. It stays stopped
    // during the initial fill, before the upgrades window has been shown, and in the ending and
    // upgrades states.
    sceneHud->SetTimeCounterPaused(true);
    // Back on a running game: the time spent away is not counted.
    if (!m_model.IsInitialFill() && m_dialogs->WasUpgradesWindowShown() && m_state != BoardState::kEnding &&
        m_state != BoardState::kUpgrades) {
        sceneHud->ResetTimeCounter();
        sceneHud->SetTimeCounterPaused(false);
    }
}

// Takes back the timer mode and any bonus in hand, then pauses the board. The binding is left as
// it is, so scripts still reach this board until another one is built or activated.
void JBSurface::Deactivate()
{
    GameplaySurface::Deactivate();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->CancelJbBonus(true, false);
    if (GameStateStore* store = GetGameStateStore())
        store->SetTimerMode(kTimerNone);
    m_frame->PauseBoard();
}

// A skipped board ends through the same path as a solved one, with the flag telling the course
// which it was.
void JBSurface::Skip()
{
    MiniGameSurface::Skip();
    OnSolved(true);
}

void JBSurface::OnStart()
{
    MiniGameSurface::OnStart();
    m_course->OnStart();
}

void JBSurface::AbandonGame()
{
    m_course->AbandonGame();
}

bool JBSurface::OnSolved(bool skipped)
{
    return m_course->OnSolved(skipped);
}

void JBSurface::OnTimeUp()
{
    m_course->OnTimeUp();
}

void JBSurface::SetTimeUpCount(int count)
{
    m_course->SetTimeUpCount(uint32_t(count));
}

void JBSurface::Restart()
{
    m_course->Restart();
}

void JBSurface::ResetGoldTiles()
{
    m_cells->UpdateBoardShape();
}

// A surface without a script table or without a configuration table counts as having opaque tiles.
void JBSurface::ReadConfiguration()
{
    TLuaTable* script = GetTypeScriptTable();
    std::unique_ptr<TLuaTable> configuration =
        script != nullptr ? script->GetTable(kConfigurationTable) : nullptr;
    m_cells->SetTransparentTiles(configuration ? configuration->GetBool("transparent_tiles", false) : false);
}

// Reads the level in an order that later steps rely on: rows before the cells are numbered, and
// kinds and features before the items are loaded, since the loops below run over the lists they
// fill. Items come before animations, because LoadKindAnimations builds its names from the set
// that LoadKindItems stores in the kind.
void JBSurface::ReadLevel()
{
    TLuaTable& level = *GetVisitConfiguration();
    VisualItemManager& items = *GetItemManager();
    if (std::unique_ptr<TLuaTable> rows = level.GetTable("board_definition"))
        ForEachSubtable(*rows, [this](TLuaTable& row, unsigned i) { m_model.ReadBoardRow(row, i); });
    const str hideArt = level.GetString("hide_art", str());
    if (hideArt.IsNotEmpty())
        items.GetSet(hideArt, false)->SetEnabled(false);
    m_model.NumberCells();
    if (std::unique_ptr<TLuaTable> weights = level.GetTable("weights_table"))
        ForEachSubtable(*weights, [this](TLuaTable& entry, unsigned) { m_model.ReadJewelKind(entry); });
    m_model.ReadFeatures(level, GetName(), CurrentVisit());
    for (std::unique_ptr<JewelType>& type : m_model.GetJewelTypes())
        LoadKindItems(*type);
    // The list of obscurers may have empty places, so each one is tested here and again when the
    // animations are loaded.
    for (std::unique_ptr<JewelType>& type : m_model.GetObscurerTypes())
        if (type)
            LoadKindItems(*type);
    TLuaTable* script = GetTypeScriptTable();
    std::unique_ptr<TLuaTable> animations = script != nullptr ? script->GetTable(kAnimationsTable) : nullptr;
    // Missing animations are only logged. The kinds then keep empty tables, and
    // CreateShineAnimation returns null for them.
    if (!animations) {
        LogWarning("JEWELBOARD", Format("Surface %s has no %s: its jewels have no animations", GetName(),
                                        str(kAnimationsTable)));
    } else {
        LoadVisualItemAnimations(items, *script, "jewel_table", true, nullptr);
        for (std::unique_ptr<JewelType>& type : m_model.GetJewelTypes())
            LoadKindAnimations(*type, false);
        for (std::unique_ptr<JewelType>& type : m_model.GetObscurerTypes())
            if (type)
                LoadKindAnimations(*type, true);
    }
}

// Loads the visual items of one kind by running its items.lua. A kind named ruby is read from
// icons/jewels/jewels_ruby/, with its pictures in images/ below that. The file's result goes into
// one global that the next kind overwrites, so the table has to be used before this method
// returns. A kind that does not load is fatal, as the board cannot be filled without it.
void JBSurface::LoadKindItems(JewelType& type)
{
    TScript* script = GetGameScript();
    lua_State* L = GetGameLuaState();
    const str folder = Format(kKindFolder, type.name);
    // The stack is put back to this height after the call, so nothing the script leaves there
    // piles up from kind to kind.
    const int top = lua_gettop(L);
    const int failed =
        script->DoLuaString(Format("%s = dofile(%s)", str(kKindScript), QuoteLua(folder + "items.lua")));
    lua_settop(L, top);
    std::unique_ptr<TLuaTable> table = failed == 0 ? script->GetGlobalTable(kKindScript) : nullptr;
    if (!table)
        FatalError(Format("The items of jewel kind %s (%sitems.lua) did not load", type.name, folder));
    auto manager = std::make_unique<VisualItemManager>();
    manager->LoadItems(*table, folder + "images/", -1, false);
    type.set = manager->GetSetContaining(type.name, false);
    // The surface's manager owns the kind's sets from now on.
    VisualItemManager& items = *GetItemManager();
    // The loop runs over a copy of the map, because RemoveSet takes entries out of the manager's
    // own. A set leaves the old manager before the new one takes it, so it never has two owners.
    const VisualItemManager::SetMap sets = manager->GetSets();
    for (const auto& entry : sets) {
        manager->RemoveSet(entry.second);
        items.AddSet(entry.second, nullptr);
    }
    for (uint32_t i = 0; i < type.set->GetSlotCount(); ++i)
        if (VisualItem* item = type.set->GetItem(i))
            item->SetSelectable(true);
    type.set->SetEnabled(false);
    // The manager has given up its sets by now but is kept until the board's destructor clears the
    // list.
    m_kindManagers.push_back(std::move(manager));
}

// Looks up the animations by name: a set called ruby has ruby_shine, ruby_move and ruby_explode.
// Covers are not asked for a special one.
void JBSurface::LoadKindAnimations(JewelType& type, bool cover)
{
    const str base = type.set->GetName();
    type.shine = FindJewelAnimation(base + "_shine");
    type.move = FindJewelAnimation(base + "_move");
    type.explode = FindJewelAnimation(base + "_explode");
    if (!cover)
        type.special = FindJewelAnimation(base + "_special");
}

// Searches the script's animation list from the front and hands the first entry with this name to
// the caller, who owns it. Lua tables count from 1, hence the bounds of the loop. A name that is
// not found gives null, which leaves the kind without that animation, while an entry that is not a
// table is fatal.
std::unique_ptr<TLuaTable> JBSurface::FindJewelAnimation(const str& name) const
{
    // An entry without an animation_name reads as empty, so an empty name would match it by
    // accident.
    if (name.IsEmpty())
        return nullptr;
    TLuaTable* script = GetTypeScriptTable();
    std::unique_ptr<TLuaTable> animations = script != nullptr ? script->GetTable(kAnimationsTable) : nullptr;
    if (!animations)
        return nullptr;
    const unsigned length = animations->GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        std::unique_ptr<TLuaTable> entry = animations->GetTableAt(i);
        if (!entry)
            FatalError("Malformed animation table entry");
        if (entry->GetString("animation_name", str()) == name)
            return entry;
    }
    return nullptr;
}

// Builds what the player sees once the level has been read. The parts first take their templates
// and markers from the item manager; only then is the board marked as built and bound, so scripts
// do not get its functions while it is half made. The HUD's score, the stored time and the board's
// rectangle follow.
void JBSurface::BuildVisuals()
{
    LoadConfigurationTable();
    VisualItemManager& items = *GetItemManager();
    // Taken here rather than with the level: a visit without a level of its
    // own would otherwise leave the ring shown at its designed place, the
    // screen's corner. It goes above everything the level added.
    m_swaps->TakeSelectionMarker();
    if (m_model.GetBoard().empty() && !m_noRowsReported) {
        // Set before the warning so that building the board again does not repeat it.
        m_noRowsReported = true;
        LogWarning("JEWELBOARD", Format("Board %s has no rows for this visit: it is built empty", GetName()));
    }
    m_cells->TakeTorchTemplate();
    m_cells->UpdateBoardShape();
    VisualItemSet* overshade = items.GetSetContaining("_ef_overshade", false);
    (void)overshade;
    m_frame->TakeBonusCursors();
    m_cells->TakeGoldTemplate();
    VisualItemSetList fogs;
    items.FindSetsContaining(fogs, "ef_cloudfog");
    SetSetListEnabled(fogs, false);
    // Checks that each torch has its fog set and logs the ones that lack it; nothing is changed.
    // The names count from 1, so the torch at index 0 of a board called jb needs jb_ef_cloudfog1.
    if (m_model.HasFeature(BoardFeature::kFire))
        for (size_t i = 0; i < m_model.GetTorches().size(); ++i)
            if (items.GetSet(Format("%s_ef_cloudfog%i", GetName(), int(i + 1)), true) == nullptr)
                LogWarning("JEWELBOARD", Format("Board %s has no %s_ef_cloudfog%i: torch %i has no fog",
                                                GetName(), GetName(), int(i + 1), int(i + 1)));
    m_cells->TakeScorePopupTemplate();
    // From now on Activate binds the board again whenever it is shown.
    m_built = true;
    Bind();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(true))
        hud->UpdateScoreCounter();
    if (GameStateStore* store = GetGameStateStore())
        store->JbTimerValue->Get() = unsigned(m_model.GetBoardTime());
    m_powers->MakeCoinTimer();
    m_frame->ComputeBoardRect();
    // The phase sets are numbered from 1 to 10, and all of them start switched off.
    if (m_model.HasFeature(BoardFeature::kMoondust))
        for (uint32_t i = 1; i <= kMoonPhases; ++i)
            items.GetSet(Format("%s_ef_moonphase%i", GetName(), int(i)), false)->SetEnabled(false);
}

// Runs the Lua call at once, while QueueBoardCall leaves it to the scene's queue. Without a script
// nothing happens, and the Lua stack is put back to its old height afterwards.
void SpawnBoardParticles(float x, float y, int count, const str& script, int a, int b)
{
    TScript* lua = GetGameScript();
    if (lua == nullptr)
        return;
    lua_State* L = lua->GetOwnState();
    const int top = lua_gettop(L);
    lua->DoLuaString(Format("SpawnParticles(%f, %f, %i, '%s', %i, %i)", x, y, count, script, a, b));
    lua_settop(L, top);
}

// Queues the code under this board's name. A delay of 500 is kept as it is, and a delay of 0
// becomes 1.
void JBSurface::QueueBoardCall(const str& code, uint32_t delay) const
{
    // The queue takes nothing that is due at once: a step always waits 1 ms.
    GetSceneLogicInterface().QueueDelayedLuaCall(code, int(std::max<uint32_t>(delay, 1)), GetName(), 4,
                                                 str());
}

// The ordinary activation goes first, so its changes to the HUD are already made when the
// adventure HUD is hidden.
void PremiumJewelboardSurface::Activate()
{
    JBSurface::Activate();
    if (std::shared_ptr<HudInterface> hud = GetGameWindowInterface().GetHud(false))
        hud->HideAdventureHud();
    if (AnimationManager* animations = GetAnimationManager())
        animations->PatternHalfAnimShow("HudStatePremiumJewelboard");
}

void JBSurface::Update()
{
    MiniGameSurface::Update();
    // The board's timers hold still while it is hidden; their ends run here.
    if (GetVisibleStatus() == ElementVisibility::kHidden)
        return;
    // The coin timer is made in BuildVisuals and the hint timer when it is first started, so
    // either may still be missing here.
    if (m_powers->GetCoinTimer())
        m_powers->GetCoinTimer()->Update();
    // Jewels that GameSet::OnMoveFinished has handed over are dealt with here, in the board's
    // update rather than inside the animation's callback.
    m_model.GetJewelManager().Update();
    if (m_tips->GetHintTimer())
        m_tips->GetHintTimer()->Update();
    m_powers->UpdateSpecials();
}

// A move the base has already used, or one over a paused board, neither moves the cursor nor drags
// a jewel.
void JBSurface::OnMouseMove(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseMove(point, handled);
    if (handled || m_frame->IsPaused())
        return;
    m_frame->FollowPointer(point);
    m_swaps->DragTo(point);
}

// Presses count only while the board awaits input or is busy, and is not paused. These tests come
// before the base is called, so a refused press does not reach it.
void JBSurface::OnMouseDown(const TPoint& point, bool& handled)
{
    if (handled || (m_state != BoardState::kAwaitingInput && m_state != BoardState::kBusy) ||
        m_frame->IsPaused())
        return;
    // While the input is locked, a press does not touch the jewels; it triggers the guide named
    // JbUpgradesClose and leaves handled as it was.
    if (IsInputLocked()) {
        TriggerGuidesByName("JbUpgradesClose");
        return;
    }
    m_swaps->SetMouseHeld(true);
    GameplaySurface::OnMouseDown(point, handled);
    // Each accepted press starts the wait for a hint afresh, so a possible move shines only after
    // the player has paused for a while.
    m_tips->StartHintTimer(false);
    m_swaps->Press(point);
}

void JBSurface::OnMouseUp(const TPoint& point, bool& handled)
{
    MiniGameSurface::OnMouseUp(point, handled);
    // The button is let go whether or not the base has used the event, or a drag would carry on
    // after the release.
    m_swaps->SetMouseHeld(false);
}

void JBSurface::OnMouseLeave()
{
    MiniGameSurface::OnMouseLeave();
    // A release outside the surface may never arrive here, so leaving it ends the hold too.
    m_swaps->SetMouseHeld(false);
}

void JBSurface::StartAfterUpgrades()
{
    m_frame->StartAfterUpgrades();
}

// Deals with two keys, and with those only while the container's main slot holds a jewel board.
// The test is on the kind of surface, not on this very board, so with another sort of surface in
// that slot, or no container at all, both keys are ignored.
void JBSurface::OnKeyDown(int key, int modifiers, bool& handled)
{
    MiniGameSurface::OnKeyDown(key, modifiers, handled);
    if (key != QL50::kKeyControl && key != kFreeSwapKey)
        return;
    SurfaceContainer* container = GetBoardDialogContainer();
    const std::shared_ptr<BasicSurface> main =
        container != nullptr ? container->GetSurfaceByType(ContainerSlot::kMain, true) : nullptr;
    if (!main || !main->IsOfKind(kKind))
        return;
    if (key == QL50::kKeyControl) {
        // Pauses only a game in play; the key stays free for others.
        m_frame->PauseBoard();
    } else if (IsDeveloperMode()) {
        m_swaps->SetFreeSwapPending(1);
        handled = true;
    }
}

} // namespace zandor_interactive
