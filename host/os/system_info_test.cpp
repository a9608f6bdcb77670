/*
 * Checks the system readers against the machine the tests run on, so the expectations are loose
 * bounds and not exact values.
 */
#include "host/os/network_interfaces.h"
#include "host/os/system_info.h"

#include <gtest/gtest.h>

namespace host::os {
namespace {

TEST(SystemInfo, TellsTheKernelProcessorsAndMemory)
{
    const SystemInfo info = ReadSystemInfo();

    EXPECT_NE(info.operatingSystem.find("Linux"), std::string::npos) << info.operatingSystem;
    EXPECT_GT(info.processorCount, 0u);
    EXPECT_GT(info.memoryBytes, 0u);
}

TEST(NetworkInterfaces, TheLoopbackIsMarkedAndVirtual)
{
    // Interfaces differ between hosts, so the loopback flags are checked only where "lo" is
    // listed.
    for (const NetworkInterface& item : ListNetworkInterfaces()) {
        EXPECT_FALSE(item.name.empty());
        if (item.name == "lo") {
            EXPECT_TRUE(item.loopback);
            EXPECT_TRUE(item.isVirtual);
        }
    }
}

} // namespace
} // namespace host::os
