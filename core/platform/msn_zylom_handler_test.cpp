/*
 * Drives the bridge from both ends: keys set on the game state play the game's part,
 * DeliverHostMessage plays the host's, and FakeHost joins the posted messages back into texts to
 * compare. Time comes from g_now and moves only when a test changes it, so clock seconds and the
 * broadcast interval can be checked to the millisecond. The fixture resets bridge, timer source
 * and volume around each test because they are shared by the whole process.
 */
#include "core/platform/msn_zylom_handler.h"

#include "core/platform/game_state.h"
#include "core/platform/master_volume.h"
#include "core/platform/platform.h"
#include "core/platform/platform_data.h"
#include "core/platform/portal_host_channel.h"
#include "core/platform/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QL50 {
namespace {

uint32_t g_now = 0;

unsigned FakeTime()
{
    return g_now;
}

// A host that reassembles the texts it is sent and checks that each used
// exactly as many 8-byte messages as it needs.
class FakeHost : public TPortalHostChannel
{
public:
    void Post(uint32_t message, uint32_t first, uint32_t second) override
    {
        EXPECT_EQ(message, 1024u);
        raw.push_back({first, second});
        // Takes the bytes lowest first, the reverse of how SendText packs them.
        for (uint32_t part : {first, second}) {
            for (int shift = 0; shift < 32; shift += 8) {
                // What follows the terminator in the same message is padding and is skipped.
                if (m_ended)
                    continue;
                const char byte = char((part >> shift) & 0xFF);
                if (byte == '\0')
                    m_ended = true;
                else
                    m_pending += byte;
            }
        }
        ++m_chunks;
        if (m_ended) {
            // Rounds text plus terminator up to whole messages: 7 characters need (7 + 1 + 7) / 8
            // = 1, and 8 characters need 2.
            EXPECT_EQ(m_chunks, (m_pending.size() + 1 + 7) / 8) << m_pending;
            texts.push_back(m_pending);
            m_pending.clear();
            m_ended = false;
            m_chunks = 0;
        }
    }

    std::vector<std::string> texts;
    std::vector<std::pair<uint32_t, uint32_t>> raw;

private:
    std::string m_pending;
    bool m_ended = false;
    size_t m_chunks = 0;
};

class PortalBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 1000;
        SetPlatformTimerSource(&FakeTime);
        SetPlatformStartTime(0);
        ResetPortalBridge();
        // Has to follow ResetPortalBridge, which drops the channel.
        SetPortalHostChannel(host);
        SetMasterVolumeAccess(nullptr, nullptr);
        SetMasterVolume(0.8f);
    }
    void TearDown() override
    {
        TGameState::DeleteInstance();
        ResetPortalBridge();
        SetPlatformTimerSource(nullptr);
        SetPlatformStartTime(0);
        SetMasterVolumeAccess(nullptr, nullptr);
    }

    // Starts the bridge as the application main would.
    void Start(const char* portal, const char* commandLine)
    {
        // The handler must be in place before "cmdline" is set, or the bridge would miss the
        // switches.
        CreatePortalHandler(portal);
        Set("cmdline", commandLine);
    }
    static void Set(const char* key, const char* value) { TGameState::GetInstance()->SetState(key, value); }
    static void Command(int number) { DeliverHostMessage(1024, uint32_t(number)); }
    static TGameState& State() { return *TGameState::GetInstance(); }
    static bool HostPaused()
    {
        // The pause lives in the shared bridge, so a fresh handler that was never added to the
        // game state sees it too.
        TMsnZylomHandler probe;
        return probe.QueryHostPaused();
    }

    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
};

TEST_F(PortalBridgeTest, ATextGoesOutInLittleEndianChunksWithItsTerminator)
{
    // "Restart" goes out only after a submitted score and more than the interval of play: 1500 ms
    // count as 1 second, which exceeds 0, and "gameover" submits the score.
    Start("zylom", "-zylom -com_interval=0");
    Command(7);
    g_now += 1500;
    Set("gameover", "");
    // Leaves only the messages of the call under test.
    host->raw.clear();

    Set("restartbutton", "");

    // "Restart" and its zero byte fill exactly one message.
    ASSERT_EQ(host->raw.size(), 1u);
    EXPECT_EQ(host->raw[0].first, 0x74736552u);  // "Rest"
    EXPECT_EQ(host->raw[0].second, 0x00747261u); // "art\0"
}

TEST_F(PortalBridgeTest, MsnCallsCarryTheGameProgress)
{
    Start("msn", "-msn");
    Set("loadbroadcast", "");
    Set("sessionready", "");
    Set("loadbroadcast", ""); // too late once the session is ready
    Set("sessionready", "");  // only once
    Set("gamemode", "relaxed");
    // Ends the host pause left by the earlier calls and starts the clock from zero, so the 12345
    // ms that follow show as 12.
    Command(7);
    g_now += 12345;
    // This call pauses the game for the host, yet the game stays active, so the next score is
    // still broadcast.
    Set("breaknow", "");
    Set("score", "1234");
    Set("gameover", "");

    EXPECT_EQ(host->texts, (std::vector<std::string>{
                               "LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")",
                               "SessionReady(\"<data></data>\")",
                               "GameReady(\"<data><mode>relaxed</mode></data>\")",
                               "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
                               "ScoreBroadcast(\"<game><score>1234</score><time>12</time></game>\")",
                               "ScoreSubmit(\"<game><score>1234</score><time>12</time></game>\")",
                               "GameEnd(\"<gamedata></gamedata>\")",
                           }));
}

TEST_F(PortalBridgeTest, ZylomSubmitsTheLevelAndNeverPausesForTheHost)
{
    Start("zylom", "-zylom");
    Set("sessionready", "");
    EXPECT_FALSE(HostPaused());
    Command(7);
    Set("level", "3");
    Set("sublevel", "2");
    // The clock was just reset and g_now has not moved, hence the time of 0.
    Set("score", "50");
    // Both pause changes fall on the same instant and cost no play time, so the submission below
    // shows the full 2 seconds.
    Set("pause", "1");
    Set("pause", "0");
    g_now += 2000;
    Set("gameover", "");

    EXPECT_FALSE(HostPaused());
    EXPECT_EQ(host->texts, (std::vector<std::string>{
                               "SessionReady(\"<data></data>\")",
                               "ScoreBroadcast(\"<game><score>50</score><time>0</time></game>\")",
                               "GamePause(\"<data>true</data>\")",
                               "GamePause(\"<data>false</data>\")",
                               "ScoreSubmit(\"<game><score>50</score><time>2</time><level>3</level>"
                               "<sublevel>2</sublevel></game>\")",
                               "GameEnd(\"<gamedata></gamedata>\")",
                           }));
}

TEST_F(PortalBridgeTest, MsnCallsThatWaitForTheHostPauseTheGame)
{
    const char* pausing[] = {"sessionready", "gamemode", "breaknow", "gameover"};
    for (const char* key : pausing) {
        // Each key needs a bridge of its own, so the fixture is rebuilt by hand inside the loop.
        TearDown();
        SetUp();
        Start("msn", "-msn");
        Command(7);
        ASSERT_FALSE(HostPaused());

        Set(key, "1");

        EXPECT_TRUE(HostPaused()) << key;
        Command(5);
        EXPECT_FALSE(HostPaused()) << key;
    }
}

TEST_F(PortalBridgeTest, ScoresAreBroadcastOnlyDuringPlayAndAtMostEveryFiveSeconds)
{
    Start("msn", "-msn");
    // No game is active yet, so nothing may go out.
    Set("score", "1");
    EXPECT_TRUE(host->texts.empty());

    Command(7);
    Set("score", "2");
    // One millisecond short of the interval: score 3 is dropped for good, and score 4 goes out at
    // exactly 5000 ms.
    g_now += 4999;
    Set("score", "3");
    g_now += 1;
    Set("score", "4");

    ASSERT_EQ(host->texts.size(), 2u);
    EXPECT_NE(host->texts[0].find("<score>2</score>"), std::string::npos);
    EXPECT_NE(host->texts[1].find("<score>4</score>"), std::string::npos);
}

TEST_F(PortalBridgeTest, ANewGameAtTheMenuIsNoRestartButOneDuringPlayIs)
{
    Start("msn", "-msn");
    // The bridge starts out at the menu, so the first new game only leaves it; the second one
    // finds a game running and asks for a restart.
    Command(7);
    EXPECT_FALSE(State().QueryRestartMode());

    Command(7);
    EXPECT_TRUE(State().QueryRestartMode());
    EXPECT_FALSE(State().QueryRestartMode());

    // Command 8 asks for a restart without looking at the menu state.
    Command(8);
    EXPECT_TRUE(State().QueryRestartMode());
}

TEST_F(PortalBridgeTest, AJumpToTheMenuIsHandedOverOnce)
{
    Start("msn", "-msn");
    Command(7);
    Command(1);

    EXPECT_TRUE(State().QueryJumpToMenu());
    EXPECT_FALSE(State().QueryJumpToMenu());
    // Back at the menu, the next new game is no restart.
    Command(7);
    EXPECT_FALSE(State().QueryRestartMode());
}

TEST_F(PortalBridgeTest, AnAolBridgeOnlyNamesItselfAndSwallowsMute)
{
    Start("aol", "-aol");

    // "aol" sets no mode flag, so the mute leaves the volume alone, the calls are not made and
    // command 7 is ignored.
    Set("mute", "1");
    Set("gamemode", "x");
    Set("gameover", "");
    Command(7);

    EXPECT_EQ(State().GetState("systemmode"), str("aol"));
    EXPECT_EQ(State().GetState("mute"), str("1"));
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.8f);
    EXPECT_TRUE(host->texts.empty());
}

TEST_F(PortalBridgeTest, SystemModeNamesThePortal)
{
    const struct
    {
        const char* portal;
        const char* expected;
    } cases[] = {{"msn", "msn"}, {"zylom", "zylom"}};
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        // The empty command line has no "-aol", which would override either name.
        Start(c.portal, "");
        EXPECT_EQ(State().GetState("systemmode"), str(c.expected));
    }
}

TEST_F(PortalBridgeTest, MsnHoldsTheVolumeOutsidePlay)
{
    Start("msn", "-msn");
    Set("sessionready", "");
    // The host pause is over, but MSN stays silent because no game is active yet.
    Command(5);
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);
    EXPECT_TRUE(State().QueryMuteGame());

    Command(7);
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.8f);
    EXPECT_FALSE(State().QueryMuteGame());

    Set("gameover", "");
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);
}

TEST_F(PortalBridgeTest, HostAndGameMuteSilenceTheGame)
{
    Start("zylom", "-zylom");
    Command(7);

    // Each mute is lifted before the next is set, so the saved 0.8 has to come back both times.
    Command(2);
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);
    Command(3);
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.8f);

    Set("mute", "1");
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);
    Set("mute", "0");
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.8f);
}

TEST_F(PortalBridgeTest, PlatformTimeLeavesOutTheHostPause)
{
    Start("msn", "-msn");
    Command(7);
    g_now = 5000;
    Command(4);
    g_now = 8000;
    Command(5);

    // 8000 ms on the source less the 3000 ms between commands 4 and 5.
    EXPECT_EQ(TPlatform::Timer(), 5000u);
}

TEST_F(PortalBridgeTest, TheBridgeClockStandsStillWhileTheGameOrHostPauses)
{
    Start("zylom", "-zylom -com_interval=10");
    Command(7);
    g_now += 6000;
    Set("pause", "1");
    g_now += 60000;
    Set("pause", "0");
    // 6 s before the pause and 5 s after it make 11, just over the interval of 10.
    g_now += 5000;

    EXPECT_EQ(State().GetState("restartbutton"), str("1")); // 11 s of play
    Command(4);
    // A new game also ends the host pause that command 4 began.
    Command(7);
    EXPECT_EQ(State().GetState("restartbutton"), str("0")); // a new game starts from zero
}

TEST_F(PortalBridgeTest, RestartNeedsAnIntervalOnTheCommandLine)
{
    Start("zylom", "-zylom");
    Command(7);
    // Even 100 seconds of play do not help: without the switch the interval is -1.
    g_now += 100000;
    EXPECT_EQ(State().GetState("restartbutton"), str("0"));
    Set("gameover", "");
    host->texts.clear();
    Set("restartbutton", "");
    EXPECT_TRUE(host->texts.empty());
}

TEST_F(PortalBridgeTest, AHostingPageIsNotSpokenTo)
{
    Start("msn", "-pq=1");
    // While hosted, this call only marks the game active. The score then passes the check for
    // play, but it is not sent either.
    Set("gamemode", "x");
    Set("score", "5");

    EXPECT_TRUE(host->texts.empty());
    EXPECT_FALSE(HostPaused());
}

TEST_F(PortalBridgeTest, OnlyTheHostMessageNumberCarriesCommands)
{
    Start("msn", "-msn");
    // A different message number is dropped before it reaches the game state, so the key stays
    // unset.
    DeliverHostMessage(1025, 7);
    EXPECT_EQ(State().GetState("windowmessage"), str());
    DeliverHostMessage(1024, 7);
    EXPECT_EQ(State().GetState("windowmessage"), str("7"));
}

TEST_F(PortalBridgeTest, ALongModeTextIsCut)
{
    Start("msn", "-msn");
    Set("gamemode", std::string(600, 'm').c_str());

    ASSERT_EQ(host->texts.size(), 1u);
    // The 256-byte buffer keeps 255 characters and the terminator, which fill exactly 32 messages.
    EXPECT_EQ(host->texts[0].size(), 255u);
}

} // namespace
} // namespace QL50
