/*
 * Gives each thread a lasting index, held in thread-local storage and assigned on first use.
 */
#include "core/platform/thread_index.h"

#include "host/os/thread.h"

#include <atomic>

namespace QL50 {
namespace {

constexpr unsigned kMainThread = 0;
constexpr unsigned kUnregistered = ~0u;
// Starts at 1, as 0 is reserved.
std::atomic<unsigned> g_nextIndex{kMainThread + 1};
thread_local unsigned t_index = kUnregistered;

} // namespace

void RegisterThread()
{
    if (t_index == kUnregistered) {
        // Relaxed order is enough: only uniqueness matters.
        t_index =
            host::os::IsMainThread() ? kMainThread : g_nextIndex.fetch_add(1, std::memory_order_relaxed);
    }
}

unsigned GetThreadIndex()
{
    RegisterThread();
    return t_index;
}

} // namespace QL50
