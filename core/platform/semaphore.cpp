/*
 * Passes releases and waits on to the host's semaphore, and logs the error number and its system
 * text when a wait fails.
 */
#include "core/platform/semaphore.h"

#include "core/platform/log.h"

#include <system_error>

namespace QL50 {

void TVnSemaphore::Release()
{
    m_semaphore.Release();
}

void TVnSemaphore::Acquire()
{
    const int error = m_semaphore.Acquire();
    if (error != 0) {
        const std::string text = std::generic_category().message(error);
        LogLine(StrPrintf("Acquire error # %d: %s", error, text.c_str()));
    }
}

} // namespace QL50
