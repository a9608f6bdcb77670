#pragma once

#include "core/platform/str.h"

#include <memory>

// What the profiles need of the high-score table, which lives in a library
// above the core. The dialogs library installs the real one; until then
// there is no table to update.
namespace zandor_interactive {

class ScoreTableInterface
{
public:
    virtual ~ScoreTableInterface() = default;

    // Forgets (and saves the table without) every entry of the player name.
    virtual void RemoveEntriesNamed(const QL50::str&) {}
    // Records a finished chapter's score for the current player under the
    // act; nothing without a table or a player.
    virtual void Submit(int score, int act) { (void)score, (void)act; }
};

ScoreTableInterface& GetScoreTableInterface();
// Installs the service; the installer keeps it alive while installed (see
// service_slot.h). Null puts the default back.
void SetScoreTableInterface(ScoreTableInterface* table);

} // namespace zandor_interactive
