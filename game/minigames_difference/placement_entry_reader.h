#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <functional>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// The lists of targets a part may go on, shared by the mechanism puzzles.
// Each element is either a table with "placement" (the target's name) and
// "rotation" (a number truncated toward zero, 0 when absent), or a bare name,
// which gets rotation 5. An element without a name is fatal "Can't read
// placement entry of configuration."; the taker resolves each name in list
// order, so an unknown one fails before the next element is read.
class PlacementEntryReader
{
public:
    static constexpr int32_t kBareNameRotation = 5;

    using Taker = std::function<void(const QL50::str& placement, int32_t rotation)>;

    // The list's length in elements, then each element handed to the taker.
    static size_t Read(QL50::TLuaTable& list, const Taker& take);
    // A Lua number as a whole number: truncated toward zero, saturated at
    // the ends of the range, 0 for NaN.
    static int32_t ToInt32(double value);
};

} // namespace zandor_interactive
