#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <vector>

namespace zandor_interactive {

class LogicalItem;
class LogicalItemComponent;
class PuzzleLogicalSequence;
struct DelayedCallPlace;

// The scene Lua functions. Every function of the table is published as a
// Lua global whose closure names its table entry; the entry reaches the
// live sequence through one handle that teardown clears, so a copy of a
// function kept by a script after the game window went does nothing.
//
// Functions whose behaviour is not part of the game yet answer their
// neutral value (nothing, false, 0 or "") and say once that they are not
// available.
class ScriptHelper
{
public:
    // Publishes "SpawnParticles", for the global scene script's top level.
    explicit ScriptHelper(PuzzleLogicalSequence* sequence);
    ~ScriptHelper();

    ScriptHelper(const ScriptHelper&) = delete;
    ScriptHelper& operator=(const ScriptHelper&) = delete;

    // Every other function of the table.
    void RegisterSceneFunctions();
    // Every function this helper published becomes nil.
    void ClearSceneFunctions();

    // The item of that name in the current block; unless silent, a warning
    // when there is none.
    LogicalItem* FindLogicalItem(const QL50::str& name, bool silent) const;

    // "GetLOState": 0 when there is no such item.
    unsigned GetLOState(QL50::str name);
    // "SetLOState": the item's SetState with notification; nothing when
    // there is no such item.
    void SetLOState(QL50::str name, unsigned state);
    // Item script slots: three of each; another index warns, writes
    // nothing and reads 0.
    void SetItemInt(QL50::str name, unsigned index, unsigned value);
    void SetItemFloat(QL50::str name, unsigned index, double value);
    unsigned GetItemInt(QL50::str name, unsigned index);

    // The input flags of the item's current state record.
    void RegisterForClicks(QL50::str name);
    void UnRegisterForClicks(QL50::str name);
    void RegisterForMO(QL50::str name);
    void UnRegisterForMO(QL50::str name);

    // Scenes and zoom-ins. Entering an unknown area is fatal "Trying to
    // enter nonexistent Scene LO %s".
    void EnterZoomin(QL50::str name);
    void EnterArea(QL50::str name);
    void CloseZoomin();
    void DelayCloseZoomin(unsigned delay);
    void DeactivateZoominWhenOnTop();
    void Precache(QL50::str name);
    void PrecacheAndSwitchTo(QL50::str name);
    void LeaveBackFrom(QL50::str name);
    void DelayedLeaveBackFrom(QL50::str name);
    void LeaveBackFromHo(QL50::str name);
    bool InScene(QL50::str name);
    bool ZoominActive(QL50::str name);
    void WriteRequest(QL50::str text);

    // Lua to run later on a screen's motions: the named surface, else the
    // zoom-in on top, else the current scene. The code must be one call.
    void QueueDelayedLuaCall(QL50::str code, unsigned delay, QL50::str surface, unsigned priority,
                             QL50::str name);
    void DelayedLuaCall(QL50::str code, unsigned delay);
    void PriorityDelayedLuaCall(QL50::str code, unsigned delay, unsigned priority);
    void DelayedSurfaceLuaCall(QL50::str code, unsigned delay, QL50::str surface);
    void DelayedParametricLuaCall(QL50::str function, QL50::str parameter, unsigned delay, QL50::str surface);
    void DelayedImportantParametricLuaCall(QL50::str function, QL50::str parameter, unsigned delay,
                                           QL50::str surface);
    void DelayedNotify(QL50::str name);
    void DelayShowGuide(QL50::str name, unsigned delay, QL50::str surface);
    // The gates' guide texts and blocked dialogue. Guides are not part of
    // the game yet: the request is logged.
    void ShowGuide(const QL50::str& name);
    // The named hidden object takes clicks or not.
    void SetPickable(QL50::str name, bool pickable);
    // While set, every click on a hidden object is refused.
    void SetMisplacedBlocking(bool blocking);
    // The inventory items the open scene's spots wait for, at once.
    void GimmeInventory();
    // The area's next visit deals a new object list.
    void RoundEnded(QL50::str area);
    void ControllerBlockedDialog();
    void DelayHandleAnimation(QL50::str name, QL50::str command, unsigned delay);
    void DelaySetLOState(QL50::str name, unsigned state, unsigned delay);

    // The periodic highlight of interesting places; nothing to show until
    // the areas' searches exist.
    void ShowInterestingPlaces(uint32_t mode);

    PuzzleLogicalSequence* GetSequence() const { return m_sequence; }

    bool mouseHeld = false;
    unsigned mouseHoldStart = 0;
    QL50::str dialogueCallback;

private:
    DelayedCallPlace GetDelayedCallPlace() const;
    LogicalItemComponent* FindRegistrationRecord(const QL50::str& name) const;
    LogicalItem* FindAreaToEnter(const QL50::str& name) const;

    PuzzleLogicalSequence* m_sequence;
    bool m_sceneFunctionsPublished = false;
};

// Which scene functions exist, in table order.
enum class SceneFunctionStage
{
    Sequence, // "DuringInit", with the sequence
    Helper,   // "SpawnParticles", with the helper
    Scene,    // the rest, when the sequence starts
};

// The names of the table at the stage; all names when stage is not given.
std::vector<const char*> GetSceneFunctionNames();
std::vector<const char*> GetSceneFunctionNames(SceneFunctionStage stage);

// Publishing and withdrawal of one stage's functions; the handle names the
// sequence they act on (null: they do nothing).
void PublishSceneFunctions(SceneFunctionStage stage);
void WithdrawSceneFunctions(SceneFunctionStage stage);
void SetSceneFunctionTarget(PuzzleLogicalSequence* sequence);
PuzzleLogicalSequence* GetSceneFunctionTarget();

} // namespace zandor_interactive
