#pragma once

#include "core/platform/str.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

// What the board puzzles read alike from their type scripts.
namespace zandor_interactive {

// The codes at the indices 1 to the row's length, each truncated toward zero
// (a nil reads 0; NaN reads 0 and a number beyond 32 bits stops at the
// bound).
std::vector<int32_t> ReadCodeRow(QL50::TLuaTable& row);

// The subtable under the key, which must be there with at least one entry:
// fatal otherwise, naming the surface and the key.
std::unique_ptr<QL50::TLuaTable> RequireFilledTable(QL50::TLuaTable& table, const char* key,
                                                    const QL50::str& surface);

// Every row at least as long as the first: fatal otherwise, naming the
// surface, the key and the row.
void RequireFullRows(const std::vector<std::vector<int32_t>>& rows, const char* key,
                     const QL50::str& surface);

} // namespace zandor_interactive
