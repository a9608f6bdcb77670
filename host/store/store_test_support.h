#pragma once

#include <string>

namespace host::store::testing {

// Runs SQL straight on a store's file, past the store's own checks: how a
// test damages a store the way a crash or a stray tool would. False, with
// the reason in `error`, when the file cannot be opened or the SQL fails.
bool ExecuteOnFile(const std::string& path, const std::string& sql, std::string* error = nullptr);

} // namespace host::store::testing
