#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::os {

// A network interface with a hardware address, as the system lists it.
struct NetworkInterface
{
    std::string name;
    std::vector<uint8_t> hardwareAddress;
    bool loopback = false;
    // Made by software (bridges, tunnels, container links) rather than
    // backed by a device.
    bool isVirtual = false;
};

// Every interface that has a hardware address, in the system's order.
std::vector<NetworkInterface> ListNetworkInterfaces();

} // namespace host::os
