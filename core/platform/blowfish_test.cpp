/*
 * Checks the cipher against known results written as hex text. Bytes turns that text into keys and
 * blocks, and Hex turns the block back, so a mismatch can be read directly.
 */
#include "core/platform/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace QL50;

namespace {

// Writes upper-case digits, as the expected strings are compared letter by letter.
std::string Hex(const uint8_t* bytes, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// Takes two digits per byte; an odd last digit would be ignored.
std::vector<uint8_t> Bytes(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

} // namespace

TEST(Blowfish, MatchesThePublishedVectors)
{
    struct Case
    {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
        {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
        {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
        {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> key = Bytes(c.key);
        // A fresh copy for each case, because the cipher overwrites the block it is given.
        std::vector<uint8_t> block = Bytes(c.plain);
        TBlowfish cipher(key.data(), key.size());
        cipher.EncryptBlock(block.data());
        EXPECT_EQ(Hex(block.data(), 8), c.cipher) << "key " << c.key;
        // Deciphers the block just enciphered with the same object, which must bring back the
        // plain text.
        cipher.DecryptBlock(block.data());
        EXPECT_EQ(Hex(block.data(), 8), c.plain) << "key " << c.key;
    }
}

TEST(Blowfish, TextKeyFromTheAlgorithmsPaper)
{
    const char* key = "abcdefghijklmnopqrstuvwxyz";
    uint8_t block[8];
    // Copies the eight letters without the closing zero, exactly one block.
    std::memcpy(block, "BLOWFISH", 8);
    // The key is 26 bytes long, so filling the 72 bytes of the P-array wraps around it twice and
    // stops 20 letters into the third pass.
    TBlowfish cipher(reinterpret_cast<const uint8_t*>(key), std::strlen(key));
    cipher.EncryptBlock(block);
    EXPECT_EQ(Hex(block, 8), "324ED0FEF413A203");
}
