/*
 * Turns byte buffers and texts into Blowfish cipher text and back. Construction normalises the key
 * text, reads it as Base64 and keys the cipher once; after that, both directions run through const
 * helpers that return whole vectors. The buffer calls pass such a vector to a common delivery step
 * that checks the caller's capacity, while the string calls build a str from it themselves.
 */
#include "core/platform/prefs_cipher.h"

#include "core/platform/base64.h"
#include "core/platform/settings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace QL50 {
namespace {

constexpr int kBlock = 8;
constexpr size_t kKeyLength = 12;
constexpr size_t kFixedTail = 3;

const std::string& PlaceholderKey()
{
    static const std::string key(kKeyLength, PrefsCipher::kPlaceholderLetter);
    return key;
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string PrepareKeyText(const str& keyText)
{
    if (keyText.IsEmpty()) {
        return PlaceholderKey();
    }
    std::string key(keyText.c_str(), static_cast<size_t>(keyText.ByteLength()));
    // The setting is read during construction, so changing it later does not affect an existing
    // cipher.
    if (GetSetting("encryption") == str("morethan12")) {
        return key;
    }
    // One byte of 0x80 or above discards the whole text, even when it lies past the part that
    // would be kept.
    if (!IsAscii(key)) {
        return PlaceholderKey();
    }
    if (key.size() != kKeyLength) {
        // Appending twelve letters and cutting at twelve serves both cases: 5 characters gain 7
        // letters, 16 characters lose their last 4.
        key = (key + PlaceholderKey()).substr(0, kKeyLength);
    }
    std::fill(key.end() - kFixedTail, key.end(), PrefsCipher::kPlaceholderLetter);
    return key;
}

// The key text read as Base64 the lenient way stored keys have always been
// read: '=' counts as 64 and any other character outside the alphabet as 255,
// so every text gives three bytes per (padded) group of four characters.
std::vector<uint8_t> KeyBytes(std::string text)
{
    text.append((4 - text.size() % 4) % 4, '=');
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        unsigned v[4];
        for (int j = 0; j < 4; ++j) {
            const int value = Base64Value(text[i + j]);
            v[j] = value >= 0 ? unsigned(value) : text[i + j] == '=' ? 64u : 255u;
        }
        // Only the low six bits of each value survive the masks and casts, so 64 acts as 0 and 255
        // as 63. "ab-d" has the values 26, 27, 255 and 29 and gives 0x69, 0xBF, 0xDD.
        bytes.push_back(uint8_t(v[0] << 2 | ((v[1] >> 4) & 3)));
        bytes.push_back(uint8_t(v[1] << 4 | ((v[2] >> 2) & 15)));
        bytes.push_back(uint8_t(v[2] << 6 | (v[3] & 63)));
    }
    return bytes;
}

TBlowfish MakeBlowfish(const str& keyText)
{
    const std::vector<uint8_t> key = KeyBytes(PrepareKeyText(keyText));
    return TBlowfish(key.data(), key.size());
}

} // namespace

PrefsCipher::PrefsCipher(const str& keyText) : m_blowfish(MakeBlowfish(keyText))
{
}

std::vector<uint8_t> PrefsCipher::Enciphered(const uint8_t* in, int length, bool base64) const
{
    // The pad is 1 to 8 and never 0: length 5 gets 3 bytes, length 8 gets 8. Deciphering relies on
    // the last byte being a pad count.
    const int pad = kBlock - length % kBlock;
    std::vector<uint8_t> data(in, in + length);
    data.insert(data.end(), pad, uint8_t(pad));
    for (size_t i = 0; i < data.size(); i += kBlock) {
        m_blowfish.EncryptBlock(&data[i]);
    }
    if (!base64) {
        return data;
    }
    const std::string text = Base64Encode(data.data(), data.size());
    std::vector<uint8_t> result(text.begin(), text.end());
    result.push_back(0);
    return result;
}

// An empty result stands for failure and for a validly enciphered empty message alike.
std::vector<uint8_t> PrefsCipher::Deciphered(const uint8_t* in, int length, bool base64) const
{
    std::vector<uint8_t> data;
    if (base64) {
        const char* text = reinterpret_cast<const char*>(in);
        // The search stops at length, so text without a NUL is not read past its end.
        const size_t textLength = std::find(text, text + length, '\0') - text;
        if (!Base64Decode(text, textLength, data)) {
            return {};
        }
    } else {
        data.assign(in, in + length);
    }
    // An empty vector must stop here, because back() below needs an element. Whole blocks also
    // ensure that up to 8 pad bytes are there to compare.
    if (data.empty() || data.size() % kBlock != 0) {
        return {};
    }
    for (size_t i = 0; i < data.size(); i += kBlock) {
        m_blowfish.DecryptBlock(&data[i]);
    }
    const uint8_t pad = data.back();
    if (pad < 1 || pad > kBlock ||
        !std::all_of(data.end() - pad, data.end(), [pad](uint8_t b) { return b == pad; })) {
        return {};
    }
    data.resize(data.size() - pad);
    return data;
}

int PrefsCipher::Deliver(const std::vector<uint8_t>& result, uint8_t* out, int capacity)
{
    const int needed = static_cast<int>(result.size());
    // A result that does not fit leaves m_lastLength as it was. An empty result succeeds even with
    // a null out.
    if (needed > 0 && (out == nullptr || capacity < needed)) {
        return needed;
    }
    if (needed > 0) {
        std::memcpy(out, result.data(), result.size());
    }
    m_lastLength = needed;
    return 0;
}

int PrefsCipher::Encrypt(const uint8_t* in, int length, uint8_t* out, int capacity, bool base64)
{
    return Deliver(Enciphered(in, std::max(length, 0), base64), out, capacity);
}

int PrefsCipher::Decrypt(const uint8_t* in, int length, uint8_t* out, int capacity, bool base64)
{
    return Deliver(Deciphered(in, std::max(length, 0), base64), out, capacity);
}

str PrefsCipher::EncryptString(const str& text)
{
    // The terminating NUL is enciphered with the text.
    std::vector<uint8_t> plain(text.c_str(), text.c_str() + text.ByteLength());
    plain.push_back(0);
    const std::vector<uint8_t> result = Enciphered(plain.data(), static_cast<int>(plain.size()), true);
    // This length includes the Base64 NUL, which the returned str leaves out: an empty text gives
    // 13 here and 12 characters.
    m_lastLength = static_cast<int>(result.size());
    return str(reinterpret_cast<const char*>(result.data()), unsigned(result.size() - 1));
}

str PrefsCipher::DecryptString(const str& text)
{
    const std::vector<uint8_t> result =
        Deciphered(reinterpret_cast<const uint8_t*>(text.c_str()), text.ByteLength(), true);
    m_lastLength = static_cast<int>(result.size());
    // The text ends at its NUL, and never past what was deciphered.
    const auto end = std::find(result.begin(), result.end(), uint8_t(0));
    // Also taken for an empty vector, whose data() may be null.
    if (end == result.begin()) {
        return str();
    }
    return str(reinterpret_cast<const char*>(result.data()), unsigned(end - result.begin()));
}

} // namespace QL50
