/*
 * Records signals as flags that the program polls. Installing saves the earlier handlers and
 * restoring puts them back, while the flags stay set until cleared. The quit signals and the peer
 * signal keep separate flags, saved handlers and installed marks, so either can be used alone.
 */
#include "host/os/quit_signals.h"

#include <atomic>
#include <csignal>

namespace host::os {
namespace {

volatile std::sig_atomic_t g_requested = 0;
std::atomic<void (*)()> g_listener{nullptr};
struct sigaction g_previousInterrupt;
struct sigaction g_previousTerminate;
struct sigaction g_previousHangUp;
bool g_installed = false;

volatile std::sig_atomic_t g_peerRequested = 0;
struct sigaction g_previousPeer;
bool g_peerInstalled = false;

void OnQuitSignal(int)
{
    g_requested = 1;
    // Loaded once, so the pointer tested is the pointer called even if the listener is replaced in
    // between. The request is already set when it runs.
    if (void (*listener)() = g_listener.load())
        listener();
}

void OnPeerSignal(int)
{
    g_peerRequested = 1;
}

} // namespace

void InstallQuitSignals()
{
    // A second install would save this file's own handler as the previous one, and restoring could
    // then no longer bring back the original.
    if (g_installed)
        return;
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInterrupt);
    sigaction(SIGTERM, &action, &g_previousTerminate);
    sigaction(SIGHUP, &action, &g_previousHangUp);
    g_installed = true;
}

void RestoreQuitSignals()
{
    if (!g_installed)
        return;
    sigaction(SIGINT, &g_previousInterrupt, nullptr);
    sigaction(SIGTERM, &g_previousTerminate, nullptr);
    sigaction(SIGHUP, &g_previousHangUp, nullptr);
    g_installed = false;
}

void SetQuitSignalListener(void (*listener)())
{
    g_listener.store(listener);
}

bool QuitRequested()
{
    return g_requested != 0;
}

void ClearQuitRequest()
{
    g_requested = 0;
}

void InstallPeerQuitSignal()
{
    if (g_peerInstalled)
        return;
    struct sigaction action = {};
    action.sa_handler = &OnPeerSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &g_previousPeer);
    g_peerInstalled = true;
}

void RestorePeerQuitSignal()
{
    if (!g_peerInstalled)
        return;
    sigaction(SIGUSR1, &g_previousPeer, nullptr);
    g_peerInstalled = false;
}

bool PeerQuitRequested()
{
    return g_peerRequested != 0;
}

void ClearPeerQuitRequest()
{
    g_peerRequested = 0;
}

} // namespace host::os
