#pragma once

#include "core/platform/clock.h"
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

// One of the game's two clocks. Besides what its holders do with it as a
// TClock, the clock manager pauses and resumes it as part of a group; the two
// kinds of pause do not undo each other, so a clock that its holder had paused
// before a group pause stays paused after the group resume.
class PausableClock : public QL50::TClock
{
public:
    // A paused clock that has not started, as every TClock begins.
    static std::shared_ptr<PausableClock> Create(const QL50::str& name);

    // The group pause: remembers whether the clock ran. Repeats change nothing.
    void PauseByManager();
    // The group resume: runs the clock again only when the group pause stopped
    // it. Repeats change nothing.
    void ResumeByManager();

    QL50::str GetName() const { return m_name; }
    bool IsPausedByManager() const { return m_pausedByManager; }

private:
    explicit PausableClock(const QL50::str& name) : m_name(name) {}

    QL50::str m_name;
    bool m_pausedByManager = false;
    bool m_wasRunning = false;
};

} // namespace zandor_interactive
