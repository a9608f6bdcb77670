#pragma once

#include "game/core/persistent_var.h"
#include "game/core/storage.h"

#include "core/platform/str.h"

#include <map>
#include <memory>
#include <utility>

namespace zandor_interactive {

class BasicSurface;
class KeyedAnimation;

// The game's one registry of named keyed animations and the keeper of their
// saved states. Scripts, key actions and game code find an animation here by
// name and drive its timeline. Per name the manager also keeps whether the
// animation was stopped and how far it had run, in the player's store 3, so
// that an animation left open, closed or half-way comes back so when its
// screen is shown again or the game starts again.
//
// The registry holds every registered animation alive; one that nobody else
// holds any more is stale and is dropped when it is looked up or purged.
class AnimationManager
{
public:
    // Stopped, and the sequencer's progress.
    using SavedState = std::pair<bool, float>;
    using SavedStates = std::map<QL50::str, SavedState>;

    // Loads the saved states at once.
    AnimationManager();
    // Saves the store when it is marked, recording the states of the
    // keep-state animations that are still registered.
    virtual ~AnimationManager();
    AnimationManager(const AnimationManager&) = delete;
    AnimationManager& operator=(const AnimationManager&) = delete;

    // Files the animation under its name, replacing one of the same name,
    // after applying the name's saved state to it. Animations named "" or
    // "undefined" are not filed.
    void RegisterAnimation(const std::shared_ptr<KeyedAnimation>& animation);
    // Null for a name that is not registered (fatal unless allowMissing) and
    // for a stale animation, whose state is recorded before it is dropped.
    std::shared_ptr<KeyedAnimation> GetAnimation(const QL50::str& name, bool allowMissing);
    // Drops every animation nobody else holds, recording nothing.
    void PurgeUnusedAnimations();
    size_t GetRegisteredCount() const { return m_animations.size(); }

    // The drives: false, doing nothing, for a name that is not registered.
    bool RestartAnimation(const QL50::str& name);
    bool ResumeAnimation(const QL50::str& name);
    bool PauseAnimation(const QL50::str& name);
    bool SeekAnimation(const QL50::str& name, float fraction);
    bool SeekAnimationToKey(const QL50::str& name, const QL50::str& keyName);
    void SetAnimationUsed(const QL50::str& name, bool used);
    // Runs the Lua text in the game's script; whether it ran without error.
    // A failure is logged and nothing else happens.
    bool RunScriptAction(const QL50::str& text);

    void SetSavedState(const QL50::str& name, bool stopped, float progress);
    bool GetSavedState(const QL50::str& name, SavedState& out);
    // Every record, without marking the store.
    const SavedStates& PeekSavedStates() const { return m_savedStates->Peek(); }
    void RecordAnimationState(const std::shared_ptr<KeyedAnimation>& animation);
    void RestoreAnimationState(const std::shared_ptr<KeyedAnimation>& animation);
    // Writes the saved state a command leaves, for an animation that is
    // registered later: "pause" and "resume" stop or run it where its record
    // stands, "rewind", "restart" and any other word run it from the start,
    // "rewindandpause" holds it at the start, "forwardandpause" at its end.
    void ApplyCommand(const QL50::str& name, const QL50::str& command);

    // An animation whose first half shows something and whose second half
    // hides it again. Show answers true when it was already shown (it is
    // paused there) or is missing; Hide answers true when it was already
    // hidden or is missing; Visible, whether it rests at its middle. A
    // missing animation is a warning.
    bool PatternHalfAnimShow(const QL50::str& name);
    bool PatternHalfAnimHide(const QL50::str& name);
    bool PatternHalfAnimVisible(const QL50::str& name);
    // 0 hidden (progress 0 or 1) to 1 shown (progress 0.5).
    static float ShownAmount(float progress);

    // The store's handlers, in name order.
    void RewindAllAnimations();
    void RecordAnimationStates();
    void RestoreAnimationStates();
    // The game window's surface switch; the surface is not used.
    void OnSurfaceSwitch(std::shared_ptr<BasicSurface> surface);

    Storage& GetStore() { return m_store; }

private:
    void OnStatesLoaded();

    StoreRoot<3, Storage> m_store;
    std::map<QL50::str, std::shared_ptr<KeyedAnimation>> m_animations;
    StorageValue<SavedStates> m_savedStates;
};

// The manager while the session holds one, else null: with none, builders
// register nothing and key actions do nothing.
AnimationManager* GetAnimationManager();
void CreateAnimationManager();
// Purges the unused animations, then deletes the manager.
void DestroyAnimationManager();

} // namespace zandor_interactive
