/*
 * Translates between a portal's host page and the game state. Keys that reach HandleEvent become
 * script-call texts, built by PostCall and posted by SendText; host command numbers come back as
 * the key "windowmessage" and land in HostCommand. Both directions work on one shared Bridge,
 * whose pause, mute and active flags decide whether the clock runs and whether the master volume
 * is held at zero. What the game itself must carry out waits as a request flag until a Query
 * method hands it over. CreatePortalHandler must set the mode before "cmdline" arrives, since it
 * decides which switches are read.
 */
#include "core/platform/msn_zylom_handler.h"

#include "core/platform/clock.h"
#include "core/platform/command_line.h"
#include "core/platform/game_state.h"
#include "core/platform/log.h"
#include "core/platform/master_volume.h"
#include "core/platform/platform.h"
#include "core/platform/portal_host_channel.h"
#include "core/platform/timer.h"

#include "host/window/video.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace QL50 {
namespace {

// Score broadcasts are rationed to one per this many milliseconds.
constexpr uint32_t kScoreBroadcastInterval = 5000;
// Call texts are cut to this size, terminator included.
constexpr size_t kCallTextSize = 256;

// The state every bridge handler shares.
struct Bridge
{
    // Both mode flags stay false for an "aol" bridge, so InPortalMode is false there.
    bool msn = false;
    bool zylom = false;
    bool hosted = false;
    bool sessionReadySent = false;
    bool jumpToMenuRequest = false;
    bool restartRequest = false;
    bool hostMute = false;
    bool gameMute = false;
    // While this is true, savedVolume holds the level from before the silence.
    bool volumeHeld = false;
    float savedVolume = 0.0f;
    // Kept apart from gamePause because the two can overlap; the clock resumes only when neither
    // holds it.
    bool hostPause = false;
    // Set by host command 7, by a restart handed to the game, or by a call while hosted; cleared
    // by GameEnd and by a jump to the menu. Score broadcasts need it.
    bool active = false;
    bool gamePause = false;
    bool scoreSubmitted = false;
    int breakCount = 0;
    // Whether a score went out since the last new game, and when.
    bool scoreBroadcastSent = false;
    uint32_t lastScoreBroadcast = 0;
    int level = 0;
    int sublevel = 0;
    std::shared_ptr<TClock> clock;
    // Whole seconds of play that must be exceeded before a restart is allowed; negative means
    // never.
    int restartInterval = -1;
    // Tells a first new game from a restart when host command 7 arrives.
    bool atMenu = true;
    std::shared_ptr<TPortalHostChannel> channel;
};

Bridge& TheBridge()
{
    static Bridge bridge;
    return bridge;
}

bool InPortalMode()
{
    const Bridge& bridge = TheBridge();
    return bridge.msn || bridge.zylom;
}

// Makes the clock on the first call. Some callers below call it only for that effect, before they
// may return early.
TClock& Clock()
{
    Bridge& bridge = TheBridge();
    if (!bridge.clock)
        bridge.clock = TClock::Create();
    return *bridge.clock;
}

// Fractions are dropped: 12345 ms gives 12.
long ClockSeconds()
{
    return long(Clock().GetTime() / 1000);
}

int ToInt(const char* value)
{
    return str(value).ToInt();
}

// Acts only on the change between silent and audible, so repeated calls do nothing and a second
// reason for silence cannot overwrite the saved volume with zero. MSN without Zylom is also silent
// while no game is active.
void UpdateSound()
{
    Bridge& bridge = TheBridge();
    const bool silent = bridge.hostMute || bridge.gamePause || bridge.hostPause || bridge.gameMute ||
                        (bridge.msn && !bridge.zylom && !bridge.active);
    if (silent && !bridge.volumeHeld) {
        bridge.volumeHeld = true;
        bridge.savedVolume = GetMasterVolume();
        SetMasterVolume(0.0f);
    } else if (!silent && bridge.volumeHeld) {
        bridge.volumeHeld = false;
        SetMasterVolume(bridge.savedVolume);
        bridge.savedVolume = 0.0f;
    }
}

void StartHostPause()
{
    Bridge& bridge = TheBridge();
    Clock();
    if (bridge.hostPause)
        return;
    bridge.hostPause = true;
    // Engine time stands still while the host holds the game.
    TPlatform::SetHostPause(true);
    // The game's own pause has already stopped the clock, so it is not stopped a second time.
    if (bridge.gamePause)
        return;
    Clock().Pause();
    // The game's own cursor gives way to the system arrow while the host
    // holds the game.
    if (TPlatform* platform = TPlatform::Instance()) {
        platform->ShowCursor(false);
        host::window::UseArrowCursor();
        host::window::ShowCursor(true);
    }
}

void EndHostPause()
{
    Bridge& bridge = TheBridge();
    Clock();
    if (!bridge.hostPause)
        return;
    bridge.hostPause = false;
    TPlatform::SetHostPause(false);
    // The game is still paused on its own account; its clock stays stopped until GamePause(false)
    // or a new game resumes it.
    if (bridge.gamePause)
        return;
    Clock().Resume();
    if (TPlatform* platform = TPlatform::Instance()) {
        platform->ShowCursor(true);
        platform->ApplyCursor();
    }
}

// Sends the text with its terminating zero in 8-byte chunks, each as one
// message whose parameters are the chunk's halves read as little-endian
// 32-bit numbers.
void SendText(const char* text)
{
    const std::shared_ptr<TPortalHostChannel>& channel = TheBridge().channel;
    if (!channel)
        return;
    const size_t length = std::strlen(text) + 1;
    for (size_t offset = 0; offset < length; offset += 8) {
        // Zeroed for each chunk, so a short last one is padded: a length of 10 copies 8 bytes,
        // then 2 followed by six zeros.
        uint8_t chunk[8] = {};
        std::memcpy(chunk, text + offset, length - offset < 8 ? length - offset : 8);
        const uint32_t first = uint32_t(chunk[0]) | uint32_t(chunk[1]) << 8 | uint32_t(chunk[2]) << 16 |
                               uint32_t(chunk[3]) << 24;
        const uint32_t second = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16 |
                                uint32_t(chunk[7]) << 24;
        channel->Post(TPortalHostChannel::kMessage, first, second);
    }
}

// The format attribute makes the compiler check the arguments from the third on against the text
// in the second.
void PostCall(bool withHostPause, const char* format, ...) __attribute__((format(printf, 2, 3)));

void PostCall(bool withHostPause, const char* format, ...)
{
    Bridge& bridge = TheBridge();
    // A hosting page is not spoken to; it only needs the game to be playing.
    if (bridge.hosted) {
        bridge.active = true;
        return;
    }
    // Zylom calls never pause the game, whatever the caller asked for.
    if (bridge.zylom)
        withHostPause = false;
    char text[kCallTextSize];
    va_list arguments;
    va_start(arguments, format);
    // A longer text is cut to 255 characters and still terminated, which SendText's strlen relies
    // on.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    SendText(text);
    if (withHostPause)
        StartHostPause();
    // Comes last because StartHostPause changes one of the flags it reads.
    UpdateSound();
}

void HostCommand(int command)
{
    if (!InPortalMode())
        return;
    Bridge& bridge = TheBridge();
    switch (command) {
    case 1:
        // Only noted here; the request stays pending until QueryJumpToMenu collects it.
        bridge.jumpToMenuRequest = true;
        break;
    case 2:
        bridge.hostMute = true;
        break;
    case 3:
        bridge.hostMute = false;
        break;
    case 4:
        // The game never captures the pointer here, so there is nothing to
        // release before the pause.
        StartHostPause();
        break;
    case 5:
    case 6:
    case 9:
    case 10:
        EndHostPause();
        break;
    case 7:
        bridge.active = true;
        // Lets the first score of the new game go out without waiting for the interval.
        bridge.scoreBroadcastSent = false;
        bridge.lastScoreBroadcast = 0;
        // Must be cleared before EndHostPause, which would otherwise return early without giving
        // the cursor back. Reset and Resume then start the clock from zero even when no host pause
        // was on.
        bridge.gamePause = false;
        EndHostPause();
        Clock().Reset();
        Clock().Resume();
        bridge.breakCount = 0;
        // From the menu a new game simply begins; during play the same command has to ask the game
        // for a restart.
        if (bridge.atMenu)
            bridge.atMenu = false;
        else
            bridge.restartRequest = true;
        break;
    case 8:
        bridge.restartRequest = true;
        break;
    default:
        break;
    }
    UpdateSound();
}

void GamePause(bool paused)
{
    if (!InPortalMode())
        return;
    Bridge& bridge = TheBridge();
    Clock();
    // Only a change counts, so a repeated value neither touches the clock nor tells the host
    // again.
    if (paused == bridge.gamePause)
        return;
    bridge.gamePause = paused;
    // During a host pause only the flag changes: the clock is already stopped and the host is not
    // told.
    if (!bridge.hostPause) {
        if (paused)
            Clock().Pause();
        else
            Clock().Resume();
        if (bridge.zylom)
            PostCall(true, paused ? "GamePause(\"<data>true</data>\")" : "GamePause(\"<data>false</data>\")");
    }
    UpdateSound();
}

void ScoreSubmit(long score)
{
    if (!InPortalMode())
        return;
    Bridge& bridge = TheBridge();
    if (bridge.zylom) {
        PostCall(
            false,
            "ScoreSubmit(\"<game><score>%ld</score><time>%ld</time><level>%d</level><sublevel>%d</sublevel>"
            "</game>\")",
            score, ClockSeconds(), bridge.level, bridge.sublevel);
        // Only a Zylom submission sets this, and the "restartbutton" key sends nothing without it.
        bridge.scoreSubmitted = true;
    } else {
        PostCall(false, "ScoreSubmit(\"<game><score>%ld</score><time>%ld</time></game>\")", score,
                 ClockSeconds());
    }
}

void GameEnd()
{
    if (!InPortalMode())
        return;
    // Cleared before the call so that the UpdateSound inside PostCall already silences MSN.
    TheBridge().active = false;
    PostCall(true, "GameEnd(\"<gamedata></gamedata>\")");
}

bool RestartAllowed()
{
    Clock();
    const int interval = TheBridge().restartInterval;
    // The comparison is strict: an interval of 10 needs 11 full seconds, and 0 needs 1.
    return interval >= 0 && ClockSeconds() > interval;
}

// The number after "-com_interval" and one separator character; -1 when the
// switch is absent.
int RestartInterval(const char* commandLine)
{
    static const char kSwitch[] = "-com_interval";
    const char* found = std::strstr(commandLine, kSwitch);
    if (!found)
        return -1;
    // sizeof counts the terminator, hence the minus one. In "-com_interval=10" this points at "=",
    // and the number is read from one character further on. A switch that ends the command line
    // gives 0.
    const char* number = found + sizeof kSwitch - 1;
    return *number ? ToInt(number + 1) : 0;
}

bool Is(const char* key, const char* name)
{
    return std::strcmp(key, name) == 0;
}

} // namespace

// The first four keys return true whether or not the mode lets them act; the others return false
// even when they were handled.
bool TMsnZylomHandler::HandleEvent(const char* key, const char* value)
{
    Bridge& bridge = TheBridge();
    const bool portal = InPortalMode();
    if (Is(key, "windowmessage")) {
        HostCommand(ToInt(value));
        return true;
    }
    if (Is(key, "loadbroadcast")) {
        // Sent for MSN only, and no longer once the session was reported ready. The percentage is
        // fixed at 100.
        if (bridge.msn && !bridge.sessionReadySent)
            PostCall(true, "LoadBroadcast(\"<data><percentcomplete>%d</percentcomplete></data>\")", 100);
        return true;
    }
    if (Is(key, "sessionready")) {
        if (portal && !bridge.sessionReadySent) {
            bridge.sessionReadySent = true;
            PostCall(true, "SessionReady(\"<data></data>\")");
        }
        return true;
    }
    if (Is(key, "mute")) {
        if (portal) {
            bridge.gameMute = ToInt(value) != 0;
            UpdateSound();
        }
        return true;
    }
    // Only a bridge without Zylom looks for "-aol", and only a Zylom bridge reads the restart
    // interval.
    if (Is(key, "cmdline")) {
        bridge.hosted = HasSwitch(value, "-pq=");
        if (bridge.zylom)
            bridge.restartInterval = RestartInterval(value);
        else
            m_aol = std::strstr(value, "-aol") != nullptr;
    } else if (Is(key, "level")) {
        bridge.level = ToInt(value);
        // The other half of the pair is read back from the game state, so both numbers are
        // refreshed whichever key arrives.
        bridge.sublevel = TGameState::GetInstance()->GetState("sublevel").ToInt();
    } else if (Is(key, "sublevel")) {
        bridge.level = TGameState::GetInstance()->GetState("level").ToInt();
        bridge.sublevel = ToInt(value);
    } else if (Is(key, "pause")) {
        GamePause(ToInt(value) != 0);
    } else if (!portal) {
        // The keys below need a portal mode; an "aol" bridge stops here.
        return false;
    } else if (Is(key, "breaknow")) {
        bridge.breakCount += 1;
        PostCall(true, "GameBreak(\"<data><breakpoint>%d</breakpoint></data>\")", bridge.breakCount);
    } else if (Is(key, "score")) {
        const uint32_t now = PlatformTimer();
        // The unsigned difference stays right when the timer wraps. With an interval of 5000, a
        // score 4999 ms after the last broadcast is dropped, not queued, and one at 5000 ms goes
        // out.
        if (bridge.active &&
            (!bridge.scoreBroadcastSent || now - bridge.lastScoreBroadcast >= kScoreBroadcastInterval)) {
            bridge.scoreBroadcastSent = true;
            bridge.lastScoreBroadcast = now;
            PostCall(false, "ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")",
                     long(ToInt(value)), ClockSeconds());
        }
    } else if (Is(key, "gamemode")) {
        PostCall(true, "GameReady(\"<data><mode>%s</mode></data>\")", value);
    } else if (Is(key, "gameover")) {
        // The score comes from the game state, not from this event's value. It is submitted before
        // GameEnd ends the active game.
        ScoreSubmit(TGameState::GetInstance()->GetState("score").ToInt());
        GameEnd();
    } else if (Is(key, "restartbutton")) {
        if (bridge.zylom && RestartAllowed() && bridge.scoreSubmitted)
            PostCall(false, "Restart");
    }
    return false;
}

// For "systemmode" the later checks win, so "aol" beats "msn" and "msn" beats "zylom". The pointer
// returned leads into m_answer and lasts until the next such query; defaultValue must not be null
// there, as it is assigned to a std::string.
const char* TMsnZylomHandler::GetValue(const char* key, const char* defaultValue)
{
    const Bridge& bridge = TheBridge();
    if (Is(key, "systemmode")) {
        m_answer = defaultValue;
        if (bridge.zylom)
            m_answer = "zylom";
        if (bridge.msn)
            m_answer = "msn";
        if (m_aol)
            m_answer = "aol";
        return m_answer.c_str();
    }
    if (Is(key, "restartbutton"))
        return RestartAllowed() ? "1" : "0";
    return defaultValue;
}

// Hands a restart over once. Marking the game active also lifts the MSN silence that GameEnd
// brought.
bool TMsnZylomHandler::QueryRestartMode()
{
    Bridge& bridge = TheBridge();
    if (!InPortalMode() || !bridge.restartRequest)
        return false;
    bridge.restartRequest = false;
    bridge.active = true;
    UpdateSound();
    return true;
}

bool TMsnZylomHandler::QueryJumpToMenu()
{
    Bridge& bridge = TheBridge();
    if (!InPortalMode() || !bridge.jumpToMenuRequest)
        return false;
    bridge.jumpToMenuRequest = false;
    // Makes the next host command 7 a plain new game instead of a restart.
    bridge.atMenu = true;
    bridge.active = false;
    UpdateSound();
    return true;
}

bool TMsnZylomHandler::QueryMuteGame()
{
    // True for any reason of silence, pauses and an inactive MSN game included, not just for a
    // mute.
    return TheBridge().volumeHeld;
}

bool TMsnZylomHandler::QueryHostPaused()
{
    return InPortalMode() && TheBridge().hostPause;
}

void CreatePortalHandler(const str& portal)
{
    Bridge& bridge = TheBridge();
    if (portal == str("msn")) {
        bridge.msn = true;
        // The MSN clock is made at once; for the other portals it is made on first use.
        Clock();
    } else if (portal == str("zylom")) {
        bridge.zylom = true;
    } else if (portal != str("aol")) {
        LogLine(StrPrintf("Unknown portal '%s': no bridge made.", portal.c_str()));
        return;
    }
    TGameState::AddHandler(new TMsnZylomHandler());
}

void SetPortalHostChannel(std::shared_ptr<TPortalHostChannel> channel)
{
    TheBridge().channel = std::move(channel);
}

void DeliverHostMessage(uint32_t message, uint32_t first)
{
    if (message == TPortalHostChannel::kMessage)
        TGameState::GetInstance()->SetStateInt("windowmessage", int(first));
}

void ResetPortalBridge()
{
    // The channel is dropped too, so SetPortalHostChannel has to be called again afterwards.
    TheBridge() = Bridge();
}

} // namespace QL50
