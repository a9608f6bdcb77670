#pragma once

#include "game/core/pausable_clock.h"

#include <list>
#include <map>
#include <memory>

namespace zandor_interactive {

// Identifiers of the game's clocks.
enum ClockId
{
    kMusicClock = 1, // "ctMusicClock": runs while the game stands in its pause
    kGameClock = 2,  // "ctGameClock"
};

// The largest step that a frame advances timed objects by, in milliseconds.
constexpr uint32_t kMaxFrameStep = 30;

// Owns the music clock and the game clock, pauses and resumes them as a group,
// and keeps a stack whose top is the current clock: code that creates or runs
// timed objects pushes its clock first (ClockScope) and everything created
// meanwhile keeps that clock. The music clock stays at the bottom.
class ClockManager
{
public:
    using Operation = void (PausableClock::*)();

    // Both clocks, running from 0; the stack holds the music clock.
    ClockManager();
    ~ClockManager();
    ClockManager(const ClockManager&) = delete;
    ClockManager& operator=(const ClockManager&) = delete;

    // Fatal for an unknown id.
    std::shared_ptr<PausableClock> FindClock(int id) const;
    void PushClock(int id);
    // Takes the top entry off and returns it; the last entry is refused (it
    // belongs to no caller) with a warning, and null is returned.
    std::shared_ptr<PausableClock> TakeTopClock();
    std::shared_ptr<QL50::TClock> GetCurrentClock() const;
    std::shared_ptr<PausableClock> GetCurrentPausableClock() const { return m_stack.front(); }
    size_t GetStackDepth() const { return m_stack.size(); }

    uint32_t GetElapsedOnCurrentClock(uint32_t previous) const;

    // 1 resumes every clock; 2 pauses them all and resumes the music clock;
    // 3 pauses them all. Any other state is fatal.
    void SetRunningState(int state);
    void ApplyToMusicClock(Operation operation);
    // The stack's clocks top down, then the map's: each clock changes once
    // because both operations ignore repeats.
    void ApplyToAllClocks(Operation operation);

private:
    std::map<int, std::shared_ptr<PausableClock>> m_clocks;
    std::list<std::shared_ptr<PausableClock>> m_stack;
};

// The clock manager while the session holds one, else null.
ClockManager* GetClockManager();
// Makes the manager (its stack holding the music clock) and deletes it.
void CreateClockManager();
void DestroyClockManager();

// The pop callers use: drops the current clock of the manager.
void PopClock();

// Pushes a clock for the scope's lifetime and pops it at its end, also when the
// scope is left by an exception. Does nothing while there is no clock manager.
class ClockScope
{
public:
    explicit ClockScope(int id);
    ~ClockScope();
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;

private:
    bool m_pushed = false;
};

// How far the clock moved since the previous reading, capped at
// kMaxFrameStep. A reading below the previous one is logged as a clock mix-up
// and gives 0.
uint32_t GetElapsedSince(QL50::TClock& clock, uint32_t previous);

// The current clock of the manager; a fresh running clock of its own when
// there is no manager (tools and tests that run without a session).
std::shared_ptr<QL50::TClock> GetCurrentGameClock();

} // namespace zandor_interactive
