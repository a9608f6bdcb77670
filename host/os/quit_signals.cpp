#include "host/os/quit_signals.h"

#include <csignal>

namespace host::os {
namespace {

volatile std::sig_atomic_t g_requested = 0;
struct sigaction g_previousInterrupt;
struct sigaction g_previousTerminate;
bool g_installed = false;

void OnQuitSignal(int)
{
    g_requested = 1;
}

} // namespace

void InstallQuitSignals()
{
    if (g_installed)
        return;
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &g_previousInterrupt);
    sigaction(SIGTERM, &action, &g_previousTerminate);
    g_installed = true;
}

void RestoreQuitSignals()
{
    if (!g_installed)
        return;
    sigaction(SIGINT, &g_previousInterrupt, nullptr);
    sigaction(SIGTERM, &g_previousTerminate, nullptr);
    g_installed = false;
}

bool QuitRequested()
{
    return g_requested != 0;
}

void ClearQuitRequest()
{
    g_requested = 0;
}

} // namespace host::os
