#pragma once

#include <cstdint>

namespace QL50 {

// The line to the page of a game portal that embeds the game. Calls go out as
// numbered messages with two 32-bit parameters; the host's commands come back
// through DeliverHostMessage (msn_zylom_handler.h).
class TPortalHostChannel
{
public:
    // The message number of every call and command.
    static constexpr uint32_t kMessage = 1024;

    virtual ~TPortalHostChannel() = default;

    // Hands one message to the host without waiting; a host that is gone
    // loses it.
    virtual void Post(uint32_t message, uint32_t first, uint32_t second) = 0;
};

} // namespace QL50
