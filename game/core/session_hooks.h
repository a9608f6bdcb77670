#pragma once

#include "core/platform/str.h"

#include <functional>

// What the libraries put into the session's set-up and tear-down. Each step of
// the set-up makes one process-wide singleton; its library registers the step's
// creator and destroyer from its installer. The set-up runs the steps in order,
// skipping empty ones; the tear-down destroys what was made in the reverse
// order, so it also undoes a set-up that stopped half-way.
namespace zandor_interactive {

enum SessionStep
{
    kStepClockManager = 1,
    kStepProfileManager = 2,
    kStepStorageManager = 3,
    kStepSurfaceFactory = 4,
    kStepGameFlow = 5,
    kStepSoundManager = 6,
    kStepPreferences = 7,
    kStepGameState = 8,
    kStepMotionManager = 9,
    kStepStatistics = 10,
    kStepFontManager = 11,
    kStepAnimationManager = 12,
    kStepCursor = 13,
    kStepGuideFactory = 14,
    kStepIconTable = 15,
    kStepPersistentAssets = 16,
    kStepScoreTable = 17,
    kStepJournal = 18,
    kStepSessionTask = 19, // the session's own: its texture listener
    kStepMusic = 20,
    kLastSessionStep = kStepMusic,
};

struct SessionHook
{
    QL50::str name;
    std::function<void()> create;
    // Null for a step that leaves nothing to destroy.
    std::function<void()> destroy;
};

// Fatal for a step that has a hook already, or one outside the set-up.
void RegisterSessionHook(int step, SessionHook hook);
bool IsSessionStepRegistered(int step);
// The shared pictures the game's controls and effects keep for all their
// instances, released first thing in the tear-down, lowest order first.
void RegisterSharedImageReleaser(int order, const QL50::str& name, std::function<void()> release);
// Puts the game's cursor window on the screen (after the set-up).
void RegisterCursorAttach(std::function<void()> attach);
// Puts the system's arrow back over the window, when the player prefers it.
void RegisterSystemArrowRestorer(std::function<void()> restore);

// Used by the session.
void RunSessionStep(int step);
void UndoSessionSteps();
void ReleaseSharedImages();
// False when no cursor window is registered.
bool AttachCursorWindow();
void RestoreSystemArrow();

// Empties the registry, for tests.
void ClearSessionHooks();

} // namespace zandor_interactive
