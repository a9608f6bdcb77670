#pragma once

#include "core/platform/str.h"

#include <string>

namespace QL50 {

// Reads a whole file through the engine's file layer; false when it cannot be
// opened.
bool ReadWholeFile(const str& path, std::string& out);

} // namespace QL50
