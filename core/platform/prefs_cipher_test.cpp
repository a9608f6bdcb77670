/*
 * Checks the cipher by round trips and against Blowfish used directly with known key bytes. The
 * prepared key cannot be read from outside, so the key tests compare the cipher texts of one fixed
 * message: equal outputs stand for equal keys. The plain tests expect the "encryption" setting not
 * to be "morethan12"; a fixture switches it on for the tests that need it and clears it
 * afterwards, so that it does not reach the others.
 */
#include "core/platform/prefs_cipher.h"

#include "core/platform/base64.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <string>

using namespace QL50;

namespace {

std::string Placeholder()
{
    return std::string(12, PrefsCipher::kPlaceholderLetter);
}

// The raw cipher text of a fixed message, to tell keys apart.
std::vector<uint8_t> Fingerprint(const std::string& keyText)
{
    PrefsCipher cipher(keyText.c_str());
    // Thirteen characters and the array's NUL make 14 bytes, so the cipher text is 16 bytes and
    // fits the 32.
    const uint8_t message[] = "the quick fox";
    std::vector<uint8_t> out(32);
    EXPECT_EQ(cipher.Encrypt(message, sizeof message, out.data(), int(out.size()), false), 0);
    out.resize(size_t(cipher.LastLength()));
    return out;
}

// The same message enciphered by Blowfish with the key bytes given directly.
std::vector<uint8_t> FingerprintWithKeyBytes(const std::vector<uint8_t>& key)
{
    const uint8_t message[] = "the quick fox";
    std::vector<uint8_t> data(message, message + sizeof message);
    data.insert(data.end(), 2, uint8_t(2));
    TBlowfish blowfish(key.data(), key.size());
    for (size_t i = 0; i < data.size(); i += 8) {
        blowfish.EncryptBlock(&data[i]);
    }
    return data;
}

std::vector<uint8_t> Base64Bytes(const std::string& text)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Base64Decode(text.data(), text.size(), bytes));
    return bytes;
}

// A cipher reads the setting when it is made, so the setting must be in place first; the fixture's
// constructor runs before the test body.
class MoreThan12 : public ::testing::Test
{
protected:
    MoreThan12() { SetSetting("encryption", "morethan12"); }
    ~MoreThan12() override { SetSetting("encryption", ""); }
};

TEST(PrefsCipher, StringsComeBackAsTheyWent)
{
    PrefsCipher cipher("sampleKeyEXT");
    // The lengths sit around the block size: with its NUL, "seven77" makes exactly 8 bytes and
    // gets a whole block of padding, while "exactly8" makes 9 and gets 7.
    const char* cases[] = {"",
                           "a",
                           "seven77",
                           "exactly8",
                           "0123456789abcdefg",
                           "na\xC3\xAFve caf\xC3\xA9",
                           "a longer line of text that spans a good many blocks of the cipher"};
    for (const char* text : cases) {
        const str sealed = cipher.EncryptString(text);
        EXPECT_EQ(std::string(cipher.DecryptString(sealed).c_str()), text);
    }
}

TEST(PrefsCipher, StringLengthsFollowTheBlocks)
{
    PrefsCipher cipher("sampleKeyEXT");
    // The NUL and the padding fill one block for up to 7 characters.
    EXPECT_EQ(cipher.EncryptString("").ByteLength(), 12);
    // Seven characters and the NUL fill a block, so 8 pad bytes follow, and 16 bytes give 24
    // Base64 characters.
    EXPECT_EQ(cipher.EncryptString("1234567").ByteLength(), 24);
}

TEST(PrefsCipher, WholeBlocksGetAWholeBlockOfPadding)
{
    PrefsCipher cipher("sampleKeyEXT");
    const uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(cipher.Encrypt(plain, 8, nullptr, 0, false), 16);
    uint8_t out[25] = {};
    // One byte short: the call reports 16 again and copies nothing.
    EXPECT_EQ(cipher.Encrypt(plain, 8, out, 15, false), 16);
    EXPECT_EQ(cipher.Encrypt(plain, 8, out, 16, false), 0);
    EXPECT_EQ(cipher.LastLength(), 16);

    uint8_t back[16] = {};
    EXPECT_EQ(cipher.Decrypt(out, 16, nullptr, 0, false), 8);
    EXPECT_EQ(cipher.Decrypt(out, 16, back, 16, false), 0);
    EXPECT_EQ(cipher.LastLength(), 8);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 8), std::vector<uint8_t>(plain, plain + 8));
}

TEST(PrefsCipher, Base64OutputEndsWithANulAndDecryptsWithOrWithoutIt)
{
    PrefsCipher cipher("sampleKeyEXT");
    const uint8_t plain[3] = {'a', 'b', 'c'};
    uint8_t sealed[13];
    EXPECT_EQ(cipher.Encrypt(plain, 3, nullptr, 0, true), 13);
    ASSERT_EQ(cipher.Encrypt(plain, 3, sealed, 13, true), 0);
    EXPECT_EQ(cipher.LastLength(), 13);
    EXPECT_EQ(sealed[12], 0);

    // Length 12 leaves the NUL out and 13 takes it in; both must give the same text.
    for (int length : {12, 13}) {
        uint8_t back[8] = {};
        ASSERT_EQ(cipher.Decrypt(sealed, length, back, 8, true), 0);
        EXPECT_EQ(cipher.LastLength(), 3);
        EXPECT_EQ(std::string(back, back + 3), "abc");
    }
}

TEST(PrefsCipher, OnlyTheFirstNineKeyCharactersCount)
{
    EXPECT_EQ(Fingerprint("sampleKeyEXT"), Fingerprint("sampleKeyxyz"));
    EXPECT_NE(Fingerprint("sampleKeyEXT"), Fingerprint("sampleKexEXT"));
    // The key bytes are the normalised key text read as Base64.
    EXPECT_EQ(Fingerprint("sampleKeyEXT"),
              FingerprintWithKeyBytes(Base64Bytes("sampleKey" + Placeholder().substr(9))));
}

TEST(PrefsCipher, KeyTextsAreBroughtToTwelveAsciiCharacters)
{
    const std::string placeholder = Placeholder();
    // Short, long, empty and non-ASCII texts are each paired with the twelve characters they must
    // turn into. The last pair shows that one accented letter drops the whole text, not just that
    // letter.
    const std::pair<std::string, std::string> sameKeys[] = {
        {"abcde", "abcde" + Placeholder().substr(5)},
        {"abcdefghijklmnop", "abcdefghi" + Placeholder().substr(9)},
        {"", placeholder},
        {"caf\xC3\xA9 au lait", placeholder},
    };
    for (const auto& [given, used] : sameKeys) {
        EXPECT_EQ(Fingerprint(given), Fingerprint(used)) << given;
    }
    // Missing characters are filled with the placeholder letter and not with 'A', whose Base64
    // value is 0.
    EXPECT_NE(Fingerprint("abcde"), Fingerprint("abcdeAAAAAAA"));
}

TEST_F(MoreThan12, KeyTextIsUsedWhole)
{
    // The texts differ only in their sixteenth character, which would not count without the
    // setting.
    EXPECT_NE(Fingerprint("abcdefghijklmnop"), Fingerprint("abcdefghijklmnoq"));
    EXPECT_EQ(Fingerprint("abcdefghijklmnop"), FingerprintWithKeyBytes(Base64Bytes("abcdefghijklmnop")));
    // Characters outside the alphabet still give key bytes: '=' counts as 64,
    // anything else as 255.
    EXPECT_EQ(Fingerprint("ab-d"), FingerprintWithKeyBytes({0x69, 0xBF, 0xDD}));
    // Two more '=' complete the group, giving the values 26, 64, 64 and 64. The low six bits of 64
    // are 0, so only 26 << 2 = 0x68 remains.
    EXPECT_EQ(Fingerprint("a="), FingerprintWithKeyBytes({0x68, 0x00, 0x00}));
    // An empty key would leave Blowfish unkeyed; it takes the placeholder.
    SetSetting("encryption", "");
    // Taken with the setting cleared, then compared with an empty key under "morethan12". Key
    // preparation tests for emptiness before it looks at the setting, so both must agree.
    const std::vector<uint8_t> placeholder = Fingerprint(Placeholder());
    SetSetting("encryption", "morethan12");
    EXPECT_EQ(Fingerprint(""), placeholder);
}

TEST(PrefsCipher, DecipheredTextStopsAtTheDecipheredLength)
{
    PrefsCipher cipher("sampleKeyEXT");
    // Eight bytes and no NUL: the text is all of them and nothing after.
    const uint8_t plain[8] = {'n', 'o', 'n', 'u', 'l', 'l', 'h', 'r'};
    uint8_t sealed[32];
    // The byte call adds no NUL to the plain text. Its 8 bytes, padded to 16, become 24 characters
    // and a NUL, which fit the 32.
    ASSERT_EQ(cipher.Encrypt(plain, 8, sealed, sizeof sealed, true), 0);
    const str text(reinterpret_cast<const char*>(sealed));
    EXPECT_EQ(std::string(cipher.DecryptString(text).c_str()), "nonullhr");
}

TEST(PrefsCipher, BadInputDeciphersToNothing)
{
    PrefsCipher cipher(Placeholder().c_str());
    const std::vector<uint8_t> key = Base64Bytes(Placeholder());
    TBlowfish blowfish(key.data(), key.size());
    // Raw Blowfish with the cipher's own key lets the test choose the exact bytes that deciphering
    // will see, bad padding included.
    auto sealedBlock = [&blowfish](std::vector<uint8_t> block) {
        blowfish.EncryptBlock(block.data());
        return block;
    };
    const std::vector<uint8_t> cases[] = {
        sealedBlock({'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}), // pad value 0
        sealedBlock({'a', 'b', 'c', 'd', 'e', 'f', 'g', 9}), // longer than a block
        sealedBlock({'a', 'b', 'c', 'd', 'e', 3, 2, 3}),     // pad bytes disagree
        {1, 2, 3, 4, 5},                                     // not whole blocks
        {},
    };
    for (const auto& sealed : cases) {
        cipher.Encrypt(reinterpret_cast<const uint8_t*>("x"), 1, nullptr, 0, false);
        uint8_t out[16];
        // An empty result needs no room, so even the call with a null buffer returns 0.
        EXPECT_EQ(cipher.Decrypt(sealed.data(), int(sealed.size()), nullptr, 0, false), 0);
        EXPECT_EQ(cipher.Decrypt(sealed.data(), int(sealed.size()), out, 16, false), 0);
        EXPECT_EQ(cipher.LastLength(), 0);
    }
    // And a well-padded block, to show the cases above fail on their fault.
    const std::vector<uint8_t> good = sealedBlock({'a', 'b', 'c', 'd', 'e', 3, 3, 3});
    uint8_t out[8];
    // Three pad bytes of value 3 are removed, leaving 8 - 3 = 5.
    EXPECT_EQ(cipher.Decrypt(good.data(), 8, out, 8, false), 0);
    EXPECT_EQ(cipher.LastLength(), 5);

    // "QUJD" is well-formed Base64 but holds only 3 bytes, not a whole block.
    const char* texts[] = {"not base64!", "QUJD", "QUJDREVGR0hJSktM="};
    for (const char* text : texts) {
        EXPECT_TRUE(cipher.DecryptString(text).IsEmpty()) << text;
    }
}

TEST(PrefsCipher, AnotherKeyDoesNotGiveTheTextBack)
{
    PrefsCipher right("sampleKeyEXT");
    PrefsCipher wrong("otherkeyWEXT");
    const str sealed = right.EncryptString("computer-1234");
    // The wrong key may give an empty text or other characters; the test only demands that the
    // original does not return.
    EXPECT_NE(std::string(wrong.DecryptString(sealed).c_str()), "computer-1234");
}

} // namespace
