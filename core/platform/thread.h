#pragma once

#include "host/os/thread.h"

#include <atomic>

namespace QL50 {

// A worker thread that stops cooperatively: its Run polls the stop flag it is
// given and returns once the flag is set. Each run registers its own engine
// thread index before Run starts.
//
// A derived class whose Run touches its own members must call StopAndWait in
// its own destructor: by the time this base destructor runs, the derived part
// (and its RequestStop override) is gone.
class TThread
{
public:
    TThread();
    virtual ~TThread();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Priority -2 idle, -1 below normal, 1 above normal, anything else normal.
    // A thread can be started again once its earlier run has ended; starting
    // one that still runs is refused with a log line.
    void Start(int priority);

    // Asks the thread to stop and returns once it has ended; the stop flag is
    // then clear again for the next Start. Harmless on a thread that never
    // started. Must not be called from the thread itself.
    void StopAndWait();

    bool IsStopRequested() const;

    // Sets the stop flag; overrides also wake a thread that may be waiting.
    virtual void RequestStop();

protected:
    virtual void Run(const std::atomic<bool>& stopFlag) = 0;

private:
    host::os::Thread m_thread;
    std::atomic<bool> m_stop{false};
};

} // namespace QL50
