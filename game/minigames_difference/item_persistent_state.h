#pragma once

#include "game/core/value_transfer.h"

#include "core/platform/str.h"

#include <cstdint>

namespace zandor_interactive {

// The saved state of one mechanism part: 3 when placed, with the name of its
// target; 0 and no target when made.
struct ItemPersistentState
{
    static constexpr int32_t kPlaced = 3;

    int32_t state = 0;
    QL50::str placement;
};

inline void TransferValue(BinaryStream& stream, ItemPersistentState& record)
{
    TransferValue(stream, record.state);
    TransferValue(stream, record.placement);
}

template <> struct ReadMinimum<ItemPersistentState>
{
    static constexpr uint64_t value = 4 + ReadMinimum<QL50::str>::value;
};

} // namespace zandor_interactive
