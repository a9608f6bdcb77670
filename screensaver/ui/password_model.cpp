/*
 * Stores, clears, reads and checks the screensaver's password. SavePassword and CheckPassword both
 * upper-case the text before hashing or verifying, so "Abc" saved is opened by "aBC"; changing one
 * side alone would shut users out. ReadPasswordHash supplies the hash that CheckPassword takes.
 */
#include "screensaver/ui/password_model.h"

#include "host/password/password_hash.h"
#include "screensaver/data/saver_store.h"
#include "screensaver/ui/run_model.h"
#include "screensaver/ui/saver_values.h"

namespace saver {

PasswordSave SavePassword(const std::string& store, const std::string& newPassword,
                          const std::string& confirmation)
{
    // Compared before the test for emptiness, so a password is cleared only when both fields are
    // empty.
    if (newPassword != confirmation)
        return PasswordSave::kMismatch;
    if (CharacterCount(newPassword) > kMaxPasswordLength)
        return PasswordSave::kTooLong;
    if (newPassword.empty()) {
        // The lock goes first, so that a half-done clear never leaves a
        // screensaver locked with a hash nobody knows.
        if (!WriteStoreText(store, DesktopKey(), "UsePassword", "") ||
            !WriteStoreText(store, DesktopKey(), "PasswordHash", ""))
            return PasswordSave::kFailed;
        return PasswordSave::kCleared;
    }
    const std::string hash = host::password::HashPassword(UpperCase(newPassword));
    if (hash.empty())
        return PasswordSave::kFailed;
    // The hash goes first, so a first password never turns the lock on before there is a hash to
    // check.
    if (!WriteStoreText(store, DesktopKey(), "PasswordHash", hash) ||
        !WriteStoreText(store, DesktopKey(), "UsePassword", "1"))
        return PasswordSave::kFailed;
    return PasswordSave::kSaved;
}

std::string ReadPasswordHash(const std::string& store)
{
    if (ReadStoreText(store, DesktopKey(), "UsePassword") != "1")
        return {};
    return ReadStoreText(store, DesktopKey(), "PasswordHash");
}

bool CheckPassword(const std::string& entry, const std::string& hash)
{
    return host::password::VerifyPassword(UpperCase(entry), hash);
}

} // namespace saver
