#pragma once

#include "game/animation/motion.h"

#include <cstdint>
#include <memory>

namespace zandor_interactive {

class Sequencer;

// Waits a number of milliseconds of the clock that is current when it is
// first prepared. A delay of 0 never ends: a timeline of no length never
// fires.
class DelayMotion : public Motion
{
public:
    DelayMotion() = default;
    DelayMotion(const QL50::str& name, unsigned placement, unsigned priority, uint32_t delayMs);
    ~DelayMotion() override;

    bool IsOfKind(MotionKind kind) const override { return kind == kMotionPlain || kind == kMotionDelay; }
    MotionKind GetKind() const override { return kMotionDelay; }
    void Prepare() override;
    void Reset() override;
    void Tick() override;
    void Start() override;
    void Resume() override;
    void StoreProgress() override;
    void RestoreProgress() override;
    void Transfer(BinaryStream& stream) override;

    uint32_t GetDelay() const { return m_delay; }
    const std::shared_ptr<Sequencer>& GetSequencer() const { return m_sequencer; }

private:
    void OnSequencerFinished(std::shared_ptr<Sequencer> sequencer);
    void Unhook();

    uint32_t m_delay = 0;
    std::shared_ptr<Sequencer> m_sequencer;
    // A motion taken back at its very end finishes at its next tick.
    bool m_finishAtTick = false;
};

} // namespace zandor_interactive
