#pragma once

namespace host::os {

// SIGINT and SIGTERM ask the program to quit as its own quit does: the
// handler only records the request, which the main loop polls.
void InstallQuitSignals();
// Puts back the handlers that were there before.
void RestoreQuitSignals();

bool QuitRequested();
// Forgets a request (tests, and a new run in the same process).
void ClearQuitRequest();

} // namespace host::os
