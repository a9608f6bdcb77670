// The desktop's opener run for a link: the link reaches it as one
// argument, its end tells whether the link was opened, and no opener is
// left behind unreaped.
#include "host/os/open_url.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace host::os {
namespace {

// A private folder put first on PATH, where the test writes the opener.
class OpenUrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/open_url_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        const char* path = std::getenv("PATH");
        m_savedPath = path != nullptr ? path : "";
        setenv("PATH", m_root.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_savedPath.c_str(), 1);
        std::filesystem::remove_all(m_root);
    }

    // An opener that writes its process id and then its arguments beside
    // itself, waits for the file "go" there when asked to (a minute at
    // most), and exits with the code.
    void WriteOpener(int exitCode, bool waits)
    {
        const std::string file = m_root + "/xdg-open";
        std::ofstream(file) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                            << "echo $$ > '" << m_root << "/pid'\n"
                            << "printf '%s|' \"$#\" \"$@\" > '" << m_root << "/args.tmp'\n"
                            << "mv '" << m_root << "/args.tmp' '" << m_root << "/args'\n"
                            << (waits ? "i=0; while [ ! -e '" + m_root + "/go' ] && [ $i -lt 6000 ]; do " +
                                            "sleep 0.01; i=$((i+1)); done\n"
                                      : "")
                            << "exit " << exitCode << "\n";
        chmod(file.c_str(), 0755);
    }

    // Asks until the opener has ended; a hung opener fails the test.
    static DesktopOpening::Outcome Ended(const DesktopOpening& opening)
    {
        for (int i = 0; i < 6000 && opening.Get() == DesktopOpening::Outcome::kRunning; ++i)
            usleep(5000);
        return opening.Get();
    }

    // Waits until the opener has written its arguments: it has started.
    bool Started() const
    {
        for (int i = 0; i < 6000 && !std::filesystem::exists(m_root + "/args"); ++i)
            usleep(5000);
        return std::filesystem::exists(m_root + "/args");
    }

    pid_t OpenerPid() const
    {
        pid_t pid = 0;
        std::ifstream(m_root + "/pid") >> pid;
        return pid;
    }

    // Gone, and reaped: a process ended but not reaped still answers.
    static bool Reaped(pid_t pid) { return kill(pid, 0) < 0 && errno == ESRCH; }

    std::string Arguments() const
    {
        std::ifstream in(m_root + "/args");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_root;
    std::string m_savedPath;
};

TEST_F(OpenUrlTest, TheOpenersEndTellsWhetherTheLinkWasOpened)
{
    const struct
    {
        int exitCode;
        DesktopOpening::Outcome outcome;
    } cases[] = {
        {0, DesktopOpening::Outcome::kOpened},
        // xdg-open's "no tool found" and "the action failed".
        {3, DesktopOpening::Outcome::kFailed},
        {4, DesktopOpening::Outcome::kFailed},
    };
    const std::string link = "https://example.test/a b;$(x)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        std::filesystem::remove(m_root + "/args");
        WriteOpener(c.exitCode, false);
        const std::unique_ptr<DesktopOpening> opening = DesktopOpening::Start(link);
        ASSERT_NE(opening, nullptr);
        EXPECT_EQ(Ended(*opening), c.outcome);
        EXPECT_EQ(Arguments(), "1|" + link + "|") << "the link as one argument, untouched";
        EXPECT_TRUE(Reaped(OpenerPid())) << "an opener that ended is reaped without being asked";
    }
}

TEST_F(OpenUrlTest, AnOpenerStillRunningHasNotFailed)
{
    WriteOpener(0, true);
    const std::unique_ptr<DesktopOpening> opening = DesktopOpening::Start("https://example.test/");
    ASSERT_NE(opening, nullptr);
    // It writes its arguments, then waits for "go": until then it runs.
    ASSERT_TRUE(Started());
    EXPECT_EQ(opening->Get(), DesktopOpening::Outcome::kRunning);
    std::ofstream(m_root + "/go") << "";
    EXPECT_EQ(Ended(*opening), DesktopOpening::Outcome::kOpened);
}

// The owner goes (the program quits, the screen that asked closes) while
// the opener still looks for a browser: it is ended and reaped, and the
// watcher's thread is gone, without waiting for the opener's own end.
TEST_F(OpenUrlTest, AnOpenerStillRunningWhenItsOwnerGoesIsEndedAndReaped)
{
    WriteOpener(0, true);
    std::unique_ptr<DesktopOpening> opening = DesktopOpening::Start("https://example.test/");
    ASSERT_NE(opening, nullptr);
    ASSERT_TRUE(Started());
    const pid_t pid = OpenerPid();
    ASSERT_GT(pid, 0);
    const auto before = std::chrono::steady_clock::now();
    opening.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10))
        << "waited for the opener instead of ending it";
    EXPECT_TRUE(Reaped(pid));
    EXPECT_FALSE(std::filesystem::exists(m_root + "/go"));
}

// Opened and forgotten: nobody asks, yet the opener is reaped when it ends.
TEST_F(OpenUrlTest, AnOpenerNobodyWatchesIsReapedWhenItEnds)
{
    WriteOpener(3, true);
    ASSERT_TRUE(OpenWithDesktop("https://example.test/"));
    ASSERT_TRUE(Started());
    const pid_t pid = OpenerPid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(Reaped(pid)) << "still looking";
    std::ofstream(m_root + "/go") << "";
    bool reaped = false;
    for (int i = 0; i < 6000 && !reaped; ++i) {
        reaped = Reaped(pid);
        usleep(5000);
    }
    EXPECT_TRUE(reaped);
}

TEST_F(OpenUrlTest, WithoutAnOpenerNothingStarts)
{
    EXPECT_EQ(DesktopOpening::Start("https://example.test/"), nullptr);
    EXPECT_FALSE(OpenWithDesktop("https://example.test/"));
}

} // namespace
} // namespace host::os
