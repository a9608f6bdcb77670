/*
 * Holds the music and game clocks in a map by id, next to a stack of pointers to the same clocks
 * whose front is the current one. A running state is applied to the clocks in both containers, so
 * a pause reaches a clock whether or not it is on the stack. One global manager is created and
 * destroyed by free functions; ClockScope and PopClock go through it and do nothing while it is
 * null. GetElapsedSince turns two clock readings into a bounded frame step.
 */
#include "game/core/clock_manager.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

ClockManager* g_clockManager = nullptr;

} // namespace

ClockManager::ClockManager()
{
    for (const auto& [id, name] : {std::pair<int, const char*>{kMusicClock, "ctMusicClock"},
                                   std::pair<int, const char*>{kGameClock, "ctGameClock"}}) {
        std::shared_ptr<PausableClock> clock = PausableClock::Create(name);
        clock->TClock::Resume();
        m_clocks[id] = clock;
    }
    // Seeding the stack here lets the getters call front() without a check, as TakeTopClock never
    // removes the last entry.
    m_stack.push_front(m_clocks[kMusicClock]);
}

ClockManager::~ClockManager()
{
    m_stack.clear();
    m_clocks.clear();
}

std::shared_ptr<PausableClock> ClockManager::FindClock(int id) const
{
    const auto found = m_clocks.find(id);
    if (found == m_clocks.end())
        FatalError("Can not locate clock by identificator");
    return found->second;
}

void ClockManager::PushClock(int id)
{
    m_stack.push_front(FindClock(id));
}

std::shared_ptr<PausableClock> ClockManager::TakeTopClock()
{
    if (m_stack.size() <= 1) {
        LogWarning("CLOCK", "A clock was popped that nobody pushed; the music clock stays current");
        return nullptr;
    }
    std::shared_ptr<PausableClock> top = m_stack.front();
    m_stack.pop_front();
    return top;
}

std::shared_ptr<TClock> ClockManager::GetCurrentClock() const
{
    return m_stack.front()->shared_from_this();
}

uint32_t ClockManager::GetElapsedOnCurrentClock(uint32_t previous) const
{
    return GetElapsedSince(*m_stack.front(), previous);
}

void ClockManager::SetRunningState(int state)
{
    switch (state) {
    case 1:
        ApplyToAllClocks(&PausableClock::ResumeByManager);
        return;
    case 2:
        // The order matters: the group pause also stops the music clock, so its resume has to come
        // second.
        ApplyToAllClocks(&PausableClock::PauseByManager);
        ApplyToMusicClock(&PausableClock::ResumeByManager);
        return;
    case 3:
        ApplyToAllClocks(&PausableClock::PauseByManager);
        return;
    default:
        FatalError("Unknown running state!!");
    }
}

void ClockManager::ApplyToMusicClock(Operation operation)
{
    (FindClock(kMusicClock).get()->*operation)();
}

void ClockManager::ApplyToAllClocks(Operation operation)
{
    for (const std::shared_ptr<PausableClock>& clock : m_stack)
        (clock.get()->*operation)();
    for (const auto& entry : m_clocks)
        (entry.second.get()->*operation)();
}

ClockManager* GetClockManager()
{
    return g_clockManager;
}

void CreateClockManager()
{
    delete g_clockManager;
    g_clockManager = new ClockManager();
}

void DestroyClockManager()
{
    delete g_clockManager;
    g_clockManager = nullptr;
}

void PopClock()
{
    if (g_clockManager != nullptr)
        g_clockManager->TakeTopClock();
}

ClockScope::ClockScope(int id)
{
    if (g_clockManager != nullptr) {
        g_clockManager->PushClock(id);
        // Set after the push, so the destructor pops only when this scope added an entry, even if
        // a manager is created meanwhile.
        m_pushed = true;
    }
}

ClockScope::~ClockScope()
{
    if (m_pushed)
        PopClock();
}

uint32_t GetElapsedSince(TClock& clock, uint32_t previous)
{
    const uint32_t now = clock.GetTime();
    // The test comes before the unsigned subtraction, which would wrap: 5 - 10 gives 4294967291,
    // and the cap would turn that into 30. A forward step of 100 also gives 30, and 12 stays 12.
    if (now >= previous)
        return std::min(now - previous, kMaxFrameStep);
    const str current =
        g_clockManager != nullptr ? g_clockManager->GetCurrentPausableClock()->GetName() : str();
    LogWarning("CLOCK",
               Format("!!! Something is wrong. Current time is lower than last update time. Please try to "
                      "fix!! Possible clock mix, current clock name is %s",
                      current));
    return 0;
}

std::shared_ptr<TClock> GetCurrentGameClock()
{
    if (g_clockManager != nullptr)
        return g_clockManager->GetCurrentClock();
    // Without a manager two calls give two separate clocks, so a caller that measures time has to
    // keep the pointer.
    std::shared_ptr<TClock> own = TClock::Create();
    own->Resume();
    return own;
}

} // namespace zandor_interactive
