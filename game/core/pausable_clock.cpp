/*
 * Adds a group pause to TClock that does not restart a clock its holder had already paused.
 */
#include "game/core/pausable_clock.h"

namespace zandor_interactive {

std::shared_ptr<PausableClock> PausableClock::Create(const QL50::str& name)
{
    return std::shared_ptr<PausableClock>(new PausableClock(name));
}

void PausableClock::PauseByManager()
{
    // A second pass would find the clock paused and set m_wasRunning to false, and the resume
    // would then leave it stopped.
    if (m_pausedByManager)
        return;
    m_pausedByManager = true;
    // TClock::Pause answers whether the clock was paused already.
    m_wasRunning = !TClock::Pause();
}

void PausableClock::ResumeByManager()
{
    if (m_wasRunning && m_pausedByManager)
        TClock::Resume();
    m_pausedByManager = false;
}

} // namespace zandor_interactive
