#pragma once

namespace QL50 {

// Every thread that touches the engine has a small index of its own; the main
// thread registers first and gets 0. A thread that never registered is given
// a fresh index the first time it asks, so no stray thread can pass for the
// main thread.
void RegisterThread();
unsigned GetThreadIndex();

} // namespace QL50
