#pragma once

#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class DialogueSurfaceContent;

// The dialogue contents the scene scripts open, which live in the dialogs
// library above. Its installer puts the real maker in place; until then the
// null one logs that the content is missing and makes none.
class DialogueContentInterface
{
public:
    virtual ~DialogueContentInterface() = default;

    // A text page with the caption over the text, built and laid out, for
    // the dialogue surface to show; empty when there is none.
    virtual std::shared_ptr<DialogueSurfaceContent> CreateTextualContent(const QL50::str& caption,
                                                                         const QL50::str& text);
    // A message box with the caption, the text, the icon of the name (none
    // for an empty name) and the voice-over of the name (none for an empty
    // name), built and laid out, for the dialogue surface to show; empty
    // when there is none.
    virtual std::shared_ptr<DialogueSurfaceContent> CreateMessageBox(const QL50::str& caption,
                                                                     const QL50::str& text,
                                                                     const QL50::str& icon,
                                                                     const QL50::str& voiceover);
    // The bonus menu, built, for the dialogue surface to show; empty when
    // there is none.
    virtual std::shared_ptr<DialogueSurfaceContent> CreatePremiumContent();
    // An info page: caption, text, the icon named (none when empty) and the
    // voice-over it plays once shown (none when empty), laid out.
    virtual std::shared_ptr<DialogueSurfaceContent> CreateInfoContent(const QL50::str& caption,
                                                                      const QL50::str& text,
                                                                      const QL50::str& icon,
                                                                      const QL50::str& voiceOver);
    // The tally of the chapter played so far.
    virtual std::shared_ptr<DialogueSurfaceContent> CreateChapterTallyContent();
};

// The installed interface, or the null one; never null.
DialogueContentInterface& GetDialogueContentInterface();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetDialogueContentInterface(DialogueContentInterface* contents);

} // namespace zandor_interactive
