#pragma once

#include <string>

// The screensaver password: kept in the store only as a one-way hash of its
// upper-case form ("desktop" / "PasswordHash"), with "desktop" /
// "UsePassword" "1" while it locks the screensaver.
namespace saver {

enum class PasswordSave
{
    kSaved,    // a password now locks the screensaver
    kCleared,  // two empty fields: no password any more
    kMismatch, // the two entries differ
    kTooLong,  // over 128 characters
    kFailed,   // the store could not be written; nothing changed
};

PasswordSave SavePassword(const std::string& store, const std::string& newPassword,
                          const std::string& confirmation);

// The stored hash while the lock is on; "" when the screensaver is not
// locked.
std::string ReadPasswordHash(const std::string& store);

// Whether an entry opens the lock of that hash (the entry is upper-cased).
bool CheckPassword(const std::string& entry, const std::string& hash);

} // namespace saver
