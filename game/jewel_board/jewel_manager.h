#pragma once

#include "game/core/events.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zandor_interactive {

class GameSet;
class Sequencer;

// The jewels the board's next result check looks at. Jewels that have come
// to rest are registered here; the first registration of a batch starts a
// 60 ms timer whose end announces the whole batch once, so that a cascade in
// which many jewels land together is checked once. The result check empties
// the queue.
class JewelManager
{
public:
    JewelManager();
    ~JewelManager();
    JewelManager(const JewelManager&) = delete;
    JewelManager& operator=(const JewelManager&) = delete;

    bool Contains(const GameSet* jewel) const;
    // Once per jewel; starts the batch timer unless it runs.
    void Add(GameSet* jewel);
    // The first registered jewel at the cell; nothing when none is.
    void Remove(int32_t row, int32_t column);
    // The jewel itself, as it is destroyed.
    void Forget(const GameSet* jewel);
    // Every registered jewel back to idle, then none registered.
    void ClearAll();
    // The batch timer's step; the board calls it once a frame.
    void Update();

    const std::vector<GameSet*>& GetMovedJewels() const { return m_movedJewels; }
    const std::shared_ptr<Sequencer>& GetBatchTimer() const { return m_batchTimer; }

    // Fired when a batch ends with jewels registered.
    Event ResultCheckDue;

private:
    void OnBatchTimerEnd(std::shared_ptr<Sequencer> sequencer);

    std::vector<GameSet*> m_movedJewels;
    std::shared_ptr<Sequencer> m_batchTimer;
};

} // namespace zandor_interactive
