#include "game/scene_logic/dialogue_content_interface.h"

#include "game/core/fatal_error.h"

#include "game/surfaces/dialogue_surface_content.h"

namespace zandor_interactive {

namespace {

DialogueContentInterface*& Installed()
{
    static DialogueContentInterface* installed = nullptr;
    return installed;
}

} // namespace

std::shared_ptr<DialogueSurfaceContent> DialogueContentInterface::CreateTextualContent(const QL50::str&,
                                                                                       const QL50::str&)
{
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
    static DialogueContentInterface none;
    return Installed() != nullptr ? *Installed() : none;
}

void SetDialogueContentInterface(DialogueContentInterface* contents)
{
    Installed() = contents;
}

} // namespace zandor_interactive
