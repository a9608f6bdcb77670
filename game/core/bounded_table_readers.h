#pragma once

#include "core/platform/str.h"

#include <cstdint>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// The number under the key, or the default when the field is nil, which must
// lie within [minValue, maxValue]: a value outside is fatal, naming the key
// and the bound it broke. The default is held to the same bounds, and NaN
// fails the lower one.
float GetBoundedTableFloat(QL50::TLuaTable& table, const QL50::str& key, float defaultValue, float minValue,
                           float maxValue);

// The same for a whole number of milliseconds or a count: the checks are
// made on the number as the table holds it, then it is truncated.
uint32_t GetBoundedTableUnsigned(QL50::TLuaTable& table, const QL50::str& key, uint32_t defaultValue,
                                 uint32_t minValue, uint32_t maxValue);

// The one way a table's number becomes an unsigned 32-bit value: truncated
// toward zero and wrapped into 32 bits, so -1 reads 4294967295; NaN and the
// infinities, which have no such value, read 0.
uint32_t TableNumberToUnsigned(double value);

} // namespace zandor_interactive
