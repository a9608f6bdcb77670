#pragma once

#include <string>
#include <vector>

namespace host::store {

// The keys of the rows of one view of a store file, in byte order: the view
// is found by its names below the root. The file is only read; none when it
// or the view is missing.
std::vector<std::string> ReadViewKeys(const std::string& path, const std::vector<std::string>& viewPath);

} // namespace host::store
