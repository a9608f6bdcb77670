// The desktop extras: where their files are, and that every request is
// refused with one log line and no program started.
#include "game/dialogs/desktop_functions.h"
#include "game/dialogs/dialogs_installer.h"

#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

namespace zandor_interactive {
namespace {

using QL50::str;

class DesktopFunctionsTest : public QL50::ScriptTestBase
{
protected:
    void SetUp() override
    {
        QL50::ScriptTestBase::SetUp();
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        m_start = buffer;
    }
    void TearDown() override
    {
        EXPECT_EQ(chdir(m_start.c_str()), 0);
        QL50::ScriptTestBase::TearDown();
    }
    std::string m_start;
};

TEST_F(DesktopFunctionsTest, TheAssetPathTurnsBackslashesIntoFolders)
{
    char pattern[] = "/tmp/desktop_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    ASSERT_EQ(chdir(pattern), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_STREQ(GetAssetPath("public\\screensavers\\S.scr").c_str(),
                 (std::string(here) + "/assets/public/screensavers/S.scr").c_str());
    EXPECT_STREQ(GetAssetPath("public/wallpapers/w.bmp").c_str(),
                 (std::string(here) + "/assets/public/wallpapers/w.bmp").c_str());
    EXPECT_EQ(chdir(m_start.c_str()), 0);
    rmdir(pattern);
}

TEST_F(DesktopFunctionsTest, AWorkingDirectoryOverTwelveHundredCharactersComesBackWhole)
{
    char pattern[] = "/tmp/desktop_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string deep = pattern;
    const std::string folder(100, 'd');
    while (deep.size() <= 1300) {
        deep += "/" + folder;
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << errno;
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_STREQ(GetAssetPath("a.bmp").c_str(), (deep + "/assets/a.bmp").c_str());
    EXPECT_EQ(chdir(m_start.c_str()), 0);
    while (deep.size() > std::string(pattern).size()) {
        rmdir(deep.c_str());
        deep.resize(deep.rfind('/'));
    }
    rmdir(pattern);
}

TEST_F(DesktopFunctionsTest, EveryFunctionLogsItsPathAndAnswersFalseWithoutStartingAProcess)
{
    DesktopFunctions desktop;
    EXPECT_FALSE(desktop.CanSetWallpaper());
    struct Case
    {
        const char* function;
        bool (DesktopFunctions::*call)(const str&);
    };
    const std::string assets = m_start + "/assets/";
    for (const Case& c : {Case{"SetDesktopWallpaper", &DesktopFunctions::SetDesktopWallpaper},
                          Case{"SetDesktopScreensaver", &DesktopFunctions::SetDesktopScreensaver},
                          Case{"StartScreensaver", &DesktopFunctions::StartScreensaver}}) {
        SCOPED_TRACE(c.function);
        EXPECT_FALSE(std::invoke(c.call, desktop, str("public\\screensavers\\S.scr")));
        EXPECT_EQ(LogCount(std::string(c.function) + " is not available on this platform: " + assets +
                           "public/screensavers/S.scr"),
                  1);
        // No child was started: there is nothing to wait for.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST_F(DesktopFunctionsTest, TheGameUsesThemOnceTheDialogsAreInstalled)
{
    InstallDesktopFunctions();
    EXPECT_NE(dynamic_cast<DesktopFunctions*>(&GetDesktopInterface()), nullptr);
    EXPECT_FALSE(GetDesktopInterface().StartScreensaver("public/screensavers/Velmor6Screensaver.scr"));
    EXPECT_EQ(LogCount("StartScreensaver is not available on this platform: "), 1);
    SetDesktopInterface(nullptr);
}

} // namespace
} // namespace zandor_interactive
