#include "host/os/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace host::os {
namespace {

// Linux keeps a nice value per thread, and a new thread inherits its
// creator's, so lower and higher priorities are steps from that. Raising a
// priority needs privileges most players do not have; the thread then simply
// runs at normal priority.
void ApplyPriority(ThreadPriority priority)
{
    const pid_t self = gettid();
    const int nice = getpriority(PRIO_PROCESS, self);
    switch (priority) {
    case ThreadPriority::Idle: {
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        break;
    }
    case ThreadPriority::BelowNormal:
        setpriority(PRIO_PROCESS, self, nice + 5);
        break;
    case ThreadPriority::AboveNormal:
        setpriority(PRIO_PROCESS, self, nice - 5);
        break;
    case ThreadPriority::Normal:
        break;
    }
}

} // namespace

Thread::~Thread()
{
    Join();
}

bool Thread::Start(std::function<void()> body, ThreadPriority priority)
{
    if (IsRunning()) {
        return false;
    }
    Join();
    m_running.store(true, std::memory_order_release);
    try {
        m_thread = std::thread([this, body = std::move(body), priority] {
            ApplyPriority(priority);
            body();
            m_running.store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void Thread::Join()
{
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool IsMainThread()
{
    return gettid() == getpid();
}

} // namespace host::os
