/*
 * Checks how a fatal error ends the process and how log lines are formed. The two death tests let
 * FatalError really exit in a child process and judge it by its exit code and stderr, the first
 * also by the files left behind, while the last test reads a log written in its own process.
 */
#include "game/core/fatal_error.h"

#include "game/core/game_test_support.h"

#include "core/platform/log.h"

#include "host/os/quit_signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zandor_interactive {
namespace {

std::string g_atExitMarker;

void MarkAtExit()
{
    std::FILE* file = std::fopen(g_atExitMarker.c_str(), "w");
    if (file != nullptr)
        std::fclose(file);
}

// Writes to stderr because that is the stream EXPECT_EXIT matches in the child.
void PrintBox(const QL50::str& message, const QL50::str& caption)
{
    std::fprintf(stderr, "box [%s] %s\n", caption.c_str(), message.c_str());
}

// The death test's child runs the test again from its start; the folder
// reaches it through the environment so both look at the same files.
std::string SharedFolder()
{
    if (const char* folder = std::getenv("ZI_FATAL_TEST_FOLDER"))
        return folder;
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/zi_fatal_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    setenv("ZI_FATAL_TEST_FOLDER", folder.c_str(), 1);
    return folder;
}

TEST(FatalErrorDeathTest, LogsShowsAndExitsWithThreeWithoutRunningExitHandlers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = SharedFolder();
    g_atExitMarker = folder + "/atexit-ran";
    QL50::SetLogPath(folder.c_str());
    // FatalError formats its message once more, so 100%% is shown as 100%. The null exit hook
    // leaves the real exit in force.
    EXPECT_EXIT(
        {
            QL50::SetFatalExitHooks(&PrintBox, nullptr);
            std::atexit(&MarkAtExit);
            FatalError("100%% broken");
        },
        testing::ExitedWithCode(3), "box \\[VMR !!CRASH!!\\] 100% broken");
    QL50::SetLogPath(nullptr);
    EXPECT_FALSE(std::filesystem::exists(g_atExitMarker)) << "no shutdown and no exit handler ran";
    std::ifstream in(folder + "/logfile.txt");
    std::string line;
    std::string last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    EXPECT_NE(last.find(": 100% broken"), std::string::npos)
        << "the message is the log's last line: " << last;
    std::filesystem::remove_all(folder);
    // Without this, a repeat of the test in the same process would take the removed folder for its
    // own.
    unsetenv("ZI_FATAL_TEST_FOLDER");
}

TEST(FatalErrorDeathTest, AFaultMetWhileAQuitSignalWaitsShowsNoBox)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handlers must be installed before the raise, or SIGTERM would kill the child outright.
    // The $ anchors the match to the end of stderr, so a box printed after the word signalled
    // fails the test.
    EXPECT_EXIT(
        {
            QL50::SetFatalExitHooks(&PrintBox, nullptr);
            host::os::InstallQuitSignals();
            std::raise(SIGTERM);
            std::fprintf(stderr, "signalled\n");
            FatalError("broken on the way out");
        },
        testing::ExitedWithCode(3), "signalled\n$");
}

using FatalErrorTest = test::GameCoreTest;

TEST_F(FatalErrorTest, LogByLevelWritesEachLevelsForm)
{
    struct Case
    {
        int level;
        const char* line;
    };
    const Case cases[] = {
        {0, ": plain 50% text\n"},
        {1, ": ERROR (#SOUND): one\n"},
        {2, ": WARNING (#SOUND): two\n"},
        {3, ": INFO (#SOUND): three\n"},
        {4, ": Unknown logging level '4'\n"},
    };
    // The level doubles as the index, so the texts must stay in level order.
    const char* messages[] = {"plain 50%% text", "one", "two", "three", "four"};
    for (const Case& c : cases)
        LogByLevel("SOUND", messages[c.level], c.level);
    const std::string log = ReadLog();
    for (const Case& c : cases)
        EXPECT_NE(log.find(c.line), std::string::npos) << c.level << " in\n" << log;
    EXPECT_EQ(log.find("four"), std::string::npos) << "an unknown level does not write the message";
}

} // namespace
} // namespace zandor_interactive
