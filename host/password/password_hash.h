#pragma once

#include <string>

namespace host::password {

// One-way password hashes in the system's crypt format, yescrypt ("$y$...")
// with a fresh random salt. "" when the system cannot make one.
std::string HashPassword(const std::string& password);

// Whether the password gives the hash; compared in constant time. False for
// an empty or malformed hash.
bool VerifyPassword(const std::string& password, const std::string& hash);

} // namespace host::password
