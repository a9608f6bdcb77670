#include "core/platform/thread_index.h"

#include <atomic>

namespace QL50 {
namespace {

std::atomic<unsigned> g_nextIndex{0};
constexpr unsigned kUnregistered = ~0u;
thread_local unsigned t_index = kUnregistered;

} // namespace

void RegisterThread()
{
    t_index = g_nextIndex.fetch_add(1, std::memory_order_relaxed);
}

unsigned GetThreadIndex()
{
    if (t_index == kUnregistered) {
        RegisterThread();
    }
    return t_index;
}

} // namespace QL50
