#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace host::os {

// Hands a link to the desktop's opener ("xdg-open") as one argument of a
// spawned process, never through a shell; does not wait for it. False when
// the process cannot be started. The opener is left to finish in its own
// time, even after the program has ended.
bool OpenWithDesktop(const std::string& link);

// A link handed to the desktop's opener, watched for as long as this lives.
// The opener searches for a browser and may take seconds to do it; a
// thread of its own waits for it, so whoever asks is never held up. It may
// also stay for as long as the browser it started runs, so one still
// running has not failed; one that ended other than with 0 (no browser
// found, the browser refused) has.
//
// Whoever lets go of it no longer wants the answer: an opener still running
// is ended and reaped then, and the thread waited for, so nothing of it
// outlives its owner. A browser it has already started stays.
class DesktopOpening
{
public:
    enum class Outcome
    {
        kRunning,
        kOpened,
        kFailed,
    };

    // Null when the opener cannot be started.
    static std::unique_ptr<DesktopOpening> Start(const std::string& link);
    ~DesktopOpening();
    DesktopOpening(const DesktopOpening&) = delete;
    DesktopOpening& operator=(const DesktopOpening&) = delete;

    // Asked as often as wanted, from any thread.
    Outcome Get() const { return m_outcome.load(std::memory_order_acquire); }

private:
    explicit DesktopOpening(pid_t child);
    void Watch();

    const pid_t m_child;
    std::atomic<Outcome> m_outcome{Outcome::kRunning};
    // The watcher sets m_ended once the opener has ended and only then reaps
    // it: while m_ended is false the process id is still the opener's
    // (running, or ended and not yet reaped), never another process's.
    std::mutex m_mutex;
    bool m_ended = false;
    std::thread m_watcher;
};

} // namespace host::os
