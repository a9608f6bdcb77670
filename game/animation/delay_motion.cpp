/*
 * Builds the timeline of a delay on first preparation; later calls do nothing, and a timeline
 * attached beforehand is kept.
 */
#include "game/animation/delay_motion.h"

#include "game/core/sequencer.h"
#include "game/core/value_transfer.h"

namespace zandor_interactive {

using namespace QL50;

DelayMotion::DelayMotion(const str& name, unsigned placement, unsigned priority, uint32_t delayMs)
    : TimelineMotion(name, placement, priority), m_delay(delayMs)
{
}

void DelayMotion::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (!m_sequencer)
        AttachTimeline(CreateBasicSequencer(m_delay, true, true));
}

void DelayMotion::Transfer(BinaryStream& stream)
{
    // The base fields come first, so stored data depends on this order.
    Motion::Transfer(stream);
    TransferValue(stream, m_delay);
}

} // namespace zandor_interactive
