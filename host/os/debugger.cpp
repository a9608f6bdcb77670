#include "host/os/debugger.h"

#include <csignal>
#include <fstream>
#include <string>

namespace host::os {

bool IsDebuggerAttached()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 10, "TracerPid:") == 0)
            return std::stol(line.substr(10)) != 0;
    }
    return false;
}

void BreakIntoDebugger()
{
    // Without a tracer SIGTRAP would end the process with a core dump instead
    // of the exit the caller is about to take.
    if (IsDebuggerAttached())
        std::raise(SIGTRAP);
}

} // namespace host::os
