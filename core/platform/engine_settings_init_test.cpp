/*
 * Tests the start-up sequence by giving InitEngineSettings small lambdas as services and looking
 * at what they recorded and which settings remain. The fixture holds the startup data, a string
 * table and the list of steps. Settings, the file index and the file roots are global, so they are
 * put back around each test to keep one from changing the next.
 */
#include "core/platform/engine_settings_init.h"

#include "core/platform/file_index.h"
#include "core/platform/prefs_cipher.h"
#include "core/platform/settings.h"
#include "core/platform/string_table.h"
#include "core/platform/temp_folder_for_tests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace QL50 {
namespace {

// Makes one spreadsheet row of two cells, label and text, as the string table reads them. The
// arguments go in unescaped, so they must not hold XML markup characters.
std::string Row(const std::string& label, const std::string& text)
{
    return "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
           text + "</Data></Cell></Row>\n";
}

class EngineSettingsInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSettings();
        ClearFileIndex();
        m_startup.commandLine = "vmr4 -url=http://example.invalid/get more words --stringtest";
        m_startup.gameName = "Velmor";
        m_startup.version = "1.2.3.4";
        m_startup.buildTag = "QuillonGame";
        m_startup.strings = &m_strings;
    }
    void TearDown() override
    {
        // The registered bytes belong to a local string of the test that has just ended, so the
        // entry must not go on pointing at them.
        RegisterMemoryFile("strings.xml", nullptr, 0);
        ClearFileIndex();
        SetFileRoots("", "", "");
        ClearSettings();
    }

    // Makes every service note its name when it is called.
    void RecordEveryStep()
    {
        // Builds a lambda that adds the given name to m_steps. It keeps the bare pointer, which is
        // fine for the string literals passed here.
        auto note = [this](const char* name) { return [this, name] { m_steps.push_back(name); }; };
        m_startup.makeTaskList = note("makeTaskList");
        m_startup.publishInstance = [this] {
            // Runs after the cheat state was computed and before the memory figures.
            m_steps.push_back(GetSetting(SettingKey::kCheatMode, "unset") == "0" &&
                                      GetSetting("memorymax", "unset") == "unset"
                                  ? "publishInstance"
                                  : "publishInstance out of order");
        };
        m_startup.seedRandom = [this](const uint32_t*, int count) {
            // Three GUIDs of 16 bytes are 48 bytes, or 12 words of 4. A wrong count changes the
            // recorded name, so the comparison of the whole list fails on it.
            m_steps.push_back(count == 12 ? "seedRandom" : "seedRandom with a wrong count");
        };
        m_startup.createWindowScript = note("createWindowScript");
        m_startup.computeComputerId = [this] {
            m_steps.push_back("computeComputerId");
            return str("computer-1");
        };
        m_startup.publishDirectories = note("publishDirectories");
        m_startup.setFieldTestFlag = note("setFieldTestFlag");
        m_startup.postSettings = [this](bool post) {
            m_steps.push_back(post ? "postSettings posting" : "postSettings");
            // Refusing the post, with "fieldtest" unset, keeps both field test steps out of the
            // expected list.
            return false;
        };
        m_startup.addFieldTestHandler = note("addFieldTestHandler");
        m_startup.buildFileIndex = note("buildFileIndex");
        m_startup.setWindowScriptFlag = note("setWindowScriptFlag");
        m_startup.registerOggSound = [this] {
            // The game name must already be stored when the sound step runs; a wrong order shows
            // up as a different step name.
            m_steps.push_back(GetSetting("gamename") == "Velmor" ? "registerOggSound"
                                                                 : "registerOggSound too early");
        };
        m_startup.releaseFinishedLoads = note("releaseFinishedLoads");
        m_startup.setNoFlipCenter = note("setNoFlipCenter");
    }

    TEngineStartup m_startup;
    StringTable m_strings;
    std::vector<std::string> m_steps;
};

TEST_F(EngineSettingsInitTest, StepsRunInTheirOrderAndFillTheSettings)
{
    RecordEveryStep();
    const std::string strings = Row("HELLO", "Hello");
    // The table is loaded from this memory file, so strings must live until InitEngineSettings has
    // returned.
    RegisterMemoryFile("strings.xml", strings.data(), unsigned(strings.size()));
    // Set beforehand because the start-up only reads this setting, and setNoFlipCenter is called
    // as the last step when it is on.
    SetSetting("noflipcenter", "1");
    InitEngineSettings(m_startup);
    const std::vector<std::string> expected = {
        "makeTaskList",        "publishInstance",    "seedRandom",           "createWindowScript",
        "computeComputerId",   "publishDirectories", "postSettings",         "buildFileIndex",
        "setWindowScriptFlag", "registerOggSound",   "releaseFinishedLoads", "setNoFlipCenter",
    };
    EXPECT_EQ(m_steps, expected);
    // The settings hold decimal text: 0x20000000 is 536870912 and, below, 0x3400000 is 54525952.
    EXPECT_STREQ(GetSetting("memorymax").c_str(), "536870912");
    EXPECT_STREQ(GetSetting("virtualvram").c_str(), "54525952");
    // The switch value ends at the first space, so "more words" from the command line is not part
    // of the address.
    EXPECT_STREQ(GetSetting("downloadurl").c_str(), "http://example.invalid/get");
    EXPECT_STREQ(GetSetting("stringtest").c_str(), "1");
    EXPECT_STREQ(GetSetting(SettingKey::kComputerId).c_str(), "computer-1");
    EXPECT_STREQ(GetSetting("buildtag").c_str(), "QuillonGame");
    EXPECT_STREQ(GetSetting("gamename").c_str(), "Velmor");
    EXPECT_STREQ(GetSetting("version").c_str(), "1.2.3.4");
    // The five letters of "Hello" come back as five x, which also shows that the switch took
    // effect for the loaded table.
    EXPECT_STREQ(m_strings.GetString("HELLO").c_str(), "xxxxx"); // string-test mode
}

// With no service set and no switches given, the optional settings must stay absent rather than
// become empty, hence the "absent" defaults. The cheat state and the memory figure still appear,
// as they need no service.
TEST_F(EngineSettingsInitTest, WithoutServicesOnlyTheSettingsAreMade)
{
    m_startup.commandLine = "vmr4";
    InitEngineSettings(m_startup);
    EXPECT_STREQ(GetSetting("downloadurl", "absent").c_str(), "absent");
    EXPECT_STREQ(GetSetting("stringtest", "absent").c_str(), "absent");
    EXPECT_STREQ(GetSetting(SettingKey::kComputerId, "absent").c_str(), "absent");
    EXPECT_STREQ(GetSetting(SettingKey::kCheatMode).c_str(), "0");
    EXPECT_STREQ(GetSetting("memorymax").c_str(), "536870912");
}

// Runs the three ways through the field test decision. In the first row the post would succeed,
// yet postSettings is missing from the expected steps, because the setting alone settles the
// matter. In the other two the post is tried, and its result decides whether the handler is added.
TEST_F(EngineSettingsInitTest, TheFieldTestHandlerComesFromTheSettingOrASuccessfulPost)
{
    const struct
    {
        const char* fieldTest;
        bool postSucceeds;
        std::vector<std::string> expected;
    } cases[] = {
        {"1", true, {"setFieldTestFlag", "addFieldTestHandler"}},
        {"0", true, {"postSettings", "addFieldTestHandler"}},
        {"0", false, {"postSettings"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fieldTest);
        // The cases share the global settings and m_steps, so both are emptied first; otherwise
        // "fieldtest" or steps of the previous row would carry over.
        ClearSettings();
        m_steps.clear();
        // A fresh startup without a string table or other services keeps the recorded list down to
        // the three steps in question.
        TEngineStartup startup;
        SetSetting("fieldtest", c.fieldTest);
        startup.setFieldTestFlag = [this] { m_steps.push_back("setFieldTestFlag"); };
        startup.postSettings = [this, &c](bool post) {
            m_steps.push_back(post ? "postSettings posting" : "postSettings");
            return c.postSucceeds;
        };
        startup.addFieldTestHandler = [this] { m_steps.push_back("addFieldTestHandler"); };
        InitEngineSettings(startup);
        EXPECT_EQ(m_steps, c.expected);
    }
}

// Checks the seed twice: with the default random bytes, where two runs must differ, and with a
// counting GUID source, where the exact words are known.
TEST_F(EngineSettingsInitTest, TheRandomSeedIsTwelveWordsOfThreeFreshGuids)
{
    std::vector<std::vector<uint32_t>> seeds;
    m_startup.seedRandom = [&seeds](const uint32_t* words, int count) {
        seeds.emplace_back(words, words + count);
    };
    InitEngineSettings(m_startup);
    InitEngineSettings(m_startup);
    ASSERT_EQ(seeds.size(), 2u);
    ASSERT_EQ(seeds[0].size(), 12u);
    // Equal seeds from 48 random bytes each are so unlikely that a match means the bytes are not
    // fresh.
    EXPECT_NE(seeds[0], seeds[1]);

    // The counter lives outside the lambda and goes on from one GUID to the next, so the three
    // hold bytes 0 to 15, 16 to 31 and 32 to 47.
    uint8_t next = 0;
    m_startup.newGuid = [&next](uint8_t guid[16]) {
        for (int i = 0; i < 16; ++i)
            guid[i] = next++;
    };
    InitEngineSettings(m_startup);
    uint32_t expected[12];
    uint8_t bytes[48];
    for (int i = 0; i < 48; ++i)
        bytes[i] = uint8_t(i);
    // Copying the bytes, instead of writing the words out as numbers, makes the expectation hold
    // for either byte order.
    std::memcpy(expected, bytes, sizeof bytes);
    EXPECT_EQ(seeds[2], std::vector<uint32_t>(expected, expected + 12));
}

// GREETING stands in the main, user and common files, and the text read last must win, while
// labels found in a single file survive from all three. The two "never read" files each miss one
// condition: "notstrings.xml" does not begin with "string", and "strings.txt" has no ".xml".
TEST_F(EngineSettingsInitTest, StringsFilesOfTheDataFoldersOverrideTheMainOne)
{
    TTempFolder user;
    TTempFolder common;
    user.Write("strings_more.xml", Row("GREETING", "from user") + Row("USER_ONLY", "u"));
    user.Write("notstrings.xml", Row("GREETING", "never read"));
    user.Write("strings.txt", Row("GREETING", "never read"));
    common.Write("string_common.xml", Row("COMMON_ONLY", "c") + Row("GREETING", "from common"));
    const std::string main = Row("GREETING", "from main") + Row("MAIN_ONLY", "m");
    RegisterMemoryFile("strings.xml", main.data(), unsigned(main.size()));
    // The roots must be set before the start-up, whose buildFileIndex step then indexes the two
    // folders.
    SetFileRoots(user.Path().c_str(), common.Path().c_str(), "");
    // Leaves out --stringtest, which would turn the expected texts into x letters.
    m_startup.commandLine = "vmr4";
    bool scriptFlag = false;
    m_startup.buildFileIndex = [] { BuildFileIndex(); };
    m_startup.setWindowScriptFlag = [&scriptFlag] { scriptFlag = true; };
    InitEngineSettings(m_startup);
    EXPECT_TRUE(scriptFlag);
    EXPECT_STREQ(m_strings.GetString("GREETING").c_str(), "from common");
    EXPECT_STREQ(m_strings.GetString("USER_ONLY").c_str(), "u");
    EXPECT_STREQ(m_strings.GetString("COMMON_ONLY").c_str(), "c");
    EXPECT_STREQ(m_strings.GetString("MAIN_ONLY").c_str(), "m");
}

// No "strings.xml" is registered here, so the load fails and the flag step is skipped, even though
// a string table is present.
TEST_F(EngineSettingsInitTest, WithoutAMainStringsFileTheScriptFlagStaysUnset)
{
    bool scriptFlag = false;
    m_startup.setWindowScriptFlag = [&scriptFlag] { scriptFlag = true; };
    InitEngineSettings(m_startup);
    EXPECT_FALSE(scriptFlag);
}

} // namespace
} // namespace QL50
