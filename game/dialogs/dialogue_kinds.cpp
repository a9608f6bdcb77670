/*
 * Holds a table of dialog content folders and checks the files each folder must have.
 * FindMissingDialogueContent walks the table that GetDialogueKinds returns and reports the first
 * gap as a ready message.
 */
#include "game/dialogs/dialogue_kinds.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

const std::vector<DialogueKind>& GetDialogueKinds()
{
    // Built once, on the first call, and shared after that, so the returned reference stays valid
    // for later callers.
    static const std::vector<DialogueKind> kinds = {
        {"dialog/kinds/common_exit/", {"visual_item_content.lua"}},
        {"dialog/kinds/game_reset/", {"visual_item_content.lua"}},
        {"dialog/kinds/options/", {"visual_item_content.lua"}},
        {"dialog/kinds/credits/", {"visual_item_content.lua"}},
        {"dialog/kinds/rules/", {"visual_item_content.lua", "data.lua"}},
        {"dialog/kinds/score/", {"visual_item_content.lua"}},
        {"dialog/kinds/upgrades/", {"visual_item_content.lua"}},
        {"dialog/kinds/jewel_exit/", {"visual_item_content.lua"}},
        {"dialog/kinds/jewel_skip/", {"visual_item_content.lua"}},
        {"dialog/kinds/info/", {"visual_item_content.lua"}},
        {"dialog/kinds/textual/", {"visual_item_content.lua"}},
        {"dialog/kinds/chapter_tally/", {"visual_item_content.lua"}},
    };
    return kinds;
}

str FindMissingDialogueContent()
{
    // Table order decides which gap is reported. With the folders before it complete, a rules
    // folder that lacks only data.lua gives a message naming "dialog/kinds/rules/" and "data.lua".
    for (const DialogueKind& kind : GetDialogueKinds())
        for (const char* file : kind.files)
            if (!FileExists(str(kind.root) + file))
                return Format("The dialog content folder %s is missing or incomplete: it has no %s.",
                              str(kind.root), str(file));
    return str();
}

} // namespace zandor_interactive
