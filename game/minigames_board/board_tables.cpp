/*
 * Turns a puzzle's Lua tables into rows of integer codes and stops with a fatal error when a table
 * is missing, empty or has a row too short.
 */
#include "game/minigames_board/board_tables.h"

#include "game/core/fatal_error.h"

#include "core/platform/format.h"
#include "core/script/lua_table.h"

#include <cmath>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

std::vector<int32_t> ReadCodeRow(TLuaTable& row)
{
    std::vector<int32_t> codes;
    const unsigned length = row.GetLength();
    for (unsigned i = 1; i <= length; ++i) {
        const double value = std::trunc(row.GetNumberAt(i, 0.0));
        // NaN fails both comparisons below and would reach the cast, and casting a double that
        // does not fit int32_t is undefined, so both are settled first. Otherwise 2.9 gives 2 and
        // -4.7 gives -4.
        if (std::isnan(value))
            codes.push_back(0);
        else if (value <= double(std::numeric_limits<int32_t>::min()))
            codes.push_back(std::numeric_limits<int32_t>::min());
        else if (value >= double(std::numeric_limits<int32_t>::max()))
            codes.push_back(std::numeric_limits<int32_t>::max());
        else
            codes.push_back(int32_t(value));
    }
    return codes;
}

std::unique_ptr<TLuaTable> RequireFilledTable(TLuaTable& table, const char* key, const str& surface)
{
    std::unique_ptr<TLuaTable> found = table.GetTable(key);
    if (!found || found->GetLength() == 0)
        FatalError(Format("Surface %s: '%s' is missing or empty", surface, str(key)));
    return found;
}

void RequireFullRows(const std::vector<std::vector<int32_t>>& rows, const char* key, const str& surface)
{
    // The first row sets the width, so checking starts at the second; longer rows pass, and
    // without rows front() is not reached.
    for (size_t row = 1; row < rows.size(); ++row)
        if (rows[row].size() < rows.front().size())
            FatalError(Format("Surface %s: row %u of '%s' has %u codes; the first row has %u", surface,
                              unsigned(row + 1), str(key), unsigned(rows[row].size()),
                              unsigned(rows.front().size())));
}

} // namespace zandor_interactive
