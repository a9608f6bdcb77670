#include "screensaver/ui/ruffle_movie_player.h"

#include "host/movie/movie_host_client.h"
#include "host/os/quit_signals.h"
#include "host/window/event.h"
#include "host/window/keys.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace saver {
namespace {

// A stand-in for the movie host: a script that says it is ready, writes
// down every line it gets, and answers a load with what a movie would say.
// Hiding the view ends it, as a crash would; showing the menu makes it deaf
// to everything but a kill, as a host whose WebKit is busy is.
const char kScript[] = R"(#!/bin/sh
printf 'ready\t32\n'
while IFS= read -r line; do
    printf '%s\n' "$line" >> "$0.got"
    case "$line" in
    load*) printf 'picture\nfscommand\tsetvalue\tscore:1\ninput\tmotion\t15\t26\ninput\tbutton\tdown\t3\n'
           printf 'input\tbutton\tup\t9\ninput\tkey\tdown\t97\ninput\tkey\tup\t65307\ninput\twheel\t-1\n'
           printf 'input\tkey\tdown\t4294967295\nplaying\t0\n' ;;
    quit) exit 0 ;;
    menu?1) exec sleep 600 ;;
    visible*0) exit 3 ;;
    esac
done
)";

class RuffleMoviePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ql_ruffle_player_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        std::ofstream(m_folder + "/movie-host") << kScript;
        chmod((m_folder + "/movie-host").c_str(), 0755);
        std::ofstream(m_folder + "/movie.swf") << "FWS";
        ASSERT_NO_FATAL_FAILURE(StartPlayer());
    }
    void StartPlayer()
    {
        auto client = std::make_unique<host::movie::MovieHostClient>();
        host::movie::MovieHostClient::Options options;
        options.directory = m_folder;
        std::string error;
        ASSERT_TRUE(client->Start(options, &error)) << error;
        ASSERT_TRUE(client->WaitReady(5000, nullptr, &error)) << error;
        m_host = client->Pid();
        m_player = std::make_unique<RuffleMoviePlayer>(std::move(client), &m_log);
        m_player->OnCommand(
            [this](const std::string& c, const std::string& a) { commands.push_back(c + " " + a); });
        m_player->OnInput([this](const MovieInput& input) { inputs.push_back(input); });
    }
    void TearDown() override
    {
        m_player.reset();
        for (const char* name : {"/movie-host", "/movie-host.got", "/movie.swf"})
            unlink((m_folder + name).c_str());
        rmdir(m_folder.c_str());
    }

    // What the host got, once it has got count lines.
    std::vector<std::string> Got(std::size_t count)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 200 && lines.size() < count; ++i) {
            lines.clear();
            std::ifstream in(m_folder + "/movie-host.got");
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() < count)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    void PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            m_player->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string m_folder;
    pid_t m_host = -1;
    std::ostringstream m_log;
    std::unique_ptr<RuffleMoviePlayer> m_player;
    std::vector<std::string> commands;
    std::vector<MovieInput> inputs;
};

TEST_F(RuffleMoviePlayerTest, CallsBecomeHostLinesAndTheHostsWordsEvents)
{
    m_player->Place({0x1234, nullptr}, {10, 20, 300, 200});
    m_player->SetScaleMode(ScaleMode::kNoScale);
    m_player->SetMenu(false);
    m_player->SetMuted(true);
    m_player->SetFlashVars("score=7"); // a reply: it goes with the next load
    EXPECT_FALSE(m_player->Load(m_folder + "/missing.swf", ""));
    ASSERT_TRUE(m_player->Load(m_folder + "/movie.swf", "a=1"));
    EXPECT_TRUE(m_player->IsPlaying());
    EXPECT_FALSE(m_player->HasPicture());
    const std::vector<std::string> expected = {
        "embed\t4660\t10\t20\t300\t200",
        "scale\tnoscale",
        "menu\t0",
        "volume\t0",
        "load\t" + m_folder + "/movie.swf\ta=1&score=7",
    };
    EXPECT_EQ(Got(expected.size()), expected);

    PumpUntil([&] { return !m_player->IsPlaying(); });
    EXPECT_TRUE(m_player->HasPicture());
    EXPECT_EQ(commands, (std::vector<std::string>{"setvalue score:1"}));
    ASSERT_EQ(inputs.size(), 6u); // the key without a virtual key is dropped
    EXPECT_EQ(inputs[0].kind, MovieInput::Kind::kMotion);
    EXPECT_EQ(inputs[0].x, 15);
    EXPECT_EQ(inputs[0].y, 26);
    EXPECT_EQ(inputs[1].kind, MovieInput::Kind::kButtonDown);
    EXPECT_EQ(inputs[1].button, host::window::kButtonRight);
    EXPECT_EQ(inputs[2].kind, MovieInput::Kind::kButtonUp);
    EXPECT_EQ(inputs[2].button, host::window::kButtonX2);
    EXPECT_EQ(inputs[3].kind, MovieInput::Kind::kKeyDown);
    EXPECT_EQ(inputs[3].key, 'A');
    EXPECT_EQ(inputs[4].kind, MovieInput::Kind::kKeyUp);
    EXPECT_EQ(inputs[4].key, host::window::VirtualKey::kEscape);
    EXPECT_EQ(inputs[5].kind, MovieInput::Kind::kWheel);

    // The movie stopped by itself; the window's loop plays it again.
    m_player->Play();
    EXPECT_TRUE(m_player->IsPlaying());
    EXPECT_EQ(Got(expected.size() + 1).back(), "play");
}

TEST_F(RuffleMoviePlayerTest, AHostThatGoesLeavesABlackViewAndOneLogLine)
{
    m_player->Place({0x1234, nullptr}, {0, 0, 100, 100});
    ASSERT_TRUE(m_player->Load(m_folder + "/movie.swf", ""));
    m_player->Pump();
    EXPECT_TRUE(m_player->HostAlive());
    m_player->SetVisible(false); // the stand-in ends here
    PumpUntil([&] { return !m_player->HostAlive(); });
    EXPECT_FALSE(m_player->HostAlive());
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_TRUE(m_player->HasPicture()); // nobody waits for a picture that cannot come
    // Nothing more reaches it, nothing fails loudly, and it says so once.
    m_player->Play();
    m_player->SetScaleMode(ScaleMode::kExactFit);
    m_player->Pump();
    EXPECT_FALSE(m_player->IsPlaying());
    EXPECT_FALSE(m_player->Load(m_folder + "/movie.swf", ""));
    const std::string log = m_log.str();
    const std::size_t first = log.find("the movie host has gone");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("the movie host has gone", first + 1), std::string::npos) << log;
}

// A saver ended by a quit signal (the locker's, when the screen unblanks)
// ends its host at once, even a host too busy to hear; otherwise a busy host
// is given the while it is given to quit by itself, and ends all the same.
TEST_F(RuffleMoviePlayerTest, AQuitSignalEndsEvenABusyHostAtOnce)
{
    for (const bool signalled : {true, false}) {
        SCOPED_TRACE(signalled ? "a quit signal" : "no quit signal");
        if (!m_player) {
            ASSERT_NO_FATAL_FAILURE(StartPlayer());
        }
        const pid_t host = m_host;
        m_player->SetMenu(true);
        const auto busy = [&] {
            std::ifstream in("/proc/" + std::to_string(host) + "/comm");
            std::string name;
            std::getline(in, name);
            return name == "sleep";
        };
        for (int i = 0; i < 3000 && !busy(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(busy());
        host::os::InstallQuitSignals();
        if (signalled)
            raise(SIGTERM);
        const auto start = std::chrono::steady_clock::now();
        m_player.reset();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        host::os::ClearQuitRequest();
        host::os::RestoreQuitSignals();
        EXPECT_NE(kill(host, 0), 0) << "the host still runs";
        // Ending the busy host on a signal waits for nothing; the grace a
        // host gets to quit by itself is two seconds.
        if (signalled)
            EXPECT_LT(seconds, 1.5);
        else
            EXPECT_GE(seconds, 1.9);
    }
}

} // namespace
} // namespace saver
