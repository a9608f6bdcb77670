#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace host::os {

enum class ThreadPriority
{
    Idle,
    BelowNormal,
    Normal,
    AboveNormal,
};

// One run of a function on a thread of its own. The thread is joined by Join
// or by the destructor.
class Thread
{
public:
    Thread() = default;
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Joins an earlier run that has ended, then starts the body. False when a
    // run is still going or the system cannot make another thread.
    bool Start(std::function<void()> body, ThreadPriority priority);

    // Started and the body has not returned yet.
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    bool WasStarted() const { return m_thread.joinable(); }

    // Waits for the body to return; at once when no run was started.
    void Join();

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};

// True on the thread that started the process.
bool IsMainThread();

} // namespace host::os
