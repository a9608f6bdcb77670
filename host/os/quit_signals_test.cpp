/*
 * Raises real signals in the test process and checks which flag each one sets.
 */
#include "host/os/quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace host::os;

TEST(QuitSignals, InterruptAndTerminateAreRecordedAsAQuitRequest)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ClearQuitRequest();
        InstallQuitSignals();
        EXPECT_FALSE(QuitRequested());
        // raise returns only after the handler has run, so the flag can be checked at once.
        std::raise(signal);
        EXPECT_TRUE(QuitRequested()) << signal;
        RestoreQuitSignals();
    }
    ClearQuitRequest();
}

TEST(QuitSignals, APeerRequestIsReportedApartFromTheQuitSignals)
{
    ClearQuitRequest();
    ClearPeerQuitRequest();
    InstallQuitSignals();
    InstallPeerQuitSignal();
    std::raise(SIGUSR1);
    EXPECT_TRUE(PeerQuitRequested());
    EXPECT_FALSE(QuitRequested());
    // Cleared so that the next signal must show it leaves the peer flag alone.
    ClearPeerQuitRequest();
    std::raise(SIGTERM);
    EXPECT_FALSE(PeerQuitRequested());
    EXPECT_TRUE(QuitRequested());
    RestorePeerQuitSignal();
    RestoreQuitSignals();
    ClearQuitRequest();
}
