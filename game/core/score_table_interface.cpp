/*
 * Keeps the high-score table in a slot that, with nothing installed, answers with a base-class
 * object that ignores every call.
 */
#include "game/core/score_table_interface.h"

#include "game/core/service_slot.h"

namespace zandor_interactive {

namespace {

ServiceSlot<ScoreTableInterface> g_slot;

} // namespace

ScoreTableInterface& GetScoreTableInterface()
{
    return g_slot.Get();
}

void SetScoreTableInterface(ScoreTableInterface* table)
{
    g_slot.Install(table);
}

} // namespace zandor_interactive
