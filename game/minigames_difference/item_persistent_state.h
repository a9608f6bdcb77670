#pragma once

#include "game/core/value_transfer.h"

#include "core/platform/str.h"

#include <cstdint>

namespace zandor_interactive {

// The saved state of one part a mechanism puzzle lets the player lay: the
// puzzle's placed value when it lies on a target, with that target's name;
// 0 and no target when made or taken back.
template <int32_t PlacedValue> struct PartPersistentState
{
    static constexpr int32_t kPlaced = PlacedValue;

    int32_t state = 0;
    QL50::str placement;
};

template <int32_t PlacedValue>
void TransferValue(BinaryStream& stream, PartPersistentState<PlacedValue>& record)
{
    TransferValue(stream, record.state);
    TransferValue(stream, record.placement);
}

template <int32_t PlacedValue> struct ReadMinimum<PartPersistentState<PlacedValue>>
{
    static constexpr uint64_t value = 4 + ReadMinimum<QL50::str>::value;
};

// A mechanical puzzle's part: 3 when placed.
using ItemPersistentState = PartPersistentState<3>;

} // namespace zandor_interactive
