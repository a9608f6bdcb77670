/*
 * Holds the dialogue content maker in use and supplies the fallback for when none is installed.
 * Scene logic asks GetDialogueContentInterface for the maker and calls it to build a page. The
 * base class methods here log a warning and return an empty pointer, so a caller must be ready to
 * get no content.
 */
#include "game/scene_logic/dialogue_content_interface.h"

#include "game/core/fatal_error.h"
#include "game/core/service_slot.h"

#include "game/surfaces/dialogue_surface_content.h"

namespace zandor_interactive {

namespace {

ServiceSlot<DialogueContentInterface> g_slot;

} // namespace

std::shared_ptr<DialogueSurfaceContent> DialogueContentInterface::CreateTextualContent(const QL50::str&,
                                                                                       const QL50::str&)
{
    // The gate tests count this warning to see that a page was asked for, so a change of its
    // wording has to be made there too.
    LogWarning("DIALOGS", "The textual dialogue content is missing: no page is shown");
    return nullptr;
}

std::shared_ptr<DialogueSurfaceContent> DialogueContentInterface::CreateMessageBox(const QL50::str&,
                                                                                   const QL50::str&,
                                                                                   const QL50::str&,
                                                                                   const QL50::str&)
{
    LogWarning("DIALOGS", "The message box is missing: no message is shown");
    return nullptr;
}

// A maker that overrides only some of the methods keeps this answer, a warning and no content, for
// the ones it leaves out.
std::shared_ptr<DialogueSurfaceContent> DialogueContentInterface::CreatePremiumContent()
{
    LogWarning("DIALOGS", "The bonus menu is missing: no menu is shown");
    return nullptr;
}

std::shared_ptr<DialogueSurfaceContent> DialogueContentInterface::CreateInfoContent(const QL50::str&,
                                                                                    const QL50::str&,
                                                                                    const QL50::str&,
                                                                                    const QL50::str&)
{
    LogWarning("DIALOGS", "The info dialogue content is missing: no page is shown");
    return nullptr;
}

std::shared_ptr<DialogueSurfaceContent> DialogueContentInterface::CreateChapterTallyContent()
{
    LogWarning("DIALOGS", "The chapter tally content is missing: no page is shown");
    return nullptr;
}

DialogueContentInterface& GetDialogueContentInterface()
{
    return g_slot.Get();
}

void SetDialogueContentInterface(DialogueContentInterface* contents)
{
    // Replaces the maker for all later callers, since the slot is shared by the whole program.
    g_slot.Install(contents);
}

} // namespace zandor_interactive
