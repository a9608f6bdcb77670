// The desktop's opener run for a link: the link reaches it as one
// argument, and its end tells whether the link was opened.
#include "host/os/open_url.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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

    // An opener that writes its arguments beside itself, waits for the file
    // "go" there when asked to, and exits with the code.
    void WriteOpener(int exitCode, bool waits)
    {
        const std::string file = m_root + "/xdg-open";
        std::ofstream(file) << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
                            << "printf '%s|' \"$#\" \"$@\" > '" << m_root << "/args.tmp'\n"
                            << "mv '" << m_root << "/args.tmp' '" << m_root << "/args'\n"
                            << (waits ? "while [ ! -e '" + m_root + "/go' ]; do sleep 0.01; done\n" : "")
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
        const std::shared_ptr<const DesktopOpening> opening = OpenWithDesktopWatched(link);
        ASSERT_NE(opening, nullptr);
        EXPECT_EQ(Ended(*opening), c.outcome);
        EXPECT_EQ(Arguments(), "1|" + link + "|") << "the link as one argument, untouched";
    }
}

TEST_F(OpenUrlTest, AnOpenerStillRunningHasNotFailed)
{
    WriteOpener(0, true);
    const std::shared_ptr<const DesktopOpening> opening = OpenWithDesktopWatched("https://example.test/");
    ASSERT_NE(opening, nullptr);
    // It writes its arguments, then waits for "go": until then it runs.
    for (int i = 0; i < 6000 && !std::filesystem::exists(m_root + "/args"); ++i)
        usleep(5000);
    ASSERT_TRUE(std::filesystem::exists(m_root + "/args"));
    EXPECT_EQ(opening->Get(), DesktopOpening::Outcome::kRunning);
    std::ofstream(m_root + "/go") << "";
    EXPECT_EQ(Ended(*opening), DesktopOpening::Outcome::kOpened);
}

TEST_F(OpenUrlTest, WithoutAnOpenerNothingStarts)
{
    EXPECT_EQ(OpenWithDesktopWatched("https://example.test/"), nullptr);
    EXPECT_FALSE(OpenWithDesktop("https://example.test/"));
}

} // namespace
} // namespace host::os
