#pragma once

#include "game/core/value_transfer.h"

#include "core/platform/str.h"

#include <cstdint>

namespace zandor_interactive {

// The saved state of one pipe part of the viper pit: 2 when it lies on a
// spout, with that spout's name; 0 and no spout when made or taken back.
struct ViperPitItemPersistentState
{
    static constexpr int32_t kPlaced = 2;

    int32_t state = 0;
    QL50::str placement;
};

inline void TransferValue(BinaryStream& stream, ViperPitItemPersistentState& record)
{
    TransferValue(stream, record.state);
    TransferValue(stream, record.placement);
}

template <> struct ReadMinimum<ViperPitItemPersistentState>
{
    static constexpr uint64_t value = 4 + ReadMinimum<QL50::str>::value;
};

} // namespace zandor_interactive
