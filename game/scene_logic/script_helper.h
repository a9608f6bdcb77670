#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <vector>

namespace zandor_interactive {

class LogicalItem;
class PuzzleLogicalSequence;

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
    // The periodic highlight of interesting places; nothing to show until
    // the areas' searches exist.
    void ShowInterestingPlaces(uint32_t mode);

    PuzzleLogicalSequence* GetSequence() const { return m_sequence; }

    bool mouseHeld = false;
    unsigned mouseHoldStart = 0;
    QL50::str dialogueCallback;

private:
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
