#include "game/animation/delay_motion.h"

#include "game/core/events.h"
#include "game/core/sequencer.h"
#include "game/core/value_transfer.h"

namespace zandor_interactive {

using namespace QL50;

DelayMotion::DelayMotion(const str& name, unsigned placement, unsigned priority, uint32_t delayMs)
    : Motion(name, placement, priority), m_delay(delayMs)
{
}

DelayMotion::~DelayMotion()
{
    Unhook();
}

void DelayMotion::Unhook()
{
    if (m_sequencer)
        Unsubscribe(new ParametricHandler<DelayMotion, std::shared_ptr<Sequencer>>(
                        this, &DelayMotion::OnSequencerFinished),
                    m_sequencer->Finished);
}

void DelayMotion::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (!m_sequencer) {
        m_sequencer = CreateBasicSequencer(m_delay, true, true);
        Subscribe(new ParametricHandler<DelayMotion, std::shared_ptr<Sequencer>>(
                      this, &DelayMotion::OnSequencerFinished),
                  m_sequencer->Finished);
    }
}

void DelayMotion::Reset()
{
    Unhook();
    m_sequencer.reset();
    Motion::Reset();
}

void DelayMotion::Tick()
{
    if (m_finishAtTick) {
        m_finishAtTick = false;
        Finish();
        return;
    }
    if (m_sequencer)
        m_sequencer->Update();
}

void DelayMotion::Start()
{
    m_state = kMotionRunning;
    Prepare();
    if (m_sequencer)
        m_sequencer->Restart();
}

void DelayMotion::Resume()
{
    m_state = kMotionRunning;
    Prepare();
    if (!m_sequencer)
        return;
    m_sequencer->Seek(m_progress);
    m_sequencer->Resume();
    m_finishAtTick = m_delay > 0 && m_sequencer->IsAtEnd();
}

void DelayMotion::StoreProgress()
{
    Prepare();
    m_progress = m_sequencer ? float(m_sequencer->GetProgress()) : 0.0f;
}

void DelayMotion::RestoreProgress()
{
    Prepare();
    if (m_sequencer)
        m_sequencer->Seek(m_progress);
}

void DelayMotion::Transfer(BinaryStream& stream)
{
    Motion::Transfer(stream);
    TransferValue(stream, m_delay);
}

void DelayMotion::OnSequencerFinished(std::shared_ptr<Sequencer>)
{
    Finish();
}

} // namespace zandor_interactive
