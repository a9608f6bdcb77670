/*
 * Checks the folder functions under changed environment variables, with a temporary folder as the
 * home. Each override is an object whose scope limits it, so the order of declarations and the
 * inner blocks decide which values a call sees.
 */
#include "host/os/data_folders.h"

#include "host/os/folder_test_support.h"

#include <gtest/gtest.h>

namespace host::os {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

TEST(HostDataFolders, ApplicationDataFollowsTheEnvironmentAtEveryCall)
{
    TempFolder temp;
    ScopedEnvironment home("HOME", temp.Path().c_str());
    {
        ScopedEnvironment data("XDG_DATA_HOME", "/elsewhere/data");
        EXPECT_EQ(ApplicationDataFolder(), "/elsewhere/data");
    }
    {
        // A relative value is not a base directory and is ignored.
        ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(ApplicationDataFolder(), temp.Path() + "/.local/share");
    }
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(ApplicationDataFolder(), temp.Path() + "/.local/share");
    // With the data variable still unset, taking away the home leaves nothing to build a path
    // from.
    ScopedEnvironment noHome("HOME", nullptr);
    EXPECT_EQ(ApplicationDataFolder(), "");
    EXPECT_STREQ(SharedDataLevel(), "Common");
}

TEST(HostDataFolders, DesktopComesFromTheUserDirectoriesFileWhenItNamesOne)
{
    TempFolder temp;
    ScopedEnvironment home("HOME", temp.Path().c_str());
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    // No user-dirs.dirs has been written yet, so this is the plain fallback.
    EXPECT_EQ(DesktopFolder(), temp.Path() + "/Desktop");

    struct Case
    {
        const char* file;
        std::string desktop;
    };
    // The last three cases have a wrong variable name, a value without quotes and a different key;
    // all end at the fallback.
    const Case cases[] = {
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", temp.Path() + "/Schreibtisch"},
        {"  XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"$HOMEWORK\"\n", temp.Path() + "/Desktop"},
        {"XDG_DESKTOP_DIR=unquoted\n", temp.Path() + "/Desktop"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", temp.Path() + "/Desktop"},
    };
    for (const Case& c : cases) {
        temp.Write(".config/user-dirs.dirs", c.file);
        EXPECT_EQ(DesktopFolder(), c.desktop) << c.file;
    }

    ScopedEnvironment otherConfig("XDG_CONFIG_HOME", (temp.Path() + "/cfg").c_str());
    temp.Write("cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    // The file below .config no longer counts, and "$HOME" still means the home, not the new
    // configuration folder.
    EXPECT_EQ(DesktopFolder(), temp.Path() + "/Desk");
}

TEST(HostDataFolders, NoHomeMeansNoDesktop)
{
    ScopedEnvironment home("HOME", nullptr);
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(DesktopFolder(), "");
}

} // namespace
} // namespace host::os
