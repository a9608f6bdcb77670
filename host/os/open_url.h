#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace host::os {

// Hands a link to the desktop's opener ("xdg-open") as one argument of a
// spawned process, never through a shell; does not wait for it. False when
// the process cannot be started.
bool OpenWithDesktop(const std::string& link);

// What became of a link handed to the desktop's opener, asked as often as
// wanted. The opener may stay for as long as the browser it started runs,
// so one still running has not failed; one that ended other than with 0
// (no browser found, the browser refused) has.
class DesktopOpening
{
public:
    enum class Outcome
    {
        kRunning,
        kOpened,
        kFailed,
    };

    Outcome Get() const { return m_outcome.load(std::memory_order_acquire); }
    void Set(Outcome outcome) { m_outcome.store(outcome, std::memory_order_release); }

private:
    std::atomic<Outcome> m_outcome{Outcome::kRunning};
};

// OpenWithDesktop, watched: null when the process cannot be started.
std::shared_ptr<const DesktopOpening> OpenWithDesktopWatched(const std::string& link);

} // namespace host::os
