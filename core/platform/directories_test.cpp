/*
 * Checks the directory functions against real folders that each test makes for itself, with Game
 * turning a relative name into a full path among them. Several tests are tables of inputs and
 * expected results run through one loop. Others change the environment, the settings or the
 * folders step by step, so the order of their lines matters: a folder is first shown to be
 * missing, then made, then found. Failing calls are also checked for what they leave behind, as
 * they must not create anything.
 */
#include "core/platform/directories.h"

#include "core/platform/file_test_support.h"
#include "core/platform/settings.h"
#include "host/os/path_info.h"
#include "host/os/program_location.h"

#include <cstring>
#include <gtest/gtest.h>

namespace QL50 {
namespace {

using host::os::testing::ScopedEnvironment;

// The file layer's fixture gives each test its own home, data and config
// folders and current directory.
using Directories = testing::FileLayerTest;

TEST_F(Directories, DataFoldersArePublisherThenGameBelowApplicationData)
{
    struct Case
    {
        const char* publisher; // null: the setting is absent
        bool common;
        const char* folder;
        const char* expected;
    };
    // The fifth row, traced: the base "data/", then "Acme\Games\" as "Acme/Games/", no shared
    // level, then "Game/". The last row shows that the game's name may itself hold a separator and
    // so give two levels.
    const Case cases[] = {
        {nullptr, false, "Quillon Application", "data/Vantrel/Quillon Application/"},
        {nullptr, true, "Quillon Application", "data/Vantrel/Common/Quillon Application/"},
        {"", false, "Game", "data/Game/"},
        {"", true, "Game", "data/Common/Game/"},
        {"Acme\\Games\\", false, "Game", "data/Acme/Games/Game/"},
        {"Acme/", false, "Sub\\Game", "data/Acme/Sub/Game/"},
    };
    for (const Case& c : cases) {
        // Without this a publisher from the row before would remain. Absent and empty differ:
        // absent gives "Vantrel", empty gives no level.
        ClearSettings();
        if (c.publisher != nullptr)
            SetSetting("publisher", c.publisher);
        char buffer[512];
        // Stops the test on failure, because the buffer would then hold no string to compare.
        ASSERT_EQ(GetDataFolder(c.common, c.folder, buffer, sizeof buffer), 0) << c.expected;
        EXPECT_EQ(std::string(buffer), Game(c.expected));
        EXPECT_TRUE(host::os::IsFolder(buffer)) << c.expected;
    }
}

TEST_F(Directories, ABufferTooSmallGetsTheNeededSizeBeforeAnythingIsWrittenOrMade)
{
    const std::string expected = Game("data/Vantrel/Game/");
    const int needed = static_cast<int>(expected.size()) + 1;
    char buffer[512];
    // The filler shows up any write: a call that refuses must leave it untouched.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetDataFolder(false, "Game", buffer, needed - 1), needed);
    // A negative size is answered like one that is too small, not as an error.
    EXPECT_EQ(GetDataFolder(false, "Game", buffer, -5), needed);
    EXPECT_EQ(buffer[0], '#');
    // The path has needed - 1 characters, so this is where its last one, the closing slash, would
    // have gone.
    EXPECT_EQ(buffer[needed - 2], '#');
    // Even the outermost folder is missing, so the refusal came before any level was made.
    EXPECT_FALSE(host::os::PathExists(Game("data")));
    // Exactly the needed size is enough; one less was refused above.
    EXPECT_EQ(GetDataFolder(false, "Game", buffer, needed), 0);
    EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(Directories, MissingArgumentsOrHomeGiveMinusOne)
{
    char buffer[512];
    EXPECT_EQ(GetDataFolder(false, nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetDataFolder(false, "Game", nullptr, 100), -1);
    EXPECT_EQ(GetDesktopFolder(nullptr, 100), -1);
    // By the XDG rules the data folder falls back to one below HOME, so both variables have to go
    // before there is no place left.
    ScopedEnvironment noHome("HOME", nullptr);
    ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(GetDataFolder(true, "Game", buffer, sizeof buffer), -1);
    EXPECT_EQ(GetDesktopFolder(buffer, sizeof buffer), -1);
}

TEST_F(Directories, AFolderThatCannotBeMadeIsNoDataFolder)
{
    // A plain file holds the name of the publisher level, so the folders below it cannot be
    // created and the call gives -1 instead of a path.
    Write("data/Vantrel", "a file where the publisher folder belongs");
    char buffer[512];
    EXPECT_EQ(GetDataFolder(false, "Game", buffer, sizeof buffer), -1);
}

TEST_F(Directories, TheDesktopComesFromTheUserDirectoriesAndIsNeverMade)
{
    char buffer[512];
    EXPECT_EQ(GetDesktopFolder(buffer, sizeof buffer), -1) << "no desktop yet";
    EXPECT_FALSE(host::os::PathExists(Game("Desktop")));
    ASSERT_TRUE(host::os::CreateFolders(Game("Desktop")));
    ASSERT_EQ(GetDesktopFolder(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), Game("Desktop/"));

    // The XDG user directories file now names another desktop. The "Desktop" folder made above
    // still exists, yet the next call fails, so there is no falling back to it.
    Write("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(GetDesktopFolder(buffer, sizeof buffer), -1);
    EXPECT_FALSE(host::os::PathExists(Game("Schreibtisch")));
    ASSERT_TRUE(host::os::CreateFolders(Game("Schreibtisch")));
    ASSERT_EQ(GetDesktopFolder(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), Game("Schreibtisch/"));
    // Three bytes cannot hold the path, so the answer is its length plus one for the terminator.
    EXPECT_EQ(GetDesktopFolder(buffer, 3), static_cast<int>(Game("Schreibtisch/").size()) + 1);
}

TEST_F(Directories, AHomeThatIsNotThereGetsNoFoldersMadeForTheDesktop)
{
    ScopedEnvironment home("HOME", Game("nonexistent/home").c_str());
    // Taken away so that the configuration is looked for under the missing home and not in the
    // fixture's own folder.
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    char buffer[512];
    EXPECT_EQ(GetDesktopFolder(buffer, sizeof buffer), -1);
    // Looks at the outermost missing folder, which would exist if even one level had been made.
    EXPECT_FALSE(host::os::PathExists(Game("nonexistent")));
}

TEST_F(Directories, WorkingDirsSetTheSettingsAndFallBack)
{
    SetSetting("programdir", Game("prog/").c_str());
    // No desktop exists yet, so this run takes the fallback; the second run below finds the folder
    // made in between.
    TDataDirectories dirs = SetWorkingDirs("My Game", "", false);
    // Without a desktop, "desktop:" is the user data folder.
    EXPECT_STREQ(dirs.desktop.c_str(), Game("data/Vantrel/My Game/").c_str());
    ASSERT_TRUE(host::os::CreateFolders(Game("Desktop")));
    dirs = SetWorkingDirs("My Game", "", false);
    EXPECT_STREQ(dirs.userData.c_str(), Game("data/Vantrel/My Game").c_str());
    EXPECT_STREQ(dirs.commonData.c_str(), Game("data/Vantrel/Common/My Game").c_str());
    EXPECT_STREQ(dirs.desktop.c_str(), Game("Desktop/").c_str());
    EXPECT_STREQ(GetSetting("userdata").c_str(), dirs.userData.c_str());
    EXPECT_STREQ(GetSetting("commondata").c_str(), dirs.commonData.c_str());
    EXPECT_STREQ(GetSetting("workingdir").c_str(), Game("prog/assets/").c_str());

    // Embedded without a host, no data folder is looked up: the three are the program directory,
    // two without the slash and the desktop with it.
    dirs = SetWorkingDirs("My Game", "", true);
    EXPECT_STREQ(dirs.userData.c_str(), Game("prog").c_str());
    EXPECT_STREQ(dirs.commonData.c_str(), Game("prog").c_str());
    EXPECT_STREQ(dirs.desktop.c_str(), Game("prog/").c_str());

    ScopedEnvironment noHome("HOME", nullptr);
    ScopedEnvironment noData("XDG_DATA_HOME", nullptr);
    // With no base folder the user data is empty, and common data and desktop then fall back to
    // that same empty value, not to the program directory.
    dirs = SetWorkingDirs("My Game", "", false);
    EXPECT_TRUE(dirs.userData.IsEmpty());
    EXPECT_TRUE(dirs.commonData.IsEmpty());
    EXPECT_TRUE(dirs.desktop.IsEmpty());
}

TEST_F(Directories, TheWorkingDirectorySwitchTakesAQuotedPathOrOneWord)
{
    ASSERT_TRUE(host::os::CreateFolders(Game("with blank/inner")));
    ASSERT_TRUE(host::os::CreateFolders(Game("plain")));
    SetSetting("programdir", Game("prog/").c_str());
    struct Case
    {
        std::string commandLine;
        std::string directory;
    };
    // The first row's path has a blank and needs its quotes. The second ends at the blank, and its
    // later "-wd=" is not used. The third has no quotes, so "with blank" is cut to "with", a
    // folder that does not exist, and the current directory is expected to stay put.
    const Case cases[] = {
        {"-x -wd=\"" + Game("with blank/inner") + "\" -y", Game("with blank/inner")},
        {"-wd=" + Game("plain") + " -wd=ignored", Game("plain")},
        {"-wd=" + Game("with blank") + "\t-y", Game("with")},
    };
    for (const Case& c : cases) {
        // Each row starts from the same place; otherwise a switch that failed would leave the
        // directory of the row before.
        host::os::ChangeDirectory(Game(""));
        // The embedded case is used because it makes no data folders and still applies the switch.
        SetWorkingDirs("Game", c.commandLine.c_str(), true);
        EXPECT_EQ(host::os::CurrentDirectory(), host::os::PathExists(c.directory)
                                                    ? host::os::CanonicalPath(c.directory)
                                                    : host::os::CanonicalPath(Game("")))
            << c.commandLine;
    }
}

TEST_F(Directories, TheIteratorSkipsDotsAndFoldersUnlessAskedFor)
{
    ASSERT_TRUE(host::os::CreateFolders(Game("empty")));
    DirectoryIterator iterator;
    str name;
    bool isDirectory = false;
    iterator.Open(Game("empty").c_str());
    EXPECT_FALSE(iterator.Next(&name, &isDirectory));

    // Written out of order, b before a, so the order seen below does not simply follow the
    // writing. The file inside "Sub" must not turn up, as the walk stays in one folder.
    Write("walk/b.txt", "");
    Write("walk/Sub/x.txt", "");
    Write("walk/a.txt", "");
    iterator.Open((Game("walk") + "/").c_str());
    std::string seen;
    while (iterator.Next(&name, &isDirectory))
        seen += std::string(name.c_str()) + (isDirectory ? "/ " : " ");
    EXPECT_EQ(seen, "Sub/ a.txt b.txt ");
    // Asking again after the end is allowed and still gives false.
    EXPECT_FALSE(iterator.Next(&name, &isDirectory));

    iterator.Open(Game("walk").c_str());
    seen.clear();
    // A null flag leaves the caller no way to tell folders from files, so "Sub" is skipped.
    while (iterator.Next(&name, nullptr))
        seen += std::string(name.c_str()) + " ";
    EXPECT_EQ(seen, "a.txt b.txt ");

    for (const char* folder : {"", "missing"}) {
        // The empty name is passed as it is, since Game("") would be the test's own folder, which
        // exists.
        iterator.Open(*folder ? Game(folder).c_str() : "");
        EXPECT_FALSE(iterator.Next(&name, &isDirectory)) << folder;
    }
}

TEST_F(Directories, FullPathsAreAbsoluteAndShortPathsStable)
{
    // None of these folders is made here, so the dots are resolved from the text alone.
    EXPECT_STREQ(GetFullPath("a/./b/../c").c_str(), (host::os::CurrentDirectory() + "/a/c").c_str());
    EXPECT_STREQ(GetFullPath(static_cast<const char*>(nullptr)).c_str(), "");
    // An empty path gives an empty result and does not stand for the current directory.
    EXPECT_STREQ(GetFullPath(str()).c_str(), "");
    Write("real/file.txt", "");
    std::filesystem::create_directory_symlink(Game("real"), Game("link"));
    EXPECT_STREQ(GetShortPath(Game("link").c_str()).c_str(), host::os::CanonicalPath(Game("real")).c_str());
    // A detour through the link and a trailing slash must both vanish, so that one folder has one
    // identity.
    EXPECT_STREQ(GetShortPath(Game("link/../real/").c_str()).c_str(),
                 GetShortPath(Game("real").c_str()).c_str());
}

TEST_F(Directories, TheProgramLocationIsRecordedAndBecomesTheCurrentDirectory)
{
    SetProgramLocation();
    const std::string program = host::os::ProgramPath();
    const std::string folder = host::os::ProgramDirectory();
    ASSERT_FALSE(program.empty());
    EXPECT_STREQ(GetSetting("exepath").c_str(), program.c_str());
    EXPECT_STREQ(GetSetting("programdir").c_str(), folder.c_str());
    EXPECT_EQ(folder.back(), '/');
    // Still the test's folder, although the current directory has moved: it was recorded before
    // the change.
    EXPECT_STREQ(GetSetting("startupdir").c_str(), host::os::CanonicalPath(Game("")).c_str());
    EXPECT_EQ(host::os::CurrentDirectory(), host::os::CanonicalPath(folder));
}

TEST_F(Directories, PathsInMessagesShowTheHomeAsATildeAndALongPathItsLastFolders)
{
    ScopedEnvironment home("HOME", "/home/ann/");
    // The row with 30, traced: home becomes "~", leaving 39 characters. The last folder with its
    // slash takes 19 and "/Nuvik" 6 more; with "~/" and the ellipsis that makes 28, which fits.
    // "/share" would make it 34, so the cut stays before "Nuvik".
    const struct
    {
        const char* path;
        size_t longest;
        const char* shown;
    } cases[] = {
        {"/home/ann/.local/share/Nuvik/Game", 48, "~/.local/share/Nuvik/Game"},
        {"/home/ann", 48, "~"},
        {"/home/annex/data", 48, "/home/annex/data"},
        {"/srv/x", 48, "/srv/x"},
        {"/home/ann/.local/share/Nuvik/Velmorin4_Orrivane", 30, "~/\u2026/Nuvik/Velmorin4_Orrivane"},
        {"/tmp/vmr4_content_abc/data/Nuvik/Velmorin4_Orrivane", 40, "/\u2026/data/Nuvik/Velmorin4_Orrivane"},
        // The last folder stays whole, however long.
        {"/a/b/averyveryverylongfoldername", 10, "/\u2026/averyveryverylongfoldername"},
    };
    for (const auto& c : cases) {
        const std::string shown = PathForMessages(c.path, c.longest).c_str();
        EXPECT_EQ(shown, c.shown) << c.path;
    }
}

} // namespace
} // namespace QL50
