// The pictures folder by the user-dirs rules, file addresses, and programs
// run from an argument vector and waited for.
#include "host/os/desktop_extras.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace host::os {
namespace {

// Every test gets its own home and config folders, so PicturesFolder reads only what the test
// wrote. The environment belongs to the whole process, so the variables changed here are saved
// first and put back afterwards.
class DesktopExtrasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/desktop_extras_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, because TearDown must tell it from one set to
            // an empty text.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", (m_root + "/home").c_str(), 1);
        // With this unset the lookup falls back to ~/.config; m_root/config stays unused until a
        // test points the variable at it.
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::create_directories(m_root + "/home/.config");
        std::filesystem::create_directories(m_root + "/config");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::filesystem::remove_all(m_root);
    }
    std::string m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(DesktopExtrasTest, ThePicturesFolderFollowsTheUserDirsFile)
{
    const std::string home = m_root + "/home";
    struct Case
    {
        // Null stands for no user-dirs.dirs at all, which differs from a file without the pictures
        // line.
        const char* file;
        std::string folder;
    };
    const Case cases[] = {
        {nullptr, home + "/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home + "/Bilder"},
        {"# a comment\n  XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"best\\\"\"\n", home + "/My \"best\""},
        // Neither an absolute path nor one below $HOME: the standing folder.
        {"XDG_PICTURES_DIR=\"relative\"\n", home + "/Pictures"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Pictures"},
    };
    for (const Case& c : cases) {
        // Removing the previous case's file lets a null case stand anywhere in the table.
        std::filesystem::remove(home + "/.config/user-dirs.dirs");
        // The temporary stream closes at the end of the statement, so the text is written out
        // before PicturesFolder reads it.
        if (c.file != nullptr)
            std::ofstream(home + "/.config/user-dirs.dirs") << c.file;
        EXPECT_EQ(PicturesFolder(), c.folder) << (c.file ? c.file : "no file");
    }
    // XDG_CONFIG_HOME, where set, holds the file.
    std::ofstream(m_root + "/config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Elsewhere\"\n";
    // The file in ~/.config still has only the music line, which would give "Pictures", so
    // "Elsewhere" can come only from the other folder.
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    EXPECT_EQ(PicturesFolder(), home + "/Elsewhere");
    unsetenv("HOME");
    EXPECT_EQ(PicturesFolder(), "");
}

TEST_F(DesktopExtrasTest, AFileAddressEncodesEveryByteButTheSafeOnes)
{
    // "ü" is two bytes in UTF-8 and each is encoded by itself, giving %C3%BC; the percent sign
    // becomes %25, so decoding gives the same path back.
    EXPECT_EQ(FileUri("/a b/c%d;e'f\"g$(h)/ü.png"), "file:///a%20b/c%25d%3Be%27f%22g%24%28h%29/%C3%BC.png");
}

TEST_F(DesktopExtrasTest, AProgramGetsItsArgumentsAsTheyAreAndIsWaitedFor)
{
    // The script writes each argument on a line of its own to record.args and exits with 7, so
    // both the arguments and the exit code can be checked.
    const std::string program = m_root + "/record";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << program
                           << ".args'\nexit 7\n";
    // Without the execute bit the script could not be started.
    chmod(program.c_str(), 0755);
    // Shell words in an argument stay one argument and run nothing.
    EXPECT_EQ(RunAndWait(program, {"one two", "$(touch " + m_root + "/ran)", ";"}), 7);
    std::ifstream in(program + ".args");
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, "one two\n$(touch " + m_root + "/ran)\n;\n");
    // A shell reading the second argument would have run touch and made this file.
    EXPECT_FALSE(std::filesystem::exists(m_root + "/ran"));
    EXPECT_EQ(RunAndWait(m_root + "/missing", {}), -1);
    EXPECT_EQ(RunAndWait("no-such-program-anywhere", {}), -1);
    EXPECT_TRUE(IsOnPath("sh"));
    EXPECT_FALSE(IsOnPath("no-such-program-anywhere"));
}

// What a program writes is read to its end; a process it leaves behind
// holding its output open does not keep the caller waiting.
TEST_F(DesktopExtrasTest, AProgramsOutputIsReadUntilItEnds)
{
    // Old text in the string shows that the output replaces it and is not appended.
    std::string output = "left over";
    EXPECT_EQ(RunAndWait("sh", {"-c", "printf 'one\\ntwo words\\n'; exit 3"}, &output), 3);
    EXPECT_EQ(output, "one\ntwo words\n");
    const std::string pidFile = m_root + "/left_behind";
    // The sleep inherits the shell's standard output and keeps it open for 600 seconds, so waiting
    // for end of file would take that long.
    EXPECT_EQ(
        RunAndWait("sh", {"-c", "echo before; sleep 600 & echo $! > '" + pidFile + "'; echo after"}, &output),
        0);
    EXPECT_EQ(output, "before\nafter\n");
    std::ifstream in(pidFile);
    pid_t leftBehind = 0;
    in >> leftBehind;
    // A pid of 0 would make kill signal the test's own process group.
    ASSERT_GT(leftBehind, 0);
    kill(leftBehind, SIGKILL);
    // A failed start must clear the text of the previous run too.
    EXPECT_EQ(RunAndWait(m_root + "/missing", {}, &output), -1);
    EXPECT_EQ(output, "");
}

} // namespace
} // namespace host::os
