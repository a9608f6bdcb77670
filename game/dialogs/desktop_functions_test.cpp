// The desktop extras: where their files are, the wallpaper's copy in the
// pictures folder and its setting, and the screensaver beside the game.
#include "game/dialogs/desktop_functions.h"
#include "game/dialogs/dialogs_installer.h"

#include "core/platform/settings.h"
#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zandor_interactive {
namespace {

using QL50::str;

// The working directory belongs to the whole process, and GetAssetPath builds on it. The fixture
// notes it before a test moves and returns to it afterwards, so one test's folder never becomes
// the next one's starting point.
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
        // Runs even when an ASSERT left the test early, before its own chdir back.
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
    // The folder is read back rather than taken from the pattern, since getcwd gives a path with
    // links resolved and /tmp may itself be a link.
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    EXPECT_STREQ(GetAssetPath("public\\screensavers\\S.scr").c_str(),
                 (std::string(here) + "/assets/public/screensavers/S.scr").c_str());
    EXPECT_STREQ(GetAssetPath("public/wallpapers/w.bmp").c_str(),
                 (std::string(here) + "/assets/public/wallpapers/w.bmp").c_str());
    // Leave the folder before removing it, so the process does not stand in a directory that is
    // gone.
    EXPECT_EQ(chdir(m_start.c_str()), 0);
    rmdir(pattern);
}

TEST_F(DesktopFunctionsTest, AWorkingDirectoryOverTwelveHundredCharactersComesBackWhole)
{
    char pattern[] = "/tmp/desktop_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string deep = pattern;
    const std::string folder(100, 'd');
    // The pattern has 19 characters and each round adds 101, so the loop ends after 13 folders
    // with a path of 1332. Long paths have to be built from many folders, as a single name is
    // usually limited to 255 characters.
    while (deep.size() <= 1300) {
        deep += "/" + folder;
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0) << errno;
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    EXPECT_STREQ(GetAssetPath("a.bmp").c_str(), (deep + "/assets/a.bmp").c_str());
    EXPECT_EQ(chdir(m_start.c_str()), 0);
    // rmdir takes only empty folders, so the chain goes from the deepest upwards, cutting one
    // "/ddd..." off the path each round until the pattern's own length is left.
    while (deep.size() > std::string(pattern).size()) {
        rmdir(deep.c_str());
        deep.resize(deep.rfind('/'));
    }
    rmdir(pattern);
}

// A private home with its pictures folder named by user-dirs.dirs, an asset
// folder with one wallpaper, and a folder of fake programs that write their
// arguments, one a line, where the test reads them.
class DesktopExtrasTest : public DesktopFunctionsTest
{
protected:
    void SetUp() override
    {
        // The base notes the working directory, so it must run before the chdir to the game folder
        // below.
        DesktopFunctionsTest::SetUp();
        char pattern[] = "/tmp/desktop_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        // The pictures folder is left out on purpose of this list: SetDesktopWallpaper has to
        // create it, and a test can tell from its absence that nothing was copied.
        for (const char* folder : {"/home/.config", "/game/assets/public/wallpapers/1280x1024", "/bin"})
            std::filesystem::create_directories(m_root + folder);
        // The space in "My Pictures" lets the tests tell the copy's path, which keeps it, from the
        // address given to gsettings, where it becomes %20.
        std::ofstream(m_root + "/home/.config/user-dirs.dirs")
            << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/My "
               "Pictures\"\n";
        std::ofstream(m_root + "/game/assets/public/wallpapers/1280x1024/w.png") << "picture bytes";
        // Saved before anything is changed. A variable that was not set is kept as nullopt, so
        // TearDown can unset it again instead of leaving it empty.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "PATH"}) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", (m_root + "/home").c_str(), 1);
        // A value here would take the place of $HOME/.config, and the user-dirs.dirs written above
        // would not be read.
        unsetenv("XDG_CONFIG_HOME");
        // PATH holds the private folder alone, so a gsettings installed on the machine is not
        // found and the tester's own background is left as it is.
        setenv("PATH", (m_root + "/bin").c_str(), 1);
        ASSERT_EQ(chdir((m_root + "/game").c_str()), 0);
        m_programDir = QL50::GetSetting("programdir").c_str();
        // Given with its closing "/", so GetScreensaverProgram adds none and "S.scr" becomes
        // <root>/game/S.scr.
        QL50::SetSetting("programdir", (m_root + "/game/").c_str());
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        QL50::SetSetting("programdir", m_programDir.c_str());
        // The base moves out of the game folder first; only then is the tree under it removed.
        DesktopFunctionsTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // A program that records its arguments in <path>.args and ends with the
    // code.
    void FakeProgram(const std::string& path, int code)
    {
        // The script appends, so the arguments of several runs add up in order, and writing the
        // program anew does not clear them. The stream is a temporary, closed at the end of this
        // statement; a program still open for writing could not be started.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << path
                            << ".args'\nexit " << code << "\n";
        chmod(path.c_str(), 0755);
    }
    // The tests' settings program on PATH, which keeps what it is given
    // unless it is told to forget it.
    void SettingsProgram(bool keeps)
    {
        const std::string program = m_root + "/bin/gsettings";
        const char* fixtures = std::getenv("QL_TEST_FIXTURES");
        ASSERT_NE(fixtures, nullptr);
        // copy_file carries the permissions over too, so the copy can be run without a chmod.
        std::filesystem::copy_file(std::string(fixtures) + "/desktop/gsettings", program,
                                   std::filesystem::copy_options::overwrite_existing);
        // The temporary stream creates an empty file; that it exists is all it says.
        if (!keeps)
            std::ofstream(program + ".forgets");
    }
    std::string Args(const std::string& path) { return ReadAll(path + ".args"); }
    static std::string ReadAll(const std::string& path)
    {
        // A file that is not there reads as an empty string, which is how a test sees that a
        // program was never run.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_root;
    std::string m_programDir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(DesktopExtrasTest, AWallpaperIsCopiedIntoThePicturesFolderAndSetByItsAddress)
{
    SettingsProgram(true);
    DesktopFunctions desktop;
    EXPECT_TRUE(desktop.CanSetWallpaper());
    ASSERT_TRUE(desktop.SetDesktopWallpaper("public\\wallpapers\\1280x1024\\w.png")) << ReadLog();
    // The name is put together from the stem "w", the folder "1280x1024" and the extension ".png".
    const std::string copy = m_root + "/home/My Pictures/w_1280x1024.png";
    EXPECT_EQ(ReadAll(copy), "picture bytes");
    EXPECT_STREQ(desktop.GetWallpaperCopy().c_str(), copy.c_str());
    const std::string uri = "file://" + m_root + "/home/My%20Pictures/w_1280x1024.png";
    // The whole record is compared, so the order counts as well: the two pictures are set, then
    // the first is read back. Success rests on that last answer.
    EXPECT_EQ(Args(m_root + "/bin/gsettings"), "set\norg.gnome.desktop.background\npicture-uri\n" + uri +
                                                   "\nset\norg.gnome.desktop.background\npicture-uri-dark\n" +
                                                   uri +
                                                   "\nget\norg.gnome.desktop.background\npicture-uri\n");
    EXPECT_EQ(LogCount("Wallpaper set to " + copy), 1);
}

TEST_F(DesktopExtrasTest, WithoutADesktopThatTakesItTheCopyStaysAndItsPlaceIsTold)
{
    const std::string copy = m_root + "/home/My Pictures/w_1280x1024.png";
    struct Case
    {
        const char* what;
        int gsettings; // -1: none on PATH; -2: one that accepts and keeps nothing
    };
    // Each case stops SetDesktopWallpaper at a later step: the search on PATH, the first "set"
    // ending with 1, and the "get" that does not give the address back.
    for (const Case& c : {Case{"no gsettings", -1}, Case{"no background schema", 1},
                          Case{"a change that does not take", -2}}) {
        SCOPED_TRACE(c.what);
        // Clears what the round before left, so that a program or a kept value does not decide the
        // next case. Removing a file that is not there is no error.
        for (const char* file : {"", ".forgets", ".picture-uri"})
            std::filesystem::remove(m_root + "/bin/gsettings" + file);
        if (c.gsettings >= 0)
            FakeProgram(m_root + "/bin/gsettings", c.gsettings);
        if (c.gsettings == -2)
            SettingsProgram(false);
        DesktopFunctions desktop;
        EXPECT_FALSE(desktop.SetDesktopWallpaper("public/wallpapers/1280x1024/w.png"));
        // The copy is made before the desktop is asked, so all three cases leave it. From the
        // second round on it overwrites the one already there.
        EXPECT_EQ(ReadAll(copy), "picture bytes");
        EXPECT_STREQ(desktop.GetWallpaperCopy().c_str(), copy.c_str());
        EXPECT_GE(LogCount("the picture is " + copy), 1);
        EXPECT_EQ(LogCount("Wallpaper set to"), 0);
    }
}

TEST_F(DesktopExtrasTest, AMissingWallpaperOrHomeCopiesNothing)
{
    // This program would accept any setting, so the empty record at the end shows that it was not
    // called.
    FakeProgram(m_root + "/bin/gsettings", 0);
    DesktopFunctions desktop;
    EXPECT_FALSE(desktop.SetDesktopWallpaper("public/wallpapers/1280x1024/none.png"));
    EXPECT_EQ(LogCount("SetDesktopWallpaper: there is no wallpaper " + m_root +
                       "/game/assets/public/wallpapers/1280x1024/none.png"),
              1);
    // Ends in a slash, so no file name is left and the call fails before anything is looked up in
    // the pictures folder.
    EXPECT_FALSE(desktop.SetDesktopWallpaper("public/wallpapers/1280x1024/"));
    // Taken away only now, so that the two calls above fail through their names. The picture asked
    // for next does exist, which leaves the missing home as the reason.
    unsetenv("HOME");
    EXPECT_FALSE(desktop.CanSetWallpaper());
    EXPECT_FALSE(desktop.SetDesktopWallpaper("public/wallpapers/1280x1024/w.png"));
    EXPECT_TRUE(desktop.GetWallpaperCopy().IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(m_root + "/home/My Pictures"));
    EXPECT_EQ(Args(m_root + "/bin/gsettings"), "");
}

TEST_F(DesktopExtrasTest, TheScreensaverBesideTheGameRunsAndIsWaitedForOrSetsItself)
{
    const std::string saver = m_root + "/game/S.scr";
    FakeProgram(saver, 0);
    DesktopFunctions desktop;
    // Only the name's file name counts: the program is the one beside the game.
    EXPECT_STREQ(DesktopFunctions::GetScreensaverProgram("public\\screensavers\\S.scr").c_str(),
                 saver.c_str());
    ASSERT_TRUE(desktop.StartScreensaver("public\\screensavers\\S.scr"));
    // Waited for: its arguments are there once the call returns.
    EXPECT_EQ(Args(saver), "--run\n");
    // The record now holds both runs, as the fake program appends.
    ASSERT_TRUE(desktop.SetDesktopScreensaver("public\\screensavers\\S.scr"));
    EXPECT_EQ(Args(saver), "--run\n-setasdefault\n");
    EXPECT_TRUE(desktop.GetScreensaverLine().IsEmpty()) << "it printed none";
    // Setting itself, it prints what it did and, last, XScreenSaver's line.
    std::ofstream(saver) << "#!/bin/sh\necho \"$0 is now this user's screensaver.\"\n"
                            "echo 'For XScreenSaver, add this line:'\necho '\"S\"  '\"$0\"' --root'\necho\n";
    // The script ends with an empty line, which is skipped; the last line with text is kept.
    // Rewriting the file left it executable from FakeProgram.
    ASSERT_TRUE(desktop.SetDesktopScreensaver("public/screensavers/S.scr"));
    EXPECT_STREQ(desktop.GetScreensaverLine().c_str(), ("\"S\"  " + saver + " --root").c_str());
    // The line kept from the run before is cleared before the program starts, so a failure cannot
    // leave it standing.
    FakeProgram(saver, 1);
    EXPECT_FALSE(desktop.SetDesktopScreensaver("public/screensavers/S.scr"));
    EXPECT_TRUE(desktop.GetScreensaverLine().IsEmpty()) << "a failed one leaves no line";
}

TEST_F(DesktopExtrasTest, AScreensaverThatIsNotThereOrFailsIsAWarningAndFalse)
{
    FakeProgram(m_root + "/game/Failing.scr", 3);
    DesktopFunctions desktop;
    EXPECT_FALSE(desktop.StartScreensaver("public/screensavers/Failing.scr"));
    EXPECT_EQ(LogCount("StartScreensaver: " + m_root + "/game/Failing.scr --run ended with 3"), 1);
    EXPECT_FALSE(desktop.StartScreensaver("public/screensavers/None.scr"));
    EXPECT_EQ(LogCount("StartScreensaver: there is no screensaver " + m_root + "/game/None.scr"), 1);
    // A name that is a folder or leaves it names no program.
    for (const char* name : {"public/screensavers/", "public/..", "..", "a/."})
        EXPECT_TRUE(DesktopFunctions::GetScreensaverProgram(name).IsEmpty()) << name;
    EXPECT_FALSE(desktop.SetDesktopScreensaver(".."));
    // With WNOHANG, -1 means the process has no children at all; 0 would mean one still running,
    // and a process id one that had ended without being waited for.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "no child left behind";
}

TEST_F(DesktopFunctionsTest, TheGameUsesThemOnceTheDialogsAreInstalled)
{
    InstallDesktopFunctions();
    EXPECT_NE(dynamic_cast<DesktopFunctions*>(&GetDesktopInterface()), nullptr);
    // The interface is shared by the whole process, so it is let go again for the tests that
    // follow.
    SetDesktopInterface(nullptr);
}

} // namespace
} // namespace zandor_interactive
