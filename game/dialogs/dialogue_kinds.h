#pragma once

#include "core/platform/str.h"

#include <vector>

namespace zandor_interactive {

// A dialog the game can open in any play, and the files of its content
// folder that its building reads.
struct DialogueKind
{
    const char* root;
    std::vector<const char*> files;
};

// Every dialog kind the game's own code opens: the questions, the options,
// credits, rules and high scores, the jewel board's shop, exit and skip
// questions, the message box, the text page and the chapter tally. The
// premium menu's page and the scrolling puzzles' evaluation open only from
// screens a game may leave out, and are not among them.
const std::vector<DialogueKind>& GetDialogueKinds();

// "" when every kind's files are there; else the line that names the first
// folder missing a file.
QL50::str FindMissingDialogueContent();

} // namespace zandor_interactive
