/*
 * Drives the process-wide settings table through its public functions: lookup with defaults,
 * boolean parsing, the version counter, the derived cheat state, the hook, concurrent reading and
 * XML loading. The table outlives a single test, so the fixture empties it and removes the hook
 * before and after each one. The XML tests write a file into a temporary folder, load it with
 * ReadSettingsXml and read the results back through GetSetting. Many lookups pass a default such
 * as "absent", which tells a missing key from one stored with an empty value.
 */
#include "core/platform/settings.h"

#include "core/platform/prefs_cipher.h"
#include "core/platform/temp_folder_for_tests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace QL50 {
namespace {

constexpr char kSettingsKey[] = "Abcdefghi123";
constexpr char kComputer[] = "computer-7f3a";

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSettingsHook(nullptr);
        ClearSettings();
    }
    void TearDown() override
    {
        // A hook may capture a test's locals by reference, as the one collecting pairs below does;
        // left installed, it would be called by a later store after those locals are gone.
        SetSettingsHook(nullptr);
        ClearSettings();
    }
};

TEST_F(SettingsTest, ReadingAnAbsentKeyGivesTheDefaultAndInsertsNothing)
{
    EXPECT_STREQ(GetSetting("nosuchkey", "first").c_str(), "first");
    EXPECT_STREQ(GetSetting("nosuchkey", "second").c_str(), "second");
    EXPECT_FALSE(GetSettingBool("nosuchkey"));
    EXPECT_STREQ(GetSetting("nosuchkey", "third").c_str(), "third");
    // With all three inputs missing, the recomputation stores only "cheatmode"; looking the inputs
    // up must not create them.
    OnSettingsChanged();
    EXPECT_STREQ(GetSetting(SettingKey::kCheatCode, "absent").c_str(), "absent");
    EXPECT_STREQ(GetSetting(SettingKey::kComputerId, "absent").c_str(), "absent");
}

TEST_F(SettingsTest, BooleansAreTheLeadingDecimalNumber)
{
    // The number is read with atoi, which skips leading white space, accepts a sign and stops at
    // the first other character: " 3" gives 3, "-1" gives -1, and "0x1" stops at the x and gives
    // 0.
    const struct
    {
        const char* value;
        bool expected;
    } cases[] = {{"1", true},     {"0", false}, {"", false},  {"true", false}, {"yes", false},
                 {"12abc", true}, {"-1", true}, {" 3", true}, {"0x1", false},  {"00", false}};
    for (const auto& c : cases) {
        SetSetting("flag", c.value);
        EXPECT_EQ(GetSettingBool("flag"), c.expected) << '"' << c.value << '"';
    }
}

TEST_F(SettingsTest, ALaterValueReplacesAnEarlierOne)
{
    SetSetting("gamename", "One");
    SetSetting("gamename", "Two");
    EXPECT_STREQ(GetSetting("gamename").c_str(), "Two");
    SetSetting("gamename", "");
    // An empty value still counts as stored, so the default is not used.
    EXPECT_STREQ(GetSetting("gamename", "default").c_str(), "");
}

TEST_F(SettingsTest, TheVersionChangesWithEveryStoreAndClear)
{
    const uint64_t first = GetSettingsVersion();
    EXPECT_EQ(GetSettingsVersion(), first) << "reading changes nothing";
    GetSetting("volume");
    EXPECT_EQ(GetSettingsVersion(), first);
    SetSetting("volume", "3");
    const uint64_t stored = GetSettingsVersion();
    EXPECT_NE(stored, first);
    // The version counts stores, not differences, so a reader may refresh once too often but does
    // not miss a change.
    SetSetting("volume", "3");
    EXPECT_NE(GetSettingsVersion(), stored) << "the same value stored again";
    const uint64_t again = GetSettingsVersion();
    ClearSettings();
    EXPECT_NE(GetSettingsVersion(), again);
}

TEST_F(SettingsTest, CheatModeFollowsTheCodeTheKeyAndTheComputer)
{
    // A valid code is the computer identifier enciphered with the settings key, so deciphering it
    // with that key gives the identifier back.
    const str code = PrefsCipher(kSettingsKey).EncryptString(kComputer);
    const str codeForAnother = PrefsCipher(kSettingsKey).EncryptString("another computer");
    const str codeOfNothing = PrefsCipher(kSettingsKey).EncryptString("");
    const struct
    {
        const char* name;
        str key;
        str cheatCode;
        str computer;
        const char* mode;
    } cases[] = {
        {"matching code", kSettingsKey, code, kComputer, "1"},
        {"code of another computer", kSettingsKey, codeForAnother, kComputer, "0"},
        {"garbage code", kSettingsKey, "not a code", kComputer, "0"},
        {"no key", "", code, kComputer, "0"},
        {"other key", "Zyxwvutsr000", code, kComputer, "0"},
        {"no code", kSettingsKey, "", kComputer, "0"},
        // A code of nothing must not unlock a computer without an identifier.
        {"empty code and no computer", kSettingsKey, codeOfNothing, "", "0"},
        {"garbage code and no computer", kSettingsKey, "xx", "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSettings();
        // Each of these three stores recomputes the mode, and the row is complete only after the
        // third, so the mode is checked last.
        SetSetting(SettingKey::kComputerId, c.computer);
        SetSetting(SettingKey::kEncryptionKey, c.key);
        SetSetting(SettingKey::kCheatCode, c.cheatCode);
        EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), c.mode);
    }
}

TEST_F(SettingsTest, EachInputOfTheCheatStateRecomputesIt)
{
    SetSetting(SettingKey::kCheatCode, PrefsCipher(kSettingsKey).EncryptString(kComputer));
    SetSetting(SettingKey::kEncryptionKey, kSettingsKey);
    // Code and key already fit together here, but without a computer identifier there is nothing
    // to match, so the mode stays "0".
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "0");
    SetSetting(SettingKey::kComputerId, kComputer);
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "1");
    // Emptying one input must take the mode back from "1", not merely keep it from being reached.
    SetSetting(SettingKey::kEncryptionKey, "");
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "0");
}

TEST_F(SettingsTest, CheatModeCannotBeSetFromOutside)
{
    SetSetting(SettingKey::kCheatMode, "1");
    // The refused write leaves no entry behind, so the default comes back.
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode, "absent").c_str(), "absent");
    // Stores a computed "0", which the second write from outside must not replace either.
    OnSettingsChanged();
    SetSetting(SettingKey::kCheatMode, "1");
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "0");
}

TEST_F(SettingsTest, TheHookSeesEveryPairAndMaySetSettingsItself)
{
    std::vector<std::string> seen;
    SetSettingsHook([&seen](const str& key, const str& value) {
        // Recorded before the nested call, so "getspecs" comes ahead of the "specs" pair it
        // causes.
        seen.push_back(std::string(key.c_str()) + "=" + value.c_str());
        // The platform answers some keys by setting others.
        if (key == "getspecs")
            SetSetting("specs", "<specs/>");
    });
    SetSetting("getspecs", "1");
    SetSetting(SettingKey::kCheatCode, "code");
    EXPECT_STREQ(GetSetting("specs").c_str(), "<specs/>");
    // Storing the code recomputes the mode before the code's own hook call is made, so "cheatmode"
    // is seen ahead of "cheatcode".
    const std::vector<std::string> expected = {"getspecs=1", "specs=<specs/>", "cheatmode=0",
                                               "cheatcode=code"};
    EXPECT_EQ(seen, expected);
}

TEST_F(SettingsTest, ThreadsReadWhileAnotherWrites)
{
    // Stored before the readers start and never removed while they run, so an empty result can be
    // counted as a bad read.
    SetSetting("current_sprite_count", "0");
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::atomic<int> badReads{0};
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const str count = GetSetting("current_sprite_count");
                if (count.IsEmpty())
                    ++badReads;
                GetSettingBool("keepogguncompressed");
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        SetSetting("current_sprite_count", StrPrintf("%d", i));
        // The first 50 rounds insert new keys, so the map changes shape while the readers search
        // it; later rounds overwrite them.
        SetSetting(StrPrintf("key%d", i % 50), "value");
    }
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(badReads, 0);
    EXPECT_STREQ(GetSetting("current_sprite_count").c_str(), "1999");
}

// Adds the folder the XML files are written to; the base fixture still empties the table around
// each test.
class SettingsXmlTest : public SettingsTest
{
protected:
    TTempFolder m_folder;
};

TEST_F(SettingsXmlTest, EveryChildOfTheRootBecomesASetting)
{
    const std::string path = m_folder.Write("settings.xml", R"(<?xml version="1.0"?>
<settings>
  <gamename>Velmor</gamename>
  <stringtest>1</stringtest>
  <fieldtest>yes</fieldtest>
  <empty/>
  <alsoempty></alsoempty>
  <!-- a comment -->
  <site attribute="ignored">http://example.invalid/<deeper>lost</deeper></site>
  <dup>first</dup>
  <dup>second</dup>
  <entities>a &amp; b &lt;c&gt;</entities>
  <cheatmode>1</cheatmode>
</settings>)");
    ReadSettingsXml(str("::") + path.c_str());
    EXPECT_STREQ(GetSetting("gamename").c_str(), "Velmor");
    EXPECT_TRUE(GetSettingBool("stringtest"));
    EXPECT_FALSE(GetSettingBool("fieldtest"));
    EXPECT_STREQ(GetSetting("empty", "absent").c_str(), "");
    EXPECT_STREQ(GetSetting("alsoempty", "absent").c_str(), "");
    // Only the text ahead of the nested element is taken. Attributes and deeper elements are not
    // visited, because the loader walks just the direct children of the root.
    EXPECT_STREQ(GetSetting("site").c_str(), "http://example.invalid/");
    EXPECT_STREQ(GetSetting("deeper", "absent").c_str(), "absent");
    EXPECT_STREQ(GetSetting("attribute", "absent").c_str(), "absent");
    // Children are stored in document order, so the last of two equal names wins.
    EXPECT_STREQ(GetSetting("dup").c_str(), "second");
    EXPECT_STREQ(GetSetting("entities").c_str(), "a & b <c>");
    EXPECT_STREQ(GetSetting("settings", "absent").c_str(), "absent");
    // The "0" comes from the recomputation made at the start of the load; the file's own
    // "cheatmode" element is refused like any other write.
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "0");
}

TEST_F(SettingsXmlTest, ABrokenOrMissingFileChangesNothing)
{
    // Covers an unclosed root, mismatched tags, text without markup, empty content and a
    // declaration with no root element. None may replace "Before" or leave a half-read "a" behind.
    const char* broken[] = {"<settings><gamename>Velmor</gamename>", "<settings><a>1</b></settings>",
                            "not xml at all", "", "<?xml version=\"1.0\"?>"};
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        ClearSettings();
        SetSetting("gamename", "Before");
        ReadSettingsXml(str("::") + m_folder.Write("settings.xml", content).c_str());
        EXPECT_STREQ(GetSetting("gamename").c_str(), "Before");
        EXPECT_STREQ(GetSetting("a", "absent").c_str(), "absent");
    }
    ReadSettingsXml(str("::") + (m_folder.Path() + "/missing.xml").c_str());
    EXPECT_STREQ(GetSetting("gamename").c_str(), "Before");
}

TEST_F(SettingsXmlTest, AFileEndingInAUtf8LeadByteIsReadNoFurther)
{
    // 72 bytes; the last is the lead byte of a two-byte sequence.
    std::string content = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings><a>1</a></settings>";
    // Pads with spaces to 71 bytes, so the byte appended next is the last of the 72.
    content.append(72 - 1 - content.size(), ' ');
    // A parser that went by the lead byte alone would look for the second byte of the sequence
    // past the end of the content.
    content += '\xD9';
    ASSERT_EQ(content.size(), 72u);
    ReadSettingsXml(str("::") + m_folder.Write("settings.xml", content).c_str());
    EXPECT_STREQ(GetSetting("a", "absent").c_str(), "1");
}

} // namespace
} // namespace QL50
