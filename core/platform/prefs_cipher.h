#pragma once

#include "core/platform/blowfish.h"
#include "core/platform/str.h"

#include <cstdint>
#include <vector>

namespace QL50 {

// Enciphers the preferences database's values, the installation identity and
// the developer cheat code: Blowfish in ECB mode with PKCS#5 padding, keyed
// from a short key text, optionally wrapped in Base64 for texts.
//
// Unless the setting "encryption" is "morethan12", only the first nine
// characters of the key text count: it is brought to twelve 7-bit ASCII
// characters with the placeholder letter and its last three become that
// letter. The key bytes are the key text decoded as Base64.
class PrefsCipher
{
public:
    // The placeholder key is twelve of this letter.
    static constexpr char kPlaceholderLetter = 'Q';

    // An empty key text uses the placeholder key.
    explicit PrefsCipher(const str& keyText);

    // Both return 0 when the result fits `capacity` bytes of `out` and has
    // been copied there (its length then in LastLength), else the capacity
    // the result needs; call with a null `out` to learn it. With `base64` the
    // enciphered side is Base64 text, and Encrypt adds a terminating NUL to it.
    int Encrypt(const uint8_t* in, int length, uint8_t* out, int capacity, bool base64);
    // Input that is not whole blocks, not Base64 or not validly padded
    // deciphers to nothing (a result of length 0). Base64 input ends at its
    // first NUL.
    int Decrypt(const uint8_t* in, int length, uint8_t* out, int capacity, bool base64);
    int LastLength() const { return m_lastLength; }

    // The Base64 text of the text enciphered with its terminating NUL.
    str EncryptString(const str& text);
    // The text deciphered from EncryptString's form, up to its NUL; empty
    // when nothing valid results.
    str DecryptString(const str& text);

private:
    std::vector<uint8_t> Enciphered(const uint8_t* in, int length, bool base64) const;
    std::vector<uint8_t> Deciphered(const uint8_t* in, int length, bool base64) const;
    int Deliver(const std::vector<uint8_t>& result, uint8_t* out, int capacity);

    TBlowfish m_blowfish;
    int m_lastLength = 0;
};

} // namespace QL50
