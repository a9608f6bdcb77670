#pragma once

#include "game/dialogs/button_dialogue_template.h"
#include "game/dialogs/visual_item_content.h"

namespace zandor_interactive {

// The credits: six headings, each over a block of names, every text fitted
// into its region of the configuration. It has no buttons; the border's
// Close button ends it.
class CreditsContent : public ButtonDialogueTemplate<VisualItemContent>
{
public:
    CreditsContent();

    QL50::str GetTitle() const override;
    void Build() override;
};

} // namespace zandor_interactive
