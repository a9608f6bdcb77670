#pragma once

#include "host/os/semaphore.h"

namespace QL50 {

// A counting semaphore that starts at 0 and counts up to ten million.
class TVnSemaphore
{
public:
    TVnSemaphore() = default;

    TVnSemaphore(const TVnSemaphore&) = delete;
    TVnSemaphore& operator=(const TVnSemaphore&) = delete;

    // Raises the count by one; at the maximum the release is dropped.
    void Release();
    // Waits until the count is above zero and takes one. A failed wait is
    // logged and returns as if it had acquired.
    void Acquire();

private:
    host::os::Semaphore m_semaphore;
};

} // namespace QL50
