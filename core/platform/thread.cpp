/*
 * Runs a derived class's Run on a host thread and ends it through an atomic flag. Start launches
 * it; StopAndWait requests the stop, joins and readies the object for another start.
 */
#include "core/platform/thread.h"

#include "core/platform/log.h"
#include "core/platform/thread_index.h"

namespace QL50 {
namespace {

host::os::ThreadPriority ToHostPriority(int priority)
{
    switch (priority) {
    case -2:
        return host::os::ThreadPriority::Idle;
    case -1:
        return host::os::ThreadPriority::BelowNormal;
    case 1:
        return host::os::ThreadPriority::AboveNormal;
    default:
        return host::os::ThreadPriority::Normal;
    }
}

} // namespace

TThread::TThread() = default;

TThread::~TThread()
{
    StopAndWait();
}

void TThread::Start(int priority)
{
    const bool started = m_thread.Start(
        [this] {
            RegisterThread();
            Run(m_stop);
        },
        ToHostPriority(priority));
    if (!started) {
        LogLine(m_thread.IsRunning() ? "TThread::Start: the thread is still running"
                                     : "TThread::Start: the system could not create the thread");
    }
}

void TThread::StopAndWait()
{
    if (!m_thread.WasStarted()) {
        return;
    }
    // Virtual, so an override can also wake a Run that is blocked.
    RequestStop();
    m_thread.Join();
    // Cleared only after the join: any earlier, Run could miss the request and the join would
    // never return.
    m_stop.store(false, std::memory_order_release);
}

bool TThread::IsStopRequested() const
{
    return m_stop.load(std::memory_order_acquire);
}

void TThread::RequestStop()
{
    m_stop.store(true, std::memory_order_release);
}

} // namespace QL50
