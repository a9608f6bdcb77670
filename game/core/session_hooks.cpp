/*
 * Holds the callbacks that libraries register for the session's set-up and tear-down in one
 * registry. Registration comes first; RunSessionStep then marks and creates a step, and
 * UndoSessionSteps walks the marks backwards. Registering a step, a releaser name or a cursor
 * callback twice is fatal, whereas running an empty step or restoring an unregistered arrow does
 * nothing.
 */
#include "game/core/session_hooks.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"

#include <map>

namespace zandor_interactive {

using namespace QL50;

namespace {

struct Registry
{
    // One element larger than the last step, so step numbers index directly and element 0 stays
    // unused.
    SessionHook steps[kLastSessionStep + 1];
    bool made[kLastSessionStep + 1] = {};
    // A multimap, so releasers may share an order number; those that do run in the order they were
    // registered.
    std::multimap<int, std::pair<str, std::function<void()>>> releasers;
    std::function<void()> attachCursor;
    std::function<void()> restoreArrow;
};

Registry& GetRegistry()
{
    // Built on first use, so installers can register however early they run.
    static Registry registry;
    return registry;
}

} // namespace

void RegisterSessionHook(int step, SessionHook hook)
{
    Registry& registry = GetRegistry();
    if (step < 1 || step > kLastSessionStep || step == kStepSessionTask)
        FatalError(Format("Session step %d of %s does not exist", step, hook.name));
    // A step counts as taken by its creator alone; a hook without one leaves the step empty.
    if (registry.steps[step].create)
        FatalError(Format("Session step %d is registered twice: %s and %s", step, registry.steps[step].name,
                          hook.name));
    registry.steps[step] = std::move(hook);
}

bool IsSessionStepRegistered(int step)
{
    return step >= 1 && step <= kLastSessionStep && bool(GetRegistry().steps[step].create);
}

void RegisterSharedImageReleaser(int order, const str& name, std::function<void()> release)
{
    // Names have to be unique across all orders, so the whole map is searched and not just one
    // key.
    for (const auto& entry : GetRegistry().releasers)
        if (entry.second.first == name)
            FatalError(Format("Shared image releaser %s is registered twice", name));
    GetRegistry().releasers.emplace(order, std::make_pair(name, std::move(release)));
}

void RegisterCursorAttach(std::function<void()> attach)
{
    if (GetRegistry().attachCursor)
        FatalError("The cursor window's attach is registered twice");
    GetRegistry().attachCursor = std::move(attach);
}

void RegisterSystemArrowRestorer(std::function<void()> restore)
{
    if (GetRegistry().restoreArrow)
        FatalError("The system arrow's restorer is registered twice");
    GetRegistry().restoreArrow = std::move(restore);
}

void RunSessionStep(int step)
{
    Registry& registry = GetRegistry();
    if (step < 1 || step > kLastSessionStep || !registry.steps[step].create)
        return;
    // Marked first: a step that fails half-way is undone like a finished one,
    // and destroyers act only on what exists.
    registry.made[step] = true;
    registry.steps[step].create();
}

void UndoSessionSteps()
{
    Registry& registry = GetRegistry();
    for (int step = kLastSessionStep; step >= 1; --step) {
        if (!registry.made[step])
            continue;
        // Cleared before the destroyer runs, so a second undo skips this step. If set-up stopped
        // in step 8, the walk undoes 8 down to 1 and passes over 20 to 9.
        registry.made[step] = false;
        if (registry.steps[step].destroy)
            registry.steps[step].destroy();
    }
}

void ReleaseSharedImages()
{
    for (const auto& entry : GetRegistry().releasers)
        entry.second.second();
}

bool AttachCursorWindow()
{
    if (!GetRegistry().attachCursor)
        return false;
    GetRegistry().attachCursor();
    return true;
}

void RestoreSystemArrow()
{
    if (GetRegistry().restoreArrow)
        GetRegistry().restoreArrow();
}

void ClearSessionHooks()
{
    // This drops the marks too, so steps already made can no longer be undone; undo them first.
    GetRegistry() = Registry();
}

} // namespace zandor_interactive
