/*
 * Hands the viper pit's delayed calls, animations, set switches and particles on to the game.
 * Delayed Lua goes to the scene logic interface; the other methods go through the current
 * sequence's script helper and do nothing when there is none.
 */
#include "game/minigames_difference/viper_pit_scene.h"

#include "game/core/scene_logic_interface.h"
#include "game/scene_logic/puzzle_logical_sequence.h"
#include "game/scene_logic/script_helper.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

// The zoom-in slot of the script helper's surface look-ups.
constexpr unsigned kZoominSlot = 1;
constexpr unsigned kDelayedCallMode = 4;

// Asked anew on each call, so that a change of sequence is followed; null without a sequence,
// which the callers test for.
ScriptHelper* Helper()
{
    PuzzleLogicalSequence* sequence = GetCurrentSequence();
    return sequence != nullptr ? sequence->GetScriptHelper() : nullptr;
}

} // namespace

void ViperPitScene::QueueDelayedLuaCallOn(const str& code, int delayMs, const str& surface)
{
    GetSceneLogicInterface().QueueDelayedLuaCall(code, delayMs, surface, kDelayedCallMode, str());
}

void ViperPitScene::DelayHandleAnimation(const str& name, const str& command, int delayMs)
{
    // The delay is cast to unsigned: a negative one would turn into a very long wait.
    if (ScriptHelper* helper = Helper())
        helper->DelayHandleAnimation(name, command, unsigned(delayMs));
}

void ViperPitScene::DelaySetSetEnabled(const str& set, const str& surface, bool enabled, int delayMs)
{
    if (ScriptHelper* helper = Helper())
        helper->DelaySetVisualItemSetEnabled(set, surface, enabled ? 1 : 0, unsigned(delayMs));
}

void ViperPitScene::StartParticleGeneration(const str& set)
{
    if (ScriptHelper* helper = Helper())
        helper->StartParticleGeneration(set, kZoominSlot);
}

void ViperPitScene::StopParticleGeneration(const str& set)
{
    if (ScriptHelper* helper = Helper())
        helper->StopParticleGeneration(set, kZoominSlot);
}

void ViperPitScene::SpawnParticles(const str& script, float x, float y, int durationMs, int stayMs)
{
    // The helper takes the point and the slot before the script.
    if (ScriptHelper* helper = Helper())
        helper->SpawnParticles(x, y, kZoominSlot, script, unsigned(durationMs), unsigned(stayMs));
}

} // namespace zandor_interactive
