#pragma once

namespace host::os {

// SIGINT, SIGTERM and SIGHUP (the terminal went away) ask the program to quit
// as its own quit does: the handler only records the request, which the main
// loop polls.
void InstallQuitSignals();
// Puts back the handlers that were there before.
void RestoreQuitSignals();

// A function the handler calls once it has recorded a request, for code that
// the main loop's poll cannot reach in time (a script that never returns).
// It runs inside the signal handler: only what is safe there. Null for none.
void SetQuitSignalListener(void (*listener)());

bool QuitRequested();
// Forgets a request (tests, and a new run in the same process).
void ClearQuitRequest();

// SIGUSR1 is how another copy of a program asks this one to make way; it is
// recorded apart from the quit signals, so that the program can answer it
// in its own way, and only once this is installed.
void InstallPeerQuitSignal();
void RestorePeerQuitSignal();
bool PeerQuitRequested();
void ClearPeerQuitRequest();

} // namespace host::os
