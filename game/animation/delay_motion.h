#pragma once

#include "game/animation/timeline_motion.h"

#include <cstdint>

namespace zandor_interactive {

// Waits a number of milliseconds of the clock that is current when it is
// first prepared. A delay of 0 never ends: a timeline of no length never
// fires.
class DelayMotion : public TimelineMotion
{
public:
    DelayMotion() = default;
    DelayMotion(const QL50::str& name, unsigned placement, unsigned priority, uint32_t delayMs);

    bool IsOfKind(MotionKind kind) const override { return kind == kMotionPlain || kind == kMotionDelay; }
    MotionKind GetKind() const override { return kMotionDelay; }
    void Prepare() override;
    void Transfer(BinaryStream& stream) override;

    uint32_t GetDelay() const { return m_delay; }

private:
    bool EndsWithoutTimeline() const override { return false; }
    // A timeline of no length is always at its end and never fires.
    bool EndsWhenResumedAtEnd() const override { return m_delay > 0; }

    uint32_t m_delay = 0;
};

} // namespace zandor_interactive
