/*
 * Tests the platform's setting commands by sending them through SetSetting with the hook
 * installed, then reading the "specs" setting back as XML or looking into the log file. Settings,
 * hook and gathered hardware facts are process-wide, so the fixture clears them before and after
 * each test.
 */
#include "core/platform/hardware_profile.h"

#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/temp_folder_for_tests.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace QL50 {
namespace {

class HardwareProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSettings();
        ForgetHardwareProfile();
        // Installed last, so clearing the settings above does not go through the hook under test.
        SetSettingsHook(&OnPlatformSettingChanged);
    }
    void TearDown() override
    {
        // Detached first, for the same reason as in SetUp.
        SetSettingsHook(nullptr);
        ForgetHardwareProfile();
        ClearSettings();
    }

    // The item names of the "specs" setting, in document order.
    static std::vector<std::string> ItemNames()
    {
        TiXmlDocument document;
        document.Parse(GetSetting("specs").c_str());
        std::vector<std::string> names;
        const TiXmlElement* root = document.RootElement();
        // EXPECT does not stop the function, hence the return below. It also tells a missing
        // document from a valid one without items, which both give an empty list.
        EXPECT_NE(root, nullptr);
        if (!root)
            return names;
        EXPECT_STREQ(root->Value(), "specs");
        for (const TiXmlElement* item = root->FirstChildElement(); item; item = item->NextSiblingElement())
            names.push_back(item->Value());
        return names;
    }
};

TEST_F(HardwareProfileTest, WithoutCollectingOnlyTheDeviceIsDescribed)
{
    // "getspecs" acts on the key alone; its value is not used.
    SetSetting("getspecs", "/tmp");
    EXPECT_TRUE(ItemNames().empty());

    // One maximum of 8192 is written for both sides, as "8192x8192".
    NoteGraphicsDevice({"llvmpipe", "3.3 (Core Profile)", 8192, 65535});
    SetSetting("getspecs", "/tmp");
    EXPECT_EQ(ItemNames(),
              (std::vector<std::string>{"GLRenderer", "GLVersion", "MaxTextureSize", "MaxPrimitiveCount"}));
    EXPECT_NE(std::string(GetSetting("specs").c_str()).find("<MaxTextureSize>8192x8192</MaxTextureSize>"),
              std::string::npos);
}

TEST_F(HardwareProfileTest, CollectingAddsTheMachine)
{
    // The two sizes stay 0 and are left out, so the list below has no MaxTextureSize or
    // MaxPrimitiveCount.
    NoteGraphicsDevice({"renderer & co", "3.3"});
    SetSetting("collectspecs", "/tmp");
    SetSetting("getspecs", "/tmp");

    EXPECT_EQ(ItemNames(), (std::vector<std::string>{"GLRenderer", "GLVersion", "OperatingSystem",
                                                     "Processor", "Memory"}));
    TiXmlDocument document;
    document.Parse(GetSetting("specs").c_str());
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    // The ampersand has to survive being escaped in the XML and parsed back.
    EXPECT_STREQ(root->FirstChildElement("GLRenderer")->GetText(), "renderer & co");
    // The amount depends on the machine running the test, so only the unit is checked.
    EXPECT_NE(std::string(root->FirstChildElement("Memory")->GetText()).find("MB RAM"), std::string::npos);
}

TEST_F(HardwareProfileTest, DeviceStatisticsCommandsSayTheyAreUnavailable)
{
    TTempFolder folder;
    SetLogPath(folder.Path().c_str());
    for (const char* key : {"collectdxspecs", "stopdxspecs", "dumpdxspecs"})
        SetSetting(key, "1");
    SetSetting("memorymax", "536870912");
    // Takes the path away before the temporary folder goes; the last check sees it empty, so
    // "memorymax" left no path behind either.
    SetLogPath(nullptr);

    std::ifstream file(folder.Path() + "/logfile.txt");
    std::stringstream log;
    log << file.rdbuf();
    for (const char* key : {"collectdxspecs", "stopdxspecs", "dumpdxspecs"})
        EXPECT_NE(
            log.str().find(std::string("\"") + key + "\": device resource statistics are not available"),
            std::string::npos)
            << key;
    EXPECT_EQ(GetLogPath(), str());
}

TEST_F(HardwareProfileTest, OtherKeysAreIgnored)
{
    // "specs" is a result and not a command, so the hook leaves a value written by hand alone.
    SetSetting("specs", "kept");
    SetSetting("viewportscale", "1.5"); // no platform: nothing to scale
    SetSetting("something", "1");
    EXPECT_EQ(GetSetting("specs"), str("kept"));
}

TEST_F(HardwareProfileTest, ViewportScaleSetsThePlatformsScale)
{
    TPlatform platform(std::make_unique<TPlatformData>());
    // Set again so that this hook is in force whatever the platform's constructor did with it.
    SetSettingsHook(&OnPlatformSettingChanged);

    SetSetting("viewportscale", "1.5");

    EXPECT_FLOAT_EQ(platform.GetData()->scaleFactor, 1.5f);
}

} // namespace
} // namespace QL50
