#pragma once

#include "core/platform/str.h"

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// The number under the key, or the default when the field is nil, which must
// lie within [minValue, maxValue]: a value outside is fatal, naming the key
// and the bound it broke. The default is held to the same bounds. NaN passes.
float GetBoundedTableFloat(QL50::TLuaTable& table, const QL50::str& key, float defaultValue, float minValue,
                           float maxValue);

} // namespace zandor_interactive
