#pragma once

namespace QL50 {

// Every thread that touches the engine has a small index of its own. The
// process's main thread is always 0, whenever and in whatever order threads
// ask; every other thread gets a fresh index the first time it registers or
// asks, so no stray thread can pass for the main thread.

// Gives the calling thread its index; a thread that has one keeps it.
void RegisterThread();
unsigned GetThreadIndex();

} // namespace QL50
