/*
 * Binds a fixed table of C++ calls to Lua globals and implements some of the helper members behind
 * them. PublishSceneFunctions registers one stage of the table, each global being the same
 * SceneThunk with a pointer to its own entry. A script call then runs from SceneThunk through
 * HelperCall::Run, which finds the helper of the target sequence, reads the arguments, calls the
 * member and pushes its result. The target is a single shared pointer, so publishing alone is not
 * enough: until SetSceneFunctionTarget names a sequence, the globals give neutral answers. The
 * game script must exist before a stage is published.
 */
#include "game/scene_logic/script_helper.h"

#include "game/scene_logic/logical_area_item.h"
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

// The one sequence that the published functions act on. It is not owned here, and SceneThunk
// dereferences it whenever it is not null, so it has to be set back to null before that sequence
// is destroyed.
PuzzleLogicalSequence* g_target = nullptr;

enum class Result
{
    None,
    Bool,
    Unsigned,
    Int,
    Str,
};

// Returns how many values it pushed, which is what Lua expects from a C function, so callers can
// return its result directly. None gives 0 and the other kinds give 1, so a script that uses the
// answer in an expression gets a boolean, number or string rather than nil.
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
        // Both integer kinds share this branch because the value reaches Lua as a plain number
        // either way.
        lua_pushnumber(L, 0);
        return 1;
    case Result::Str:
        lua_pushstring(L, "");
        return 1;
    }
    // Reached only for a value outside the enumeration; nothing has been pushed, so the count is
    // 0.
    return 0;
}

// Maps a member's return type to its Result at compile time. The comparisons are exact, and
// whatever is not void, bool, unsigned or int counts as Str: a member returning float would
// compile and have "" as its neutral answer, so a new return type needs its own branch here.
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

// Takes the return type R and the parameter types A apart from the member pointer itself, so a
// table row needs only the member's name. The pattern matches non-const, non-overloaded members of
// ScriptHelper; a const member finds no definition and fails to compile.
template <class R, class... A, R (ScriptHelper::*Member)(A...)> struct HelperCall<Member>
{
    template <size_t... I> static int Call(lua_State* L, ScriptHelper& helper, std::index_sequence<I...>)
    {
        std::tuple<A...> arguments{scene_script::Read<A>(L, int(I) + 1)...};
        if constexpr (std::is_void_v<R>) {
            // The tuple is given up as an rvalue and its elements are moved on, so strings reach
            // the by-value parameters without another copy.
            std::apply([&helper](auto&&... values) { std::invoke(Member, helper, std::move(values)...); },
                       std::move(arguments));
            return 0;
        } else {
            // The lambda states its return type R so that Push sees exactly the member's type. The
            // 1 returned below relies on Push leaving one value on the Lua stack.
            scene_script::Push(L, std::apply(
                                      [&helper](auto&&... values) -> R {
                                          return std::invoke(Member, helper, std::move(values)...);
                                      },
                                      std::move(arguments)));
            return 1;
        }
    }

    // The function whose address goes into the table. Its signature is the same for every member,
    // which lets members with different parameters share the SceneCall type.
    static int Run(lua_State* L, PuzzleLogicalSequence& sequence)
    {
        // A sequence can be the target while it has no helper. The answer is then the same neutral
        // value that SceneThunk gives without a target, provided the result column of the table
        // agrees with R.
        ScriptHelper* helper = sequence.GetScriptHelper();
        if (helper == nullptr)
            return PushNeutral(L, ResultOf<R>());
        return Call(L, *helper, std::index_sequence_for<A...>());
    }
};

// Asks the sequence directly and not its helper, so it gives a real answer even when
// GetScriptHelper returns null.
int DuringInit(lua_State* L, PuzzleLogicalSequence& sequence)
{
    lua_pushboolean(L, sequence.DuringInit() ? 1 : 0);
    return 1;
}

// One row of the table. Published closures keep the address of their row, so rows must stay at a
// fixed place for as long as a script can call them.
struct SceneFunction
{
    // The name of the Lua global. The rows use string literals, so the pointer can be handed out
    // without copying.
    const char* name;
    // Must match the return type of the member in call. Nothing compares the two, and a mismatch
    // would make the neutral answer depend on whether the sequence or the helper is missing.
    Result result;
    // Decides which PublishSceneFunctions and WithdrawSceneFunctions calls include this row.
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
    {"SpawnParticles", N, SceneFunctionStage::Helper, &HelperCall<&ScriptHelper::SpawnParticles>::Run},
    // Logical items and their states.
    {"GetLOState", U, kScene, &HelperCall<&ScriptHelper::GetLOState>::Run},
    {"SetLOState", N, kScene, &HelperCall<&ScriptHelper::SetLOState>::Run},
    {"DelaySetLOState", N, kScene, &HelperCall<&ScriptHelper::DelaySetLOState>::Run},
    {"RotateState", N, kScene, &HelperCall<&ScriptHelper::RotateState>::Run},
    {"LevelItem", N, kScene, &HelperCall<&ScriptHelper::LevelItem>::Run},
    {"SetItemInt", N, kScene, &HelperCall<&ScriptHelper::SetItemInt>::Run},
    {"SetItemFloat", N, kScene, &HelperCall<&ScriptHelper::SetItemFloat>::Run},
    {"GetItemInt", U, kScene, &HelperCall<&ScriptHelper::GetItemInt>::Run},
    {"Notify", N, kScene, &HelperCall<&ScriptHelper::Notify>::Run},
    {"DelayedNotify", N, kScene, &HelperCall<&ScriptHelper::DelayedNotify>::Run},
    {"ClickOnLo", N, kScene, &HelperCall<&ScriptHelper::ClickOnLo>::Run},
    {"SetInteresting", N, kScene, &HelperCall<&ScriptHelper::SetInteresting>::Run},
    {"SetTutorial", N, kScene, &HelperCall<&ScriptHelper::SetTutorial>::Run},
    {"SetPickable", N, kScene, &HelperCall<&ScriptHelper::SetPickable>::Run},
    {"SetPlacable", N, kScene, &HelperCall<&ScriptHelper::SetPlacable>::Run},
    {"SetMisplacedBlocking", N, kScene, &HelperCall<&ScriptHelper::SetMisplacedBlocking>::Run},
    {"SetSceneParameter", N, kScene, &HelperCall<&ScriptHelper::SetSceneParameter>::Run},
    {"IsHOScreenCompleted", B, kScene, &HelperCall<&ScriptHelper::IsHOScreenCompleted>::Run},
    {"HoSceneEmpty", B, kScene, &HelperCall<&ScriptHelper::HoSceneEmpty>::Run},
    {"RegisterForClicks", N, kScene, &HelperCall<&ScriptHelper::RegisterForClicks>::Run},
    {"UnRegisterForClicks", N, kScene, &HelperCall<&ScriptHelper::UnRegisterForClicks>::Run},
    {"RegisterForMO", N, kScene, &HelperCall<&ScriptHelper::RegisterForMO>::Run},
    {"UnRegisterForMO", N, kScene, &HelperCall<&ScriptHelper::UnRegisterForMO>::Run},
    {"IsAnythingAttachedOnMouse", B, kScene, &HelperCall<&ScriptHelper::IsAnythingAttachedOnMouse>::Run},
    {"MakeCurrentJBShardControllerEnabled", N, kScene,
     &HelperCall<&ScriptHelper::MakeCurrentJBShardControllerEnabled>::Run},
    {"SpawnPlacementsParticles", N, kScene, &HelperCall<&ScriptHelper::SpawnPlacementsParticles>::Run},
    {"GimmeInventory", N, kScene, &HelperCall<&ScriptHelper::GimmeInventory>::Run},
    {"ToggleActiveItems", N, kScene, &HelperCall<&ScriptHelper::ToggleActiveItems>::Run},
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
    {"SwitchToAdvZoomin", N, kScene, &HelperCall<&ScriptHelper::SwitchToAdvZoomin>::Run},
    {"RoundEnded", N, kScene, &HelperCall<&ScriptHelper::RoundEnded>::Run},
    {"StartScrollingPuzzle", N, kScene, &HelperCall<&ScriptHelper::StartScrollingPuzzle>::Run},
    {"ResetParalax", N, kScene, &HelperCall<&ScriptHelper::ResetParalax>::Run},
    {"ShowGoParticle", N, kScene, &HelperCall<&ScriptHelper::ShowGoParticle>::Run},
    {"IndexCardClicked", N, kScene, &HelperCall<&ScriptHelper::IndexCardClicked>::Run},
    // Visual-item sets.
    {"SetVSEnabled", N, kScene, &HelperCall<&ScriptHelper::SetVSEnabled>::Run},
    {"GetVSState", U, kScene, &HelperCall<&ScriptHelper::GetVSState>::Run},
    {"SetVisualItemSetEnabled", N, kScene, &HelperCall<&ScriptHelper::SetVisualItemSetEnabled>::Run},
    {"IsVisualItemSetEnabled", B, kScene, &HelperCall<&ScriptHelper::IsVisualItemSetEnabled>::Run},
    {"DelaySetVisualItemSetEnabled", N, kScene,
     &HelperCall<&ScriptHelper::DelaySetVisualItemSetEnabled>::Run},
    {"DelayedEnableIfNotEnabled", N, kScene, &HelperCall<&ScriptHelper::DelayedEnableIfNotEnabled>::Run},
    {"ShiftVS", N, kScene, &HelperCall<&ScriptHelper::ShiftVS>::Run},
    {"SyncVS", N, kScene, &HelperCall<&ScriptHelper::SyncVS>::Run},
    {"ChangeXYPosition", N, kScene, &HelperCall<&ScriptHelper::ChangeXYPosition>::Run},
    {"SetVSScale", N, kScene, &HelperCall<&ScriptHelper::SetVSScale>::Run},
    {"SetClippingRectangle", N, kScene, &HelperCall<&ScriptHelper::SetClippingRectangle>::Run},
    {"IsPointOnItem", B, kScene, &HelperCall<&ScriptHelper::IsPointOnItem>::Run},
    {"IsItemOverItem", B, kScene, &HelperCall<&ScriptHelper::IsItemOverItem>::Run},
    {"GetCenterX", U, kScene, &HelperCall<&ScriptHelper::GetCenterX>::Run},
    {"GetCenterY", U, kScene, &HelperCall<&ScriptHelper::GetCenterY>::Run},
    {"OnActiveSurface", B, kScene, &HelperCall<&ScriptHelper::OnActiveSurface>::Run},
    {"CreateUniqueMovementTo", N, kScene, &HelperCall<&ScriptHelper::CreateUniqueMovementTo>::Run},
    {"DoClearMovements", N, kScene, &HelperCall<&ScriptHelper::DoClearMovements>::Run},
    {"SetVSTintColor", N, kScene, &HelperCall<&ScriptHelper::SetVSTintColor>::Run},
    {"SetVSText", N, kScene, &HelperCall<&ScriptHelper::SetVSText>::Run},
    // Animations, particles and effects.
    {"HandleAnimation", N, kScene, &HelperCall<&ScriptHelper::HandleAnimation>::Run},
    {"HandleAnimationSeek", N, kScene, &HelperCall<&ScriptHelper::HandleAnimationSeek>::Run},
    {"DelayHandleAnimation", N, kScene, &HelperCall<&ScriptHelper::DelayHandleAnimation>::Run},
    {"GetAnimState", U, kScene, &HelperCall<&ScriptHelper::GetAnimState>::Run},
    {"SetAnimationSpeed", N, kScene, &HelperCall<&ScriptHelper::SetAnimationSpeed>::Run},
    {"PatternHalfAnimShow", N, kScene, &HelperCall<&ScriptHelper::PatternHalfAnimShow>::Run},
    {"PatternHalfAnimHide", N, kScene, &HelperCall<&ScriptHelper::PatternHalfAnimHide>::Run},
    {"SpawnParticlesOn", N, kScene, &HelperCall<&ScriptHelper::SpawnParticlesOn>::Run},
    {"TransferParticles", N, kScene, &HelperCall<&ScriptHelper::TransferParticles>::Run},
    {"StartParticleGeneration", N, kScene, &HelperCall<&ScriptHelper::StartParticleGeneration>::Run},
    {"StopParticleGeneration", N, kScene, &HelperCall<&ScriptHelper::StopParticleGeneration>::Run},
    {"FlashBang", N, kScene, &HelperCall<&ScriptHelper::FlashBang>::Run},
    {"DebrisShake", N, kScene, &HelperCall<&ScriptHelper::DebrisShake>::Run},
    // Mouse, cursor, HUD, guides and dialogues.
    {"IsMouseHeld", B, kScene, &HelperCall<&ScriptHelper::IsMouseHeld>::Run},
    {"GetMousePositionX", U, kScene, &HelperCall<&ScriptHelper::GetMousePositionX>::Run},
    {"GetMousePositionY", U, kScene, &HelperCall<&ScriptHelper::GetMousePositionY>::Run},
    {"GetMouseHoldingTime", U, kScene, &HelperCall<&ScriptHelper::GetMouseHoldingTime>::Run},
    {"ChangeCursor", N, kScene, &HelperCall<&ScriptHelper::ChangeCursor>::Run},
    {"CurrentCursor", S, kScene, &HelperCall<&ScriptHelper::CurrentCursor>::Run},
    {"ShowHudEntry", N, kScene, &HelperCall<&ScriptHelper::ShowHudEntry>::Run},
    {"GetHudVisibility", B, kScene, &HelperCall<&ScriptHelper::GetHudVisibility>::Run},
    {"SetHudVisibility", N, kScene, &HelperCall<&ScriptHelper::SetHudVisibility>::Run},
    {"SetAdvHudStayDuration", N, kScene, &HelperCall<&ScriptHelper::SetAdvHudStayDuration>::Run},
    {"PauseCounter", N, kScene, &HelperCall<&ScriptHelper::PauseCounter>::Run},
    {"ShowTooltipAt", N, kScene, &HelperCall<&ScriptHelper::ShowTooltipAt>::Run},
    {"ShowGuide", N, kScene, &HelperCall<&ScriptHelper::ShowGuide>::Run},
    {"DelayShowGuide", N, kScene, &HelperCall<&ScriptHelper::DelayShowGuide>::Run},
    {"ControllerBlockedDialog", N, kScene, &HelperCall<&ScriptHelper::ControllerBlockedDialog>::Run},
    {"ShowMessageBox", N, kScene, &HelperCall<&ScriptHelper::ShowMessageBox>::Run},
    {"ShowDialogue", N, kScene, &HelperCall<&ScriptHelper::ShowDialogue>::Run},
    {"ShowDialogueWithCallback", N, kScene, &HelperCall<&ScriptHelper::ShowDialogueWithCallback>::Run},
    {"ShowChapterTallyDialogue", N, kScene, &HelperCall<&ScriptHelper::ShowChapterTallyDialogue>::Run},
    {"ShowPremiumMenu", N, kScene, &HelperCall<&ScriptHelper::ShowPremiumMenu>::Run},
    {"ShowMinigameDescribtion", N, kScene, &HelperCall<&ScriptHelper::ShowMinigameDescribtion>::Run},
    {"CoinAdded", N, kScene, &HelperCall<&ScriptHelper::CoinAdded>::Run},
    {"JewelAdded", N, kScene, &HelperCall<&ScriptHelper::JewelAdded>::Run},
    {"SpecialAdded", N, kScene, &HelperCall<&ScriptHelper::SpecialAdded>::Run},
    {"AddToJewels", N, kScene, &HelperCall<&ScriptHelper::AddToJewels>::Run},
    // Sound, time, text and delayed calls.
    {"SetMusicPackage", N, kScene, &HelperCall<&ScriptHelper::SetMusicPackage>::Run},
    {"StopAmbientMusic", N, kScene, &HelperCall<&ScriptHelper::StopAmbientMusic>::Run},
    {"MuteLoopedSound", N, kScene, &HelperCall<&ScriptHelper::MuteLoopedSound>::Run},
    {"GetActualTime", U, kScene, &HelperCall<&ScriptHelper::GetActualTime>::Run},
    {"Localize", S, kScene, &HelperCall<&ScriptHelper::Localize>::Run},
    {"WriteRequest", N, kScene, &HelperCall<&ScriptHelper::WriteRequest>::Run},
    {"GetRandomIntFromRange", I, kScene, &HelperCall<&ScriptHelper::GetRandomIntFromRange>::Run},
    {"Modulo", U, kScene, &HelperCall<&ScriptHelper::Modulo>::Run},
    {"Condition", I, kScene, &HelperCall<&ScriptHelper::Condition>::Run},
    {"IsCheating", B, kScene, &HelperCall<&ScriptHelper::IsCheating>::Run},
    {"DelayedLuaCall", N, kScene, &HelperCall<&ScriptHelper::DelayedLuaCall>::Run},
    {"PriorityDelayedLuaCall", N, kScene, &HelperCall<&ScriptHelper::PriorityDelayedLuaCall>::Run},
    {"DelayedSurfaceLuaCall", N, kScene, &HelperCall<&ScriptHelper::DelayedSurfaceLuaCall>::Run},
    {"DelayedParametricLuaCall", N, kScene, &HelperCall<&ScriptHelper::DelayedParametricLuaCall>::Run},
    {"DelayedImportantParametricLuaCall", N, kScene,
     &HelperCall<&ScriptHelper::DelayedImportantParametricLuaCall>::Run},
    // Debugging and tools.
    {"ToogleDebugDraw", N, kScene, &HelperCall<&ScriptHelper::ToogleDebugDraw>::Run},
    {"ToogleIgnorePauseWindow", N, kScene, &HelperCall<&ScriptHelper::ToogleIgnorePauseWindow>::Run},
    {"SaveMotionsOnActivatedSurface", N, kScene,
     &HelperCall<&ScriptHelper::SaveMotionsOnActivatedSurface>::Run},
    {"LoadMotionsIntoActivatedSurface", N, kScene,
     &HelperCall<&ScriptHelper::LoadMotionsIntoActivatedSurface>::Run},
    {"RaiseTextureRegenerate", N, kScene, &HelperCall<&ScriptHelper::RaiseTextureRegenerate>::Run},
    {"SetTestingWallpaper", N, kScene, &HelperCall<&ScriptHelper::SetTestingWallpaper>::Run},
    {"SetTestingScreensaver", N, kScene, &HelperCall<&ScriptHelper::SetTestingScreensaver>::Run},
    {"PreviewTestingScreensaver", N, kScene, &HelperCall<&ScriptHelper::PreviewTestingScreensaver>::Run},
    {"ExitNoSwitchToRunningState", N, kScene, &HelperCall<&ScriptHelper::ExitNoSwitchToRunningState>::Run},
    {"DumpJournalCurrentArticleName", N, kScene,
     &HelperCall<&ScriptHelper::DumpJournalCurrentArticleName>::Run},
    {"DebugReloadJournal", N, kScene, &HelperCall<&ScriptHelper::DebugReloadJournal>::Run},
    {"DebugGameFinishedReset", N, kScene, &HelperCall<&ScriptHelper::DebugGameFinishedReset>::Run},
    {"DebugSwitchToCharacterJournal", N, kScene,
     &HelperCall<&ScriptHelper::DebugSwitchToCharacterJournal>::Run},
};

// The closure's upvalue: the table entry, which lives as long as the
// program. The sequence is looked up through the handle at every call.
int SceneThunk(lua_State* L)
{
    // The upvalue is a block of Lua memory that holds a pointer to the entry, not the entry
    // itself. lua_touserdata returns the address of that block, hence the pointer to pointer and
    // the extra dereference.
    const SceneFunction* function =
        *static_cast<const SceneFunction**>(lua_touserdata(L, lua_upvalueindex(1)));
    // Has to come before the call below, which dereferences the target. A closure that a script
    // stored in its own variable survives the withdrawal of the global and still arrives here.
    if (g_target == nullptr)
        return PushNeutral(L, function->result);
    if (function->call == nullptr) {
        // Shared by all closures and kept until the program ends, so an entry is reported once per
        // run and not once per scene. insert returns true in second only when the entry was not in
        // the set yet.
        static std::set<const SceneFunction*> reported;
        if (reported.insert(function).second)
            LogWarning("SCRIPT", QL50::Format("Scene function %s is not available", function->name));
        return PushNeutral(L, function->result);
    }
    // The count of pushed values goes straight back to Lua, so each SceneCall must return exactly
    // the number of results it pushed.
    return function->call(L, *g_target);
}

} // namespace

// The pointers refer to the literals in the table; callers must not free them, and they stay valid
// after the vector is gone.
std::vector<const char*> GetSceneFunctionNames()
{
    std::vector<const char*> names;
    for (const SceneFunction& function : kFunctions)
        names.push_back(function.name);
    return names;
}

// Goes by the same null call that makes SceneThunk warn and answer neutrally.
std::vector<const char*> GetUnavailableSceneFunctionNames()
{
    std::vector<const char*> names;
    for (const SceneFunction& function : kFunctions)
        if (function.call == nullptr)
            names.push_back(function.name);
    return names;
}

// Names keep their table order within the stage. For the Helper stage the result holds just
// "SpawnParticles".
std::vector<const char*> GetSceneFunctionNames(SceneFunctionStage stage)
{
    std::vector<const char*> names;
    for (const SceneFunction& function : kFunctions)
        if (function.stage == stage)
            names.push_back(function.name);
    return names;
}

// Creates one closure per matching row. It reports nothing to the caller, so a call made before
// the game script exists leaves the globals unregistered without any sign of it.
void PublishSceneFunctions(SceneFunctionStage stage)
{
    if (GetGameScript() == nullptr)
        return;
    lua_State* L = GetGameLuaState();
    // The loop variable must stay a reference: its address is stored in the closure, and the
    // address of a per-iteration copy would dangle as soon as the iteration ended.
    for (const SceneFunction& function : kFunctions) {
        if (function.stage != stage)
            continue;
        *static_cast<const SceneFunction**>(lua_newuserdata(L, sizeof(const SceneFunction*))) = &function;
        // The 1 is the number of upvalues. The userdata pushed just before is on top of the Lua
        // stack and becomes upvalue 1, the one SceneThunk reads, so nothing may be pushed between
        // the two steps.
        RegisterLuaFunction(function.name, &SceneThunk, 1);
    }
}

// Works by name and leaves the target alone. Copies of a function held by a script still reach the
// current target until SetSceneFunctionTarget(nullptr) is called.
void WithdrawSceneFunctions(SceneFunctionStage stage)
{
    for (const SceneFunction& function : kFunctions)
        if (function.stage == stage)
            UnregisterLuaFunction(function.name);
}

// Replaces the target for all published functions at once, including closures registered earlier,
// because they read it at each call. Nothing is registered or withdrawn here.
void SetSceneFunctionTarget(PuzzleLogicalSequence* sequence)
{
    g_target = sequence;
}

PuzzleLogicalSequence* GetSceneFunctionTarget()
{
    return g_target;
}

// Makes "SpawnParticles" exist but does not make this helper the one it reaches: the call goes to
// the helper of the target sequence, so it does nothing until a target is set. A null sequence is
// accepted, and FindLogicalItem allows for it.
ScriptHelper::ScriptHelper(PuzzleLogicalSequence* sequence) : m_sequence(sequence)
{
    PublishSceneFunctions(SceneFunctionStage::Helper);
}

// Does not withdraw the Lua globals. Whoever ends the helper's life has to call
// ClearSceneFunctions if the names should disappear.
ScriptHelper::~ScriptHelper() = default;

// Repeated calls are harmless: the flag stops a second registration until ClearSceneFunctions
// resets it. "SpawnParticles" is not included, as the constructor has already published it.
void ScriptHelper::RegisterSceneFunctions()
{
    if (m_sceneFunctionsPublished)
        return;
    PublishSceneFunctions(SceneFunctionStage::Scene);
    // Set whether or not a script was there to register with, so the game script must exist before
    // the first call.
    m_sceneFunctionsPublished = true;
}

// Covers the Helper stage from the constructor as well as the Scene stage. "DuringInit" belongs to
// the Sequence stage and stays. A later RegisterSceneFunctions brings back the Scene stage only,
// not "SpawnParticles".
void ScriptHelper::ClearSceneFunctions()
{
    WithdrawSceneFunctions(SceneFunctionStage::Helper);
    WithdrawSceneFunctions(SceneFunctionStage::Scene);
    m_sceneFunctionsPublished = false;
}

// Searches only the block that is current at the time of the call. A missing sequence, a missing
// block and an unknown name all end in null, and the warning does not tell them apart.
LogicalItem* ScriptHelper::FindLogicalItem(const str& name, bool silent) const
{
    PuzzleLogicalBlock* block = m_sequence != nullptr ? m_sequence->GetCurrentBlock() : nullptr;
    LogicalItem* item = block != nullptr ? block->FindItem(name) : nullptr;
    if (item == nullptr && !silent)
        LogWarning("SCRIPT", QL50::Format("Logical item %s not found!", name));
    return item;
}

// The lookup is silent, so a script can probe for an item without filling the log. It cannot tell
// a missing item from one whose state is 0.
unsigned ScriptHelper::GetLOState(str name)
{
    const LogicalItem* item = FindLogicalItem(name, true);
    return item != nullptr ? item->GetState() : 0;
}

// An unknown name is ignored without a warning. The state arrives from Lua as unsigned and is cast
// to the int that SetState is given.
void ScriptHelper::SetLOState(str name, unsigned state)
{
    if (LogicalItem* item = FindLogicalItem(name, true))
        item->SetState(int(state), true);
}

void ScriptHelper::SetPickable(str name, bool pickable)
{
    // dynamic_cast turns both a null item and an item of another kind into null, so one test
    // covers an unknown name and a name that is no misplaced item.
    if (auto* object = dynamic_cast<LogicalMisplacedItem*>(FindLogicalItem(name, true)))
        object->SetPickable(pickable);
}

void ScriptHelper::SetMisplacedBlocking(bool blocking)
{
    // Get gives access to the stored value itself, so the assignment changes the game state. The
    // flag lives in the store and not in the helper, so destroying the helper does not reset it.
    if (GameStateStore* store = GetGameStateStore())
        store->MisplacedBlocking->Get() = blocking;
}

void ScriptHelper::GimmeInventory()
{
    // Goes through the global current sequence and not m_sequence, so it acts on whichever
    // sequence is current at the time of the call.
    if (PuzzleLogicalSequence* sequence = GetCurrentSequence())
        if (PuzzleLogicalBlock* block = sequence->GetCurrentBlock())
            block->GiveInventoryItems();
}

void ScriptHelper::RoundEnded(str area)
{
    GameStateStore* store = GetGameStateStore();
    // An area without a stored list returns here, before its list control is touched, so
    // RenewHoList runs only when there was a list to drop.
    if (store == nullptr || !store->HasAreaItemList(area))
        return;
    // Happens even if the area is not in the current block; only the renewal of the control below
    // depends on finding it. The stored list goes first, so the control is never renewed while the
    // old list is still in the store.
    store->RemoveAreaItemList(area);
    // A screen that stays loaded keeps its list control; the next visit's
    // names go into a new one.
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    // A null sequence gives a null block, which in turn gives a null area item, so the chain ends
    // without a call on a missing object.
    PuzzleLogicalBlock* block = sequence != nullptr ? sequence->GetCurrentBlock() : nullptr;
    if (LogicalAreaItem* item = block != nullptr ? block->FindArea(area) : nullptr)
        item->RenewHoList();
}

} // namespace zandor_interactive
