#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/logical_item.h"
#include "game/scene_logic/logical_misplaced_item.h"
#include "game/scene_logic/puzzle_logical_block.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/scene_script_arguments.h"

#include "game/core/fatal_error.h"
#include "game/core/game_state_store.h"
#include "game/core/lua_functions.h"

#include "core/platform/format.h"

#include <functional>
#include <set>
#include <tuple>
#include <utility>

namespace zandor_interactive {

using QL50::str;

namespace scene_script {

str ReadString(lua_State* L, int index)
{
    return GetLuaString(L, index);
}

} // namespace scene_script

namespace {

PuzzleLogicalSequence* g_target = nullptr;

enum class Result
{
    None,
    Bool,
    Unsigned,
    Int,
    Str,
};

int PushNeutral(lua_State* L, Result result)
{
    switch (result) {
    case Result::None:
        return 0;
    case Result::Bool:
        lua_pushboolean(L, 0);
        return 1;
    case Result::Unsigned:
    case Result::Int:
        lua_pushnumber(L, 0);
        return 1;
    case Result::Str:
        lua_pushstring(L, "");
        return 1;
    }
    return 0;
}

template <class R> constexpr Result ResultOf()
{
    if constexpr (std::is_void_v<R>)
        return Result::None;
    else if constexpr (std::is_same_v<R, bool>)
        return Result::Bool;
    else if constexpr (std::is_same_v<R, unsigned>)
        return Result::Unsigned;
    else if constexpr (std::is_same_v<R, int>)
        return Result::Int;
    else
        return Result::Str;
}

using SceneCall = int (*)(lua_State*, PuzzleLogicalSequence&);

// A member of the helper called with its Lua arguments, read in order.
template <auto Member> struct HelperCall;

template <class R, class... A, R (ScriptHelper::*Member)(A...)> struct HelperCall<Member>
{
    template <size_t... I> static int Call(lua_State* L, ScriptHelper& helper, std::index_sequence<I...>)
    {
        std::tuple<A...> arguments{scene_script::Read<A>(L, int(I) + 1)...};
        if constexpr (std::is_void_v<R>) {
            std::apply([&helper](auto&&... values) { std::invoke(Member, helper, std::move(values)...); },
                       std::move(arguments));
            return 0;
        } else {
            scene_script::Push(L, std::apply(
                                      [&helper](auto&&... values) -> R {
                                          return std::invoke(Member, helper, std::move(values)...);
                                      },
                                      std::move(arguments)));
            return 1;
        }
    }

    static int Run(lua_State* L, PuzzleLogicalSequence& sequence)
    {
        ScriptHelper* helper = sequence.GetScriptHelper();
        if (helper == nullptr)
            return PushNeutral(L, ResultOf<R>());
        return Call(L, *helper, std::index_sequence_for<A...>());
    }
};

int DuringInit(lua_State* L, PuzzleLogicalSequence& sequence)
{
    lua_pushboolean(L, sequence.DuringInit() ? 1 : 0);
    return 1;
}

struct SceneFunction
{
    const char* name;
    Result result;
    SceneFunctionStage stage;
    // Null: not available yet.
    SceneCall call;
};

constexpr SceneFunctionStage kScene = SceneFunctionStage::Scene;
constexpr Result N = Result::None;
constexpr Result B = Result::Bool;
constexpr Result U = Result::Unsigned;
constexpr Result I = Result::Int;
constexpr Result S = Result::Str;

// Every scene function, with its result type.
const SceneFunction kFunctions[] = {
    {"DuringInit", B, SceneFunctionStage::Sequence, &DuringInit},
    {"SpawnParticles", N, SceneFunctionStage::Helper, nullptr},
    // Logical items and their states.
    {"GetLOState", U, kScene, &HelperCall<&ScriptHelper::GetLOState>::Run},
    {"SetLOState", N, kScene, &HelperCall<&ScriptHelper::SetLOState>::Run},
    {"DelaySetLOState", N, kScene, &HelperCall<&ScriptHelper::DelaySetLOState>::Run},
    {"RotateState", N, kScene, nullptr},
    {"LevelItem", N, kScene, nullptr},
    {"SetItemInt", N, kScene, &HelperCall<&ScriptHelper::SetItemInt>::Run},
    {"SetItemFloat", N, kScene, &HelperCall<&ScriptHelper::SetItemFloat>::Run},
    {"GetItemInt", U, kScene, &HelperCall<&ScriptHelper::GetItemInt>::Run},
    {"Notify", N, kScene, nullptr},
    {"DelayedNotify", N, kScene, &HelperCall<&ScriptHelper::DelayedNotify>::Run},
    {"ClickOnLo", N, kScene, nullptr},
    {"SetInteresting", N, kScene, nullptr},
    {"SetTutorial", N, kScene, nullptr},
    {"SetPickable", N, kScene, &HelperCall<&ScriptHelper::SetPickable>::Run},
    {"SetPlacable", N, kScene, nullptr},
    {"SetMisplacedBlocking", N, kScene, &HelperCall<&ScriptHelper::SetMisplacedBlocking>::Run},
    {"SetSceneParameter", N, kScene, nullptr},
    {"IsHOScreenCompleted", B, kScene, nullptr},
    {"HoSceneEmpty", B, kScene, nullptr},
    {"RegisterForClicks", N, kScene, &HelperCall<&ScriptHelper::RegisterForClicks>::Run},
    {"UnRegisterForClicks", N, kScene, &HelperCall<&ScriptHelper::UnRegisterForClicks>::Run},
    {"RegisterForMO", N, kScene, &HelperCall<&ScriptHelper::RegisterForMO>::Run},
    {"UnRegisterForMO", N, kScene, &HelperCall<&ScriptHelper::UnRegisterForMO>::Run},
    {"IsAnythingAttachedOnMouse", B, kScene, nullptr},
    {"MakeCurrentJBShardControllerEnabled", N, kScene, nullptr},
    {"SpawnPlacementsParticles", N, kScene, nullptr},
    {"GimmeInventory", N, kScene, &HelperCall<&ScriptHelper::GimmeInventory>::Run},
    {"ToggleActiveItems", N, kScene, nullptr},
    // Scenes, zoom-ins and areas.
    {"EnterZoomin", N, kScene, &HelperCall<&ScriptHelper::EnterZoomin>::Run},
    {"EnterArea", N, kScene, &HelperCall<&ScriptHelper::EnterArea>::Run},
    {"PrecacheAndSwitchTo", N, kScene, &HelperCall<&ScriptHelper::PrecacheAndSwitchTo>::Run},
    {"Precache", N, kScene, &HelperCall<&ScriptHelper::Precache>::Run},
    {"LeaveBackFrom", N, kScene, &HelperCall<&ScriptHelper::LeaveBackFrom>::Run},
    {"DelayedLeaveBackFrom", N, kScene, &HelperCall<&ScriptHelper::DelayedLeaveBackFrom>::Run},
    {"LeaveBackFromHo", N, kScene, &HelperCall<&ScriptHelper::LeaveBackFromHo>::Run},
    {"CloseZoomin", N, kScene, &HelperCall<&ScriptHelper::CloseZoomin>::Run},
    {"DeactivateZoominWhenOnTop", N, kScene, &HelperCall<&ScriptHelper::DeactivateZoominWhenOnTop>::Run},
    {"DelayCloseZoomin", N, kScene, &HelperCall<&ScriptHelper::DelayCloseZoomin>::Run},
    {"InScene", B, kScene, &HelperCall<&ScriptHelper::InScene>::Run},
    {"ZoominActive", B, kScene, &HelperCall<&ScriptHelper::ZoominActive>::Run},
    {"SwitchToAdvZoomin", N, kScene, nullptr},
    {"RoundEnded", N, kScene, &HelperCall<&ScriptHelper::RoundEnded>::Run},
    {"StartScrollingPuzzle", N, kScene, nullptr},
    {"ResetParalax", N, kScene, nullptr},
    {"ShowGoParticle", N, kScene, nullptr},
    {"IndexCardClicked", N, kScene, nullptr},
    // Visual-item sets.
    {"SetVSEnabled", N, kScene, nullptr},
    {"GetVSState", U, kScene, nullptr},
    {"SetVisualItemSetEnabled", N, kScene, nullptr},
    {"IsVisualItemSetEnabled", B, kScene, nullptr},
    {"DelaySetVisualItemSetEnabled", N, kScene, nullptr},
    {"DelayedEnableIfNotEnabled", N, kScene, nullptr},
    {"ShiftVS", N, kScene, nullptr},
    {"SyncVS", N, kScene, nullptr},
    {"ChangeXYPosition", N, kScene, nullptr},
    {"SetVSScale", N, kScene, nullptr},
    {"SetClippingRectangle", N, kScene, nullptr},
    {"IsPointOnItem", B, kScene, nullptr},
    {"IsItemOverItem", B, kScene, nullptr},
    {"GetCenterX", U, kScene, nullptr},
    {"GetCenterY", U, kScene, nullptr},
    {"OnActiveSurface", B, kScene, nullptr},
    {"CreateUniqueMovementTo", N, kScene, nullptr},
    {"DoClearMovements", N, kScene, nullptr},
    {"SetVSTintColor", N, kScene, nullptr},
    {"SetVSText", N, kScene, nullptr},
    // Animations, particles and effects.
    {"HandleAnimation", N, kScene, nullptr},
    {"HandleAnimationSeek", N, kScene, nullptr},
    {"DelayHandleAnimation", N, kScene, &HelperCall<&ScriptHelper::DelayHandleAnimation>::Run},
    {"GetAnimState", U, kScene, nullptr},
    {"SetAnimationSpeed", N, kScene, nullptr},
    {"PatternHalfAnimShow", N, kScene, nullptr},
    {"PatternHalfAnimHide", N, kScene, nullptr},
    {"SpawnParticlesOn", N, kScene, nullptr},
    {"TransferParticles", N, kScene, nullptr},
    {"StartParticleGeneration", N, kScene, nullptr},
    {"StopParticleGeneration", N, kScene, nullptr},
    {"FlashBang", N, kScene, nullptr},
    {"DebrisShake", N, kScene, nullptr},
    // Mouse, cursor, HUD, guides and dialogues.
    {"IsMouseHeld", B, kScene, nullptr},
    {"GetMousePositionX", U, kScene, nullptr},
    {"GetMousePositionY", U, kScene, nullptr},
    {"GetMouseHoldingTime", U, kScene, nullptr},
    {"ChangeCursor", N, kScene, nullptr},
    {"CurrentCursor", S, kScene, nullptr},
    {"ShowHudEntry", N, kScene, nullptr},
    {"GetHudVisibility", B, kScene, nullptr},
    {"SetHudVisibility", N, kScene, nullptr},
    {"SetAdvHudStayDuration", N, kScene, nullptr},
    {"PauseCounter", N, kScene, nullptr},
    {"ShowTooltipAt", N, kScene, nullptr},
    {"ShowGuide", N, kScene, nullptr},
    {"DelayShowGuide", N, kScene, &HelperCall<&ScriptHelper::DelayShowGuide>::Run},
    {"ControllerBlockedDialog", N, kScene, nullptr},
    {"ShowMessageBox", N, kScene, nullptr},
    {"ShowDialogue", N, kScene, nullptr},
    {"ShowDialogueWithCallback", N, kScene, nullptr},
    {"ShowChapterTallyDialogue", N, kScene, nullptr},
    {"ShowPremiumMenu", N, kScene, nullptr},
    {"ShowMinigameDescribtion", N, kScene, nullptr},
    {"CoinAdded", N, kScene, nullptr},
    {"JewelAdded", N, kScene, nullptr},
    {"SpecialAdded", N, kScene, nullptr},
    {"AddToJewels", N, kScene, nullptr},
    // Sound, time, text and delayed calls.
    {"SetMusicPackage", N, kScene, nullptr},
    {"StopAmbientMusic", N, kScene, nullptr},
    {"MuteLoopedSound", N, kScene, nullptr},
    {"GetActualTime", U, kScene, nullptr},
    {"Localize", S, kScene, nullptr},
    {"WriteRequest", N, kScene, &HelperCall<&ScriptHelper::WriteRequest>::Run},
    {"GetRandomIntFromRange", I, kScene, nullptr},
    {"Modulo", U, kScene, nullptr},
    {"Condition", I, kScene, nullptr},
    {"IsCheating", B, kScene, nullptr},
    {"DelayedLuaCall", N, kScene, &HelperCall<&ScriptHelper::DelayedLuaCall>::Run},
    {"PriorityDelayedLuaCall", N, kScene, &HelperCall<&ScriptHelper::PriorityDelayedLuaCall>::Run},
    {"DelayedSurfaceLuaCall", N, kScene, &HelperCall<&ScriptHelper::DelayedSurfaceLuaCall>::Run},
    {"DelayedParametricLuaCall", N, kScene, &HelperCall<&ScriptHelper::DelayedParametricLuaCall>::Run},
    {"DelayedImportantParametricLuaCall", N, kScene, &HelperCall<&ScriptHelper::DelayedImportantParametricLuaCall>::Run},
    // Debugging and tools.
    {"ToogleDebugDraw", N, kScene, nullptr},
    {"ToogleIgnorePauseWindow", N, kScene, nullptr},
    {"SaveMotionsOnActivatedSurface", N, kScene, nullptr},
    {"LoadMotionsIntoActivatedSurface", N, kScene, nullptr},
    {"RaiseTextureRegenerate", N, kScene, nullptr},
    {"SetTestingWallpaper", N, kScene, nullptr},
    {"SetTestingScreensaver", N, kScene, nullptr},
    {"PreviewTestingScreensaver", N, kScene, nullptr},
    {"ExitNoSwitchToRunningState", N, kScene, nullptr},
    {"DumpJournalCurrentArticleName", N, kScene, nullptr},
    {"DebugReloadJournal", N, kScene, nullptr},
    {"DebugGameFinishedReset", N, kScene, nullptr},
    {"DebugSwitchToCharacterJournal", N, kScene, nullptr},
};

// The closure's upvalue: the table entry, which lives as long as the
// program. The sequence is looked up through the handle at every call.
int SceneThunk(lua_State* L)
{
    const SceneFunction* function = *static_cast<const SceneFunction**>(lua_touserdata(L, lua_upvalueindex(1)));
    if (g_target == nullptr)
        return PushNeutral(L, function->result);
    if (function->call == nullptr) {
        static std::set<const SceneFunction*> reported;
        if (reported.insert(function).second)
            LogWarning("SCRIPT", QL50::Format("Scene function %s is not available", function->name));
        return PushNeutral(L, function->result);
    }
    return function->call(L, *g_target);
}

} // namespace

std::vector<const char*> GetSceneFunctionNames()
{
    std::vector<const char*> names;
    for (const SceneFunction& function : kFunctions)
        names.push_back(function.name);
    return names;
}

std::vector<const char*> GetSceneFunctionNames(SceneFunctionStage stage)
{
    std::vector<const char*> names;
    for (const SceneFunction& function : kFunctions)
        if (function.stage == stage)
            names.push_back(function.name);
    return names;
}

void PublishSceneFunctions(SceneFunctionStage stage)
{
    if (GetGameScript() == nullptr)
        return;
    lua_State* L = GetGameLuaState();
    for (const SceneFunction& function : kFunctions) {
        if (function.stage != stage)
            continue;
        *static_cast<const SceneFunction**>(lua_newuserdata(L, sizeof(const SceneFunction*))) = &function;
        RegisterLuaFunction(function.name, &SceneThunk, 1);
    }
}

void WithdrawSceneFunctions(SceneFunctionStage stage)
{
    for (const SceneFunction& function : kFunctions)
        if (function.stage == stage)
            UnregisterLuaFunction(function.name);
}

void SetSceneFunctionTarget(PuzzleLogicalSequence* sequence)
{
    g_target = sequence;
}

PuzzleLogicalSequence* GetSceneFunctionTarget()
{
    return g_target;
}

ScriptHelper::ScriptHelper(PuzzleLogicalSequence* sequence) : m_sequence(sequence)
{
    PublishSceneFunctions(SceneFunctionStage::Helper);
}

ScriptHelper::~ScriptHelper() = default;

void ScriptHelper::RegisterSceneFunctions()
{
    if (m_sceneFunctionsPublished)
        return;
    PublishSceneFunctions(SceneFunctionStage::Scene);
    m_sceneFunctionsPublished = true;
}

void ScriptHelper::ClearSceneFunctions()
{
    WithdrawSceneFunctions(SceneFunctionStage::Helper);
    WithdrawSceneFunctions(SceneFunctionStage::Scene);
    m_sceneFunctionsPublished = false;
}

LogicalItem* ScriptHelper::FindLogicalItem(const str& name, bool silent) const
{
    PuzzleLogicalBlock* block = m_sequence != nullptr ? m_sequence->GetCurrentBlock() : nullptr;
    LogicalItem* item = block != nullptr ? block->FindItem(name) : nullptr;
    if (item == nullptr && !silent)
        LogWarning("SCRIPT", QL50::Format("Logical item %s not found!", name));
    return item;
}

unsigned ScriptHelper::GetLOState(str name)
{
    const LogicalItem* item = FindLogicalItem(name, true);
    return item != nullptr ? item->GetState() : 0;
}

void ScriptHelper::SetLOState(str name, unsigned state)
{
    if (LogicalItem* item = FindLogicalItem(name, true))
        item->SetState(int(state), true);
}

void ScriptHelper::SetPickable(str name, bool pickable)
{
    if (auto* object = dynamic_cast<LogicalMisplacedItem*>(FindLogicalItem(name, true)))
        object->SetPickable(pickable);
}

void ScriptHelper::SetMisplacedBlocking(bool blocking)
{
    if (GameStateStore* store = GetGameStateStore())
        store->MisplacedBlocking->Get() = blocking;
}

void ScriptHelper::GimmeInventory()
{
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        if (PuzzleLogicalBlock* block = sequence->GetCurrentBlock())
            block->GiveInventoryItems();
}

void ScriptHelper::RoundEnded(str area)
{
    GameStateStore* store = GetGameStateStore();
    if (store != nullptr && store->HasAreaItemList(area))
        store->RemoveAreaItemList(area);
}

void ScriptHelper::ShowInterestingPlaces(uint32_t)
{
}

} // namespace zandor_interactive
