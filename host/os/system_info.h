#pragma once

#include <cstdint>
#include <string>

namespace host::os {

// What the system says about the machine the program runs on. Anything the
// system does not tell stays empty or 0.
struct SystemInfo
{
    // The distribution's name when it has one, then the kernel and machine.
    std::string operatingSystem;
    std::string processor;
    unsigned processorCount = 0;
    uint64_t memoryBytes = 0;
};

SystemInfo ReadSystemInfo();

} // namespace host::os
