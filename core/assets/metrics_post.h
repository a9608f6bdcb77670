#pragma once

#include "core/platform/str.h"

#include "host/os/network_interfaces.h"

#include <vector>

namespace QL50 {

// The metrics posts at the end of a run: when the settings allow it, the
// engine asks the metrics server whether it still wants metrics
// ("postSettings", whose answer is kept in "user:postsettings.xml") and then
// posts the records of "user:metrics.txt" it has not delivered yet
// ("exitStats"). Each post is bounded in time; the exit goes on without it.
//
// Settings read: "postmetrics", "site", "postsettingsparam", "gamename",
// "vngamehandle", "version", "portalname", "postmetricsid", "computerid".

// Whether the kept answer stops posting: a "disablepostmetrics" element under
// its root whose "until" is negative (for good) or a date YYYYMMDD still to
// come.
bool IsPostMetricsDisabled();

// False when posting is off or stopped. With post false that is all (the
// start-up check); otherwise it asks the server and answers from its reply.
bool PostSettings(bool post);

// Posts the metrics records not yet delivered, at most 65,536 bytes of whole
// records, and remembers how far the server took them.
void PostExitStats();

// The longest each post may take (milliseconds).
void SetMetricsPostTimeLimit(unsigned ms);

// The machine identifier, 16 printable characters, the same on every run:
// from the first network interface backed by a device (by name), else a
// random one kept in the user data folder.
str ComputeComputerId();
// The identifier for a list of interfaces; empty when none is backed by a
// device with a hardware address.
str ComputerIdFromInterfaces(const std::vector<host::os::NetworkInterface>& interfaces);
// The random identifier kept in a folder, made on first use.
str KeptComputerId(const str& folder);

// The "guid" the exit statistics carry: "postmetricsid" when set, else a
// salted hash of the machine identifier, which itself never leaves the
// machine.
str PostedMetricsId();

// Puts the posts and the machine identifier into the engine services.
void InstallMetricsServices();

} // namespace QL50
