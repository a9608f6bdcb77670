/*
 * Makes yescrypt hashes and checks stored ones through libcrypt. A hash carries its own method,
 * settings and salt, so VerifyPassword passes it as the setting, hashes the password again and
 * compares the two strings.
 */
#include "host/password/password_hash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace host::password {
namespace {

// crypt_data is large (about 32 KiB); it lives on the heap and is wiped.
struct CryptState
{
    crypt_data data;
    CryptState() { std::memset(&data, 0, sizeof data); }
    // Unlike a plain memset just before the memory is freed, explicit_bzero is not optimised away.
    ~CryptState() { explicit_bzero(&data, sizeof data); }
};

} // namespace

std::string HashPassword(const std::string& password)
{
    // crypt_r reads up to the first null byte, so "a\0b" would hash the same as "a".
    if (password.find('\0') != std::string::npos)
        return {};
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    // No entropy given: the library takes it from the system's random source.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, salt, sizeof salt))
        return {};
    auto state = std::make_unique<CryptState>();
    const char* hash = crypt_r(password.c_str(), salt, &state->data);
    // libcrypt may report failure as a string that starts with '*' and not as null.
    if (!hash || hash[0] == '*')
        return {};
    // hash points into state, so it is copied into the result before state is wiped.
    return hash;
}

bool VerifyPassword(const std::string& password, const std::string& hash)
{
    if (hash.empty() || hash[0] != '$' || password.find('\0') != std::string::npos ||
        hash.find('\0') != std::string::npos)
        return false;
    auto state = std::make_unique<CryptState>();
    const char* computed = crypt_r(password.c_str(), hash.c_str(), &state->data);
    if (!computed || computed[0] == '*')
        return false;
    const std::size_t length = std::strlen(computed);
    if (length != hash.size())
        return false;
    unsigned char difference = 0;
    // No early exit: the time taken does not tell where the first difference lies.
    for (std::size_t i = 0; i < length; ++i)
        difference |= static_cast<unsigned char>(computed[i] ^ hash[i]);
    return difference == 0;
}

} // namespace host::password
