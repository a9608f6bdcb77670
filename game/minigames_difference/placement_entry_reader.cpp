/*
 * Walks a Lua list of placements and passes each name and rotation to the caller's function,
 * turning rotations into whole numbers on the way.
 */
#include "game/minigames_difference/placement_entry_reader.h"

#include "game/core/fatal_error.h"

#include "core/script/lua_table.h"

#include <cmath>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

namespace {

const char* const kNoEntryName = "Can't read placement entry of configuration.";

} // namespace

int32_t PlacementEntryReader::ToInt32(double value)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    const double whole = std::trunc(value);
    // The range is tested before the cast, since converting a double that does not fit is
    // undefined. So 1e10 gives 2147483647, and -2.7 gives -2.
    if (whole <= double(std::numeric_limits<int32_t>::lowest()))
        return std::numeric_limits<int32_t>::lowest();
    if (whole >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(whole);
}

size_t PlacementEntryReader::Read(TLuaTable& list, const Taker& take)
{
    const unsigned length = list.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        str name;
        int32_t rotation = kBareNameRotation;
        if (std::unique_ptr<TLuaTable> entry = list.GetTableAt(i)) {
            name = entry->GetString("placement", str());
            rotation = ToInt32(entry->GetNumber("rotation", 0.0));
        } else {
            name = list.GetStringAt(i, str());
        }
        // Tested before the call, so the taker never sees an empty name.
        if (name.IsEmpty())
            FatalError(kNoEntryName);
        take(name, rotation);
    }
    return length;
}

} // namespace zandor_interactive
