#include "host/os/timer_signal.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <mutex>

#include <pthread.h>

namespace host::os {
namespace {

// A signal of the process's own choosing: nothing else here uses timers.
constexpr int kSignal = SIGALRM;

std::atomic<void (*)()> g_listener{nullptr};
// The handler is in place: without it the timer's signal would end the
// process.
std::atomic<bool> g_handled{false};
std::atomic<bool> g_waiting{false};
// The timer exists in this process: a forked child has none.
std::atomic<bool> g_made{false};
timer_t g_timer;
int g_value; // its address tells our timer's signals from others'

void OnTimerSignal(int, siginfo_t* info, void*)
{
    if (info == nullptr || info->si_code != SI_TIMER || info->si_value.sival_ptr != &g_value)
        return;
    g_waiting.store(false);
    if (void (*listener)() = g_listener.load())
        listener();
}

void ForgetTimerInChild()
{
    g_made.store(false);
    g_waiting.store(false);
}

bool MakeTimer()
{
    sigevent event = {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = kSignal;
    event.sigev_value.sival_ptr = &g_value;
    if (timer_create(CLOCK_MONOTONIC, &event, &g_timer) != 0)
        return false;
    g_made.store(true);
    return true;
}

} // namespace

void SetTimerSignalListener(void (*listener)())
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action = {};
        action.sa_sigaction = &OnTimerSignal;
        // A signal that comes while the program waits in the system should
        // not make the wait fail.
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSignal, &action, nullptr);
        pthread_atfork(nullptr, nullptr, &ForgetTimerInChild);
        g_handled.store(true);
    });
    g_listener.store(listener);
}

bool StartTimerSignal(int64_t at)
{
    if (!g_handled.load() || g_waiting.exchange(true))
        return false;
    if (!g_made.load() && !MakeTimer()) {
        g_waiting.store(false);
        return false;
    }
    itimerspec when = {};
    when.it_value.tv_sec = time_t(at / 1000000000);
    when.it_value.tv_nsec = long(at % 1000000000);
    // A time of the past (or of 0, which would disarm) runs at once.
    if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0)
        when.it_value.tv_nsec = 1;
    if (timer_settime(g_timer, TIMER_ABSTIME, &when, nullptr) != 0) {
        g_waiting.store(false);
        return false;
    }
    return true;
}

} // namespace host::os
