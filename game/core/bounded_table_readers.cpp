#include "game/core/bounded_table_readers.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

namespace zandor_interactive {

using namespace QL50;

float GetBoundedTableFloat(TLuaTable& table, const str& key, float defaultValue, float minValue,
                           float maxValue)
{
    const double value = table.GetNumber(key.c_str(), defaultValue);
    if (value < minValue)
        FatalError(Format("Table element '%s' can not be smaller than %f.", key, minValue));
    if (value > maxValue)
        FatalError(Format("Table element '%s' can not be bigger than %f.", key, maxValue));
    return static_cast<float>(value);
}

} // namespace zandor_interactive
