#include "host/os/quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace host::os;

TEST(QuitSignals, InterruptAndTerminateAreRecordedAsAQuitRequest)
{
    for (int signal : {SIGINT, SIGTERM}) {
        ClearQuitRequest();
        InstallQuitSignals();
        EXPECT_FALSE(QuitRequested());
        std::raise(signal);
        EXPECT_TRUE(QuitRequested()) << signal;
        RestoreQuitSignals();
    }
    ClearQuitRequest();
}
