#include "game/dialogs/dialogue_content.h"

#include "game/core/extended_sound_manager.h"
#include "game/core/fatal_error.h"
#include "game/core/root_script.h"
#include "game/surfaces/dialogue_surface.h"
#include "game/surfaces/surface_container.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kRootFunction = "GetContentRoot";
const char* const kResultGlobal = "content";
constexpr int kDialogInFadeMs = 100;

} // namespace

std::unique_ptr<TLuaTable> LoadContentConfiguration(DialogueContent& content, const str& scriptName)
{
    if (content.GetContentRoot().IsEmpty())
        return nullptr;
    // Every content script runs in the one shared state: the result global
    // is cleared around the run, so a script that sets none never hands over
    // the previous dialog's table.
    const str path = Format("scripts/dialogue_contents/%s.lua", scriptName);
    return RunRootScript(kRootFunction, content.GetContentRoot(), kResultGlobal, path,
                         Format("Can not read dialogue content configuration %s", path));
}

void ShowDialogueContent(DialogueContent& content, SurfaceContainer& container)
{
    std::shared_ptr<DialogueContent> shared = content.weak_from_this().lock();
    if (!shared)
        FatalError(Format("Dialogue content %s is not owned by a shared pointer", content.GetContentRoot()));
    const std::shared_ptr<DialogueSurface> surface = GetDialogueSurface(container);
    if (!surface) {
        LogWarning("DIALOGS",
                   Format("No dialogue surface to show the content %s on", content.GetContentRoot()));
        return;
    }
    // A closed dialog keeps its stack until it is shown again: then the
    // content starts a new one instead of landing above the old contents.
    if (!surface->IsActive())
        surface->ClearContents();
    surface->PushContent(std::move(shared));
    PlaySoundFromDatabase("dialog_in", 1.0f, false, 0, kDialogInFadeMs);
    container.ActivateSurface(surface);
}

} // namespace zandor_interactive
