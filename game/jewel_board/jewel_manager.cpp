/*
 * Collects pointers to jewels it does not own and turns the first Add into one delayed event.
 * Update drives the timer, whose Finished event reaches OnBatchTimerEnd, and that fires
 * ResultCheckDue with the list still filled. Taking jewels out leaves the timer running, so a
 * batch can end empty and then stays silent.
 */
#include "game/jewel_board/jewel_manager.h"

#include "game/jewel_board/game_set.h"

#include "game/core/sequencer.h"

#include <algorithm>

namespace zandor_interactive {

JewelManager::JewelManager() : m_batchTimer(CreateDefaultBasicSequencer())
{
    Subscribe(
        new ParametricHandler<JewelManager, std::shared_ptr<Sequencer>>(this, &JewelManager::OnBatchTimerEnd),
        m_batchTimer->Finished);
}

JewelManager::~JewelManager()
{
    // The timer is shared through GetBatchTimer and may outlive this object, so the handler
    // holding this must come off it.
    Unsubscribe(
        new ParametricHandler<JewelManager, std::shared_ptr<Sequencer>>(this, &JewelManager::OnBatchTimerEnd),
        m_batchTimer->Finished);
}

bool JewelManager::Contains(const GameSet* jewel) const
{
    return std::find(m_movedJewels.begin(), m_movedJewels.end(), jewel) != m_movedJewels.end();
}

void JewelManager::Add(GameSet* jewel)
{
    // A duplicate leaves before the timer is touched, so it neither prolongs a batch nor starts
    // one.
    if (jewel == nullptr || Contains(jewel))
        return;
    m_movedJewels.push_back(jewel);
    // A running batch ends 60 ms after its first jewel, however many join.
    if (!m_batchTimer->IsRunning())
        m_batchTimer->Restart();
}

void JewelManager::Remove(int32_t row, int32_t column)
{
    const auto found = std::find_if(m_movedJewels.begin(), m_movedJewels.end(), [&](const GameSet* jewel) {
        return jewel->x == row && jewel->y == column;
    });
    if (found != m_movedJewels.end())
        m_movedJewels.erase(found);
}

void JewelManager::Forget(const GameSet* jewel)
{
    // Compares addresses only and never reads the jewel, which may already be partly destroyed.
    m_movedJewels.erase(std::remove(m_movedJewels.begin(), m_movedJewels.end(), jewel), m_movedJewels.end());
}

void JewelManager::ClearAll()
{
    for (GameSet* jewel : m_movedJewels)
        jewel->motion = GameSet::kIdle;
    m_movedJewels.clear();
}

void JewelManager::Update()
{
    m_batchTimer->Update();
}

void JewelManager::OnBatchTimerEnd(std::shared_ptr<Sequencer>)
{
    if (!m_movedJewels.empty())
        FireSimple(ResultCheckDue);
}

} // namespace zandor_interactive
