/*
 * Reads numbers from Lua tables, stops on those outside their bounds, and converts the rest only
 * after the check.
 */
#include "game/core/bounded_table_readers.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cmath>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Written so that NaN fails: it is no number within any bounds.
void CheckBounds(const str& key, double value, float minValue, float maxValue)
{
    if (!(value >= minValue))
        FatalError(Format("Table element '%s' can not be smaller than %f.", key, minValue));
    if (value > maxValue)
        FatalError(Format("Table element '%s' can not be bigger than %f.", key, maxValue));
}

} // namespace

float GetBoundedTableFloat(TLuaTable& table, const str& key, float defaultValue, float minValue,
                           float maxValue)
{
    // The bounds are compared with the double from the table, before narrowing to float could
    // round a value onto a bound.
    const double value = table.GetNumber(key.c_str(), defaultValue);
    CheckBounds(key, value, minValue, maxValue);
    return static_cast<float>(value);
}

uint32_t GetBoundedTableUnsigned(TLuaTable& table, const str& key, uint32_t defaultValue, uint32_t minValue,
                                 uint32_t maxValue)
{
    const double value = table.GetNumber(key.c_str(), defaultValue);
    if (!(value >= minValue))
        FatalError(Format("Table element '%s' can not be smaller than %f.", key, float(minValue)));
    if (value > maxValue)
        FatalError(Format("Table element '%s' can not be bigger than %f.", key, float(maxValue)));
    return TableNumberToUnsigned(value);
}

uint32_t TableNumberToUnsigned(double value)
{
    // fmod of an infinity is NaN, and converting NaN to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    constexpr double kWrap = 4294967296.0;
    double wrapped = std::fmod(std::trunc(value), kWrap);
    // fmod keeps the sign of its first argument, so -1 stays -1 here and becomes 4294967295 once
    // 2^32 is added. -0.5 has truncated to negative zero, which is not below 0, and gives 0.
    if (wrapped < 0.0)
        wrapped += kWrap;
    return static_cast<uint32_t>(wrapped);
}

} // namespace zandor_interactive
