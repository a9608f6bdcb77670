/*
 * Tests option parsing through its effect on the settings, and the switch readers through their
 * return values. The settings are shared state, so the fixture clears them around each test, and
 * the table test clears them again before each row. Two tests build real cipher texts to check
 * that options cannot unlock the cheat mode with a forged identity but can with a matching code.
 */
#include "core/platform/command_line.h"

#include "core/platform/prefs_cipher.h"
#include "core/platform/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace QL50 {
namespace {

class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

TEST_F(CommandLineTest, OptionsSetEveryPairTheyHold)
{
    using Pairs = std::vector<std::pair<const char*, const char*>>;
    // Some rows fix less obvious results. In "a=1&&b=2" the first "&" ends the value and the
    // second becomes part of the key "&b". After the last "&" blanks separate pairs, so a
    // following "-wd=x" is stored as a setting too. Only the first "=" of a pair splits it, so a
    // URL keeps its query. A blank straight after "options=" ends the parsing at once.
    const struct
    {
        const char* line;
        Pairs set;
        std::vector<const char*> unset;
    } cases[] = {
        {"game.exe options=a=1&b=2 -wd=x", {{"a", "1"}, {"b", "2"}, {"-wd", "x"}}, {}},
        {"options=a=x y&b=2", {{"a", "x y"}, {"b", "2"}}, {}},
        {"options=a=1 b=2", {{"a", "1"}, {"b", "2"}}, {}},
        {"options=a=", {{"a", ""}}, {}},
        {"options=a=1&&b=2", {{"a", "1"}, {"&b", "2"}}, {"b"}},
        {"options=a=1&novalue", {{"a", "1"}}, {"novalue"}},
        {"options= a=1", {}, {"a", " a"}},
        {"options=", {}, {}},
        {"-url=x", {}, {"-url"}},
        {"options=url=http://host/?q=1", {{"url", "http://host/?q=1"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ClearSettings();
        ApplyCommandLineOptions(c.line);
        // The fallback "absent" tells a key that was never stored from one stored with an empty
        // value.
        for (const auto& pair : c.set)
            EXPECT_STREQ(GetSetting(pair.first, "absent").c_str(), pair.second) << pair.first;
        for (const char* key : c.unset)
            EXPECT_STREQ(GetSetting(key, "absent").c_str(), "absent") << key;
    }
}

// The cheat code is checked against the cipher key and the computer
// identifier; whoever could set those from the command line could write a
// matching code for them.
TEST_F(CommandLineTest, OptionsCannotForgeTheDeveloperLock)
{
    SetSetting(SettingKey::kEncryptionKey, "GameKey12345");
    SetSetting(SettingKey::kComputerId, "real-computer");
    // This code is correctly encrypted for the forged key and identifier, so it would match if
    // both of those were accepted from the line.
    const str forged = PrefsCipher("Forged123456").EncryptString("forged-computer");
    ApplyCommandLineOptions(str("options=encryptionkey=Forged123456&computerid=forged-computer&cheatcode=") +
                            forged + "&cheatmode=1&other=1");
    EXPECT_STREQ(GetSetting(SettingKey::kEncryptionKey).c_str(), "GameKey12345");
    EXPECT_STREQ(GetSetting(SettingKey::kComputerId).c_str(), "real-computer");
    EXPECT_STREQ(GetSetting(SettingKey::kCheatCode).c_str(), forged.c_str());
    // The line asked for cheatmode=1, but the recomputation after parsing overwrites it, as the
    // code does not match the real identifier.
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "0");
    // Comes after the refused keys on the line, so it shows that parsing goes on past them.
    EXPECT_STREQ(GetSetting("other").c_str(), "1");
}

TEST_F(CommandLineTest, AGenuineCodeGivenAsAnOptionStillUnlocks)
{
    SetSetting(SettingKey::kEncryptionKey, "GameKey12345");
    SetSetting(SettingKey::kComputerId, "real-computer");
    ApplyCommandLineOptions(str("options=cheatcode=") +
                            PrefsCipher("GameKey12345").EncryptString("real-computer"));
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "1");
}

// Needs no fixture, since these readers look only at the line they are given and not at the
// settings.
TEST(CommandLineSwitches, ValuesEndAtTheFirstBlank)
{
    // The rows cover a separator that is not a blank, a switch at the very end of the line, a
    // second blank that leaves the code empty, and a tab ending a value.
    const struct
    {
        const char* line;
        const char* cheat;
        const char* url;
    } cases[] = {
        {"game.exe --cheat abc def -url=http://a/b?c=1 more", "abc", "http://a/b?c=1"},
        {"--cheat=abc", "abc", ""},
        {"-url=x --cheat", "", "x"},
        {"--cheat ", "", ""},
        {"--cheat  two-blanks", "", ""},
        {"--cheatXcode\tnext", "code", ""},
        {"nothing here", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(CheatCodeSwitch(c.line).c_str(), c.cheat);
        EXPECT_STREQ(SwitchValue(c.line, "-url=").c_str(), c.url);
    }
    EXPECT_TRUE(HasSwitch("a --stringtest b", "--stringtest"));
    EXPECT_FALSE(HasSwitch("a --string b", "--stringtest"));
}

} // namespace
} // namespace QL50
