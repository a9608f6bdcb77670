/*
 * Keeps named animations in a map of shared pointers and, beside it, a stored map from name to a
 * stopped flag and a progress. Registering applies the saved state; the drives look an animation
 * up by name and act on it. The store's events tie the two maps together: before a load the
 * animations are rewound, after it the loaded values are checked and applied, and before a save
 * the current states are recorded. An entry with a use count of 1 has no owner left and is dropped
 * on lookup or purge.
 */
#include "game/animation/animation_manager.h"

#include "game/animation/keyed_animation.h"
#include "game/core/fatal_error.h"
#include "game/core/lua_functions.h"
#include "game/core/sequencer.h"

#include "core/platform/format.h"
#include "core/script/script.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zandor_interactive {

using namespace QL50;

namespace {

AnimationManager* g_animationManager = nullptr;

const char* const kUndefinedName = "undefined";

// The bounds of a half animation's middle, as single-precision numbers.
constexpr float kMiddleLow = 0.4f;
constexpr float kMiddleHigh = 0.6f;

} // namespace

AnimationManager::AnimationManager()
{
    // The states are recorded before each save instead; a save from the
    // destructor would come too late, after the animations are gone.
    m_store.SetSaveOnDestruction(false);
    Subscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::RewindAllAnimations),
              m_store.BeforeLoad);
    // Subscribed ahead of RestoreAnimationStates, which passes the loaded progress to Seek
    // unchecked and so relies on the values having been cleaned.
    Subscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::OnStatesLoaded),
              m_store.AfterLoad);
    Subscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::RestoreAnimationStates),
              m_store.AfterLoad);
    Subscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::RecordAnimationStates),
              m_store.BeforeSave);
    m_store.Bind(m_savedStates.GetVariable());
    // The load comes last, once the variable is bound and the handlers are in place. No animation
    // is registered yet, so this first load only fills the saved states.
    m_store.Reload();
}

AnimationManager::~AnimationManager()
{
    // The save must come before the handlers are removed and the map is cleared, because the
    // BeforeSave handler reads the states out of the registered animations.
    m_store.SaveIfDirty();
    Unsubscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::RewindAllAnimations),
                m_store.BeforeLoad);
    Unsubscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::OnStatesLoaded),
                m_store.AfterLoad);
    Unsubscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::RestoreAnimationStates),
                m_store.AfterLoad);
    Unsubscribe(new SimpleHandler<AnimationManager>(this, &AnimationManager::RecordAnimationStates),
                m_store.BeforeSave);
    m_animations.clear();
}

void AnimationManager::RegisterAnimation(const std::shared_ptr<KeyedAnimation>& animation)
{
    if (!animation)
        return;
    const str name = animation->GetName();
    if (name.IsEmpty() || name == kUndefinedName)
        return;
    RestoreAnimationState(animation);
    m_animations[name] = animation;
}

std::shared_ptr<KeyedAnimation> AnimationManager::GetAnimation(const str& name, bool allowMissing)
{
    const auto found = m_animations.find(name);
    if (found != m_animations.end()) {
        if (!found->second)
            return nullptr;
        // The registry's own pointer counts as 1, so 2 or more means that somebody else still
        // holds the animation.
        if (found->second.use_count() > 1)
            return found->second;
        // Nobody but the registry holds it: its owner is gone.
        RecordAnimationState(found->second);
        // The recording above takes its animation by reference to this entry, so the erase has to
        // follow it. A lookup that does not allow missing names then ends in FatalError too.
        m_animations.erase(found);
    }
    if (!allowMissing)
        FatalError(Format("Can not locate animation with name %s", name));
    return nullptr;
}

void AnimationManager::PurgeUnusedAnimations()
{
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        if (!it->second || it->second.use_count() < 2)
            it = m_animations.erase(it);
        else
            ++it;
    }
}

bool AnimationManager::RestartAnimation(const str& name)
{
    // Missing is allowed here as in the other drives, so an unknown name gives false rather than
    // FatalError.
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation)
        return false;
    animation->GetSequencer()->Restart();
    return true;
}

bool AnimationManager::ResumeAnimation(const str& name)
{
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation)
        return false;
    animation->GetSequencer()->Resume();
    return true;
}

bool AnimationManager::PauseAnimation(const str& name)
{
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation)
        return false;
    animation->GetSequencer()->Pause();
    return true;
}

bool AnimationManager::SeekAnimation(const str& name, float fraction)
{
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation)
        return false;
    animation->GetSequencer()->Seek(fraction);
    return true;
}

bool AnimationManager::SeekAnimationToKey(const str& name, const str& keyName)
{
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation)
        return false;
    animation->SeekToKey(keyName);
    return true;
}

void AnimationManager::SetAnimationUsed(const str& name, bool used)
{
    if (const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true))
        animation->SetUsed(used);
}

bool AnimationManager::RunScriptAction(const str& text)
{
    TScript* script = GetGameScript();
    if (script == nullptr) {
        LogWarning("ANIMATION", Format("No script to run the key action %s", text));
        return false;
    }
    lua_State* L = script->GetState();
    const int top = lua_gettop(L);
    const int status = script->DoLuaString(text);
    // Whatever the chunk left on the Lua stack, results or an error message, is dropped before the
    // status is looked at, so both outcomes leave the stack as it was.
    lua_settop(L, top);
    if (status != 0) {
        LogWarning("ANIMATION", Format("The key action %s failed", text));
        return false;
    }
    return true;
}

void AnimationManager::SetSavedState(const str& name, bool stopped, float progress)
{
    m_savedStates->Get()[name] = SavedState(stopped, progress);
}

bool AnimationManager::GetSavedState(const str& name, SavedState& out)
{
    // Through Get, which marks the store: an animation that looks up its state
    // is one whose state the next save is to record.
    const SavedStates& states = m_savedStates->Get();
    const auto found = states.find(name);
    if (found == states.end())
        return false;
    out = found->second;
    return true;
}

void AnimationManager::RecordAnimationState(const std::shared_ptr<KeyedAnimation>& animation)
{
    const std::shared_ptr<Sequencer> sequencer = animation->GetSequencer();
    SetSavedState(animation->GetName(), sequencer->IsStopped(), float(sequencer->GetProgress()));
}

void AnimationManager::RestoreAnimationState(const std::shared_ptr<KeyedAnimation>& animation)
{
    SavedState state;
    if (!GetSavedState(animation->GetName(), state))
        return;
    const std::shared_ptr<Sequencer> sequencer = animation->GetSequencer();
    if (state.first)
        sequencer->Pause();
    else
        sequencer->Resume();
    sequencer->Seek(state.second);
    // A stopped animation would show the value it had before the seek until
    // something moves it: it takes its saved place now, silently, so that
    // its first frame already shows it and the keys it passed stay untold.
    if (state.first)
        animation->Update(true);
}

void AnimationManager::ApplyCommand(const str& name, const str& command)
{
    // GetSavedState leaves this default alone when there is no record. So "pause" turns a record
    // of (false, 0.3) into (true, 0.3), but with no record it writes (true, 0).
    SavedState state(false, 0.0f);
    if (command == "resume" || command == "pause") {
        // Where a record stands already, the command keeps it there.
        GetSavedState(name, state);
        state.first = command == "pause";
    } else if (command == "rewindandpause") {
        state.first = true;
    } else if (command == "forwardandpause") {
        state = SavedState(true, 1.0f);
    }
    SetSavedState(name, state.first, state.second);
}

float AnimationManager::ShownAmount(float progress)
{
    float clamped = std::clamp(progress, 0.0f, 1.0f);
    // std::clamp hands NaN through, since its comparisons with it are false, so it is caught
    // separately and counts as hidden.
    if (std::isnan(progress))
        clamped = 0.0f;
    // The second half mirrors the first: progress 0.8 becomes 0.2 and gives 0.4, the same as
    // progress 0.2.
    if (clamped > 0.5f)
        clamped = 1.0f - clamped;
    return 2.0f * clamped;
}

bool AnimationManager::PatternHalfAnimShow(const str& name)
{
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation) {
        LogWarning(
            "ANIMATION",
            Format("Can not perform PatternHalfAnimShow because animation '%s' does not exists", name));
        return true;
    }
    const std::shared_ptr<Sequencer> sequencer = animation->GetSequencer();
    const float shown = ShownAmount(float(sequencer->GetProgress()));
    if (shown < 0.9f) {
        // Moves to the point in the first half that shows the same amount, so a hide under way
        // turns round without a jump: at progress 0.8 shown is 0.4 and the seek goes to 0.2.
        sequencer->Seek(shown * 0.5f);
        sequencer->Resume();
        animation->Update(true);
        return false;
    }
    // From 0.9 up, which is progress of about 0.45 to 0.55, it stops where it is instead of going
    // to exactly 0.5.
    sequencer->Pause();
    return true;
}

bool AnimationManager::PatternHalfAnimHide(const str& name)
{
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation) {
        LogWarning(
            "ANIMATION",
            Format("Can not perform PatternHalfAnimHide because animation '%s' does not exists", name));
        return true;
    }
    const std::shared_ptr<Sequencer> sequencer = animation->GetSequencer();
    const float shown = ShownAmount(float(sequencer->GetProgress()));
    // The mirror of Show: progress 0.3 has shown 0.6 and goes to 0.7, in the half that hides. This
    // runs even when the answer is true, so an animation at progress 0 is sent to 1.
    sequencer->Seek(1.0f - shown * 0.5f);
    sequencer->Resume();
    animation->Update(true);
    return shown < 0.1f;
}

bool AnimationManager::PatternHalfAnimVisible(const str& name)
{
    const std::shared_ptr<KeyedAnimation> animation = GetAnimation(name, true);
    if (!animation) {
        LogWarning("ANIMATION",
                   Format("Can not perform PatternHalfAnimVisible because animation '%s' does not "
                          "exists. Returning false as visible state",
                          name));
        return false;
    }
    const std::shared_ptr<Sequencer> sequencer = animation->GetSequencer();
    const double progress = sequencer->GetProgress();
    // The range is wider than the 0.45 to 0.55 in which Show pauses, so an animation resting where
    // Show left it counts as visible; one that is still running through the middle does not.
    return sequencer->IsStopped() && progress > double(kMiddleLow) && progress < double(kMiddleHigh);
}

void AnimationManager::RewindAllAnimations()
{
    // A name without a loaded record is skipped by the restore and so stays at the start instead
    // of keeping its place from before the load.
    for (const auto& entry : m_animations)
        if (entry.second)
            entry.second->GetSequencer()->Seek(0.0f);
}

void AnimationManager::RecordAnimationStates()
{
    for (const auto& entry : m_animations)
        if (entry.second && entry.second->GetKeepState())
            RecordAnimationState(entry.second);
}

void AnimationManager::RestoreAnimationStates()
{
    for (const auto& entry : m_animations)
        if (entry.second && entry.second->GetKeepState())
            RestoreAnimationState(entry.second);
}

void AnimationManager::OnSurfaceSwitch(std::shared_ptr<BasicSurface>)
{
    RecordAnimationStates();
}

void AnimationManager::OnStatesLoaded()
{
    // A damaged or foreign file may hold any float: a progress outside the
    // timeline is brought onto it, and one that is no number at all says
    // nothing worth restoring.
    const SavedStates& states = m_savedStates->Peek();
    // NaN fails both comparisons and so counts as unclean. The check reads through Peek, so a load
    // with nothing to correct does not mark the store.
    const bool clean = std::all_of(states.begin(), states.end(), [](const auto& entry) {
        return entry.second.second >= 0.0f && entry.second.second <= 1.0f;
    });
    if (clean)
        return;
    SavedStates& writable = m_savedStates->Get();
    for (auto it = writable.begin(); it != writable.end();) {
        float& progress = it->second.second;
        if (std::isnan(progress)) {
            it = writable.erase(it);
            continue;
        }
        progress = std::clamp(progress, 0.0f, 1.0f);
        ++it;
    }
}

AnimationManager* GetAnimationManager()
{
    return g_animationManager;
}

void CreateAnimationManager()
{
    if (g_animationManager == nullptr)
        g_animationManager = new AnimationManager();
}

void DestroyAnimationManager()
{
    AnimationManager* manager = g_animationManager;
    if (manager == nullptr)
        return;
    // The purge records nothing, so for animations without an owner the save in the destructor
    // keeps whatever record they already had.
    manager->PurgeUnusedAnimations();
    delete manager;
    g_animationManager = nullptr;
}

} // namespace zandor_interactive
