#include "game/core/score_table_interface.h"

namespace zandor_interactive {

namespace {

std::unique_ptr<ScoreTableInterface>& ScoreTableSlot()
{
    static std::unique_ptr<ScoreTableInterface> slot = std::make_unique<ScoreTableInterface>();
    return slot;
}

} // namespace

ScoreTableInterface& GetScoreTableInterface()
{
    return *ScoreTableSlot();
}

void SetScoreTableInterface(std::unique_ptr<ScoreTableInterface> table)
{
    ScoreTableSlot() = table ? std::move(table) : std::make_unique<ScoreTableInterface>();
}

} // namespace zandor_interactive
