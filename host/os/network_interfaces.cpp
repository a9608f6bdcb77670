#include "host/os/network_interfaces.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace host::os {
namespace {

// Interfaces backed by a device have a "device" link in the system's view of
// the network classes; software interfaces have none.
bool IsVirtualInterface(const std::string& name)
{
    struct stat info;
    return stat(("/sys/class/net/" + name + "/device").c_str(), &info) != 0;
}

} // namespace

std::vector<NetworkInterface> ListNetworkInterfaces()
{
    std::vector<NetworkInterface> list;
    ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) != 0)
        return list;
    for (const ifaddrs* entry = addresses; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || !entry->ifa_name)
            continue;
        const sockaddr_ll* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        NetworkInterface item;
        item.name = entry->ifa_name;
        item.hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        item.isVirtual = IsVirtualInterface(item.name);
        list.push_back(item);
    }
    freeifaddrs(addresses);
    return list;
}

} // namespace host::os
