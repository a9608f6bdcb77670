#include "core/assets/flash_host.h"

#include "core/assets/movie_host_reserve.h"
#include "core/assets/simple_http.h"
#include "core/platform/engine_services.h"
#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platform_data.h"
#include "core/platform/settings.h"
#include "core/platform/string_table.h"
#include "host/movie/movie.h"
#include "host/movie/movie_host_client.h"
#include "host/movie/movie_keys.h"
#include "host/movie/movie_protocol.h"
#include "host/window/event.h"
#include "host/window/scaling.h"
#include "host/window/video.h"
#include "host/window/window.h"

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace QL50 {
namespace {

const char kFlashPrefix[] = "FLASH_";
const char kPausedVariable[] = "flash_is_paused";
const char kVolumeVariable[] = "flash_volume";
// After a resume the player says it plays again within its next poll; a
// "not playing" that comes later than this is the movie's own.
const long long kResumeGraceMs = 1000;
// How long after the first picture a start waits for the player to refuse
// what it loaded.
const long long kSettleMs = 400;

long long NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How long the host may take to show the first picture; a test may set
// another limit with VMR4_MOVIE_HOST_READY_MS.
int StartLimitMs()
{
    const char* given = std::getenv("VMR4_MOVIE_HOST_READY_MS");
    const long ms = given ? std::strtol(given, nullptr, 10) : 0;
    return ms > 0 ? int(ms) : TFlashHost::kStartLimitMs;
}

host::window::Window* GameWindow()
{
    TPlatform* platform = TPlatform::Instance();
    return platform != nullptr ? platform->GetData()->framework.GetWindow() : nullptr;
}

bool StartsWith(const str& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

TFlashHost::TFlashHost(const str& movieName) : m_movieName(movieName)
{
}

TFlashHost::~TFlashHost()
{
    Stop();
    if (m_prepared)
        TMovieHostReserve::Release();
}

bool TFlashHost::IsAcceptableMovieName(const str& name)
{
    const std::string text = name.c_str();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find_first_of("/\\:", start);
        if (text.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

void TFlashHost::Prepare()
{
    if (m_prepared || !IsAcceptableMovieName(m_movieName) || !IsFlashInstalled() || FindMovieFile().IsEmpty())
        return;
    m_prepared = true;
    TMovieHostReserve::Hold();
    TMovieHostReserve::LoadAhead(GetMovieDiskPath().c_str());
}

bool TFlashHost::Start(bool loop, bool withFlashVars, bool inlineMode)
{
    Stop();
    m_variables.clear();
    m_startFailed = false;
    if (!IsAcceptableMovieName(m_movieName)) {
        LogLine(Format("TFlashHost: the movie name %s leaves its folder; refused", m_movieName));
        return false;
    }
    if (!IsFlashInstalled()) {
        ReportNoPlayer();
        return false;
    }
    if (std::atoi(GetSetting("dxbroken").c_str()) != 0)
        return false;
    TPlatform* platform = TPlatform::Instance();
    host::window::Window* window = GameWindow();
    if (platform == nullptr || window == nullptr)
        return false;
    const str path = FindMovieFile();
    if (path.IsEmpty()) {
        ReportNoPlayer();
        return false;
    }

    // A file that is no movie never reaches the player.
    {
        std::string bytes(host::movie::kHeaderBytes, '\0');
        unsigned count = 0;
        if (std::unique_ptr<TFile> file = TFile::Create(path, kFileRead))
            count = file->Read(&bytes[0], unsigned(bytes.size()));
        host::movie::Header header;
        std::string error;
        if (!host::movie::ReadHeader(bytes.data(), count, header, &error)) {
            LogLine(Format("TFlashHost: %s cannot play: it is not a movie: %s", path, str(error.c_str())));
            return false;
        }
    }

    m_requiredVersion = withFlashVars ? 6 : 4;
    const str wanted = GetSetting("flashmajorversion");
    if (wanted.IsNotEmpty() && std::atoi(wanted.c_str()) > m_requiredVersion)
        m_requiredVersion = std::atoi(wanted.c_str());

    // The game's own cursor goes; over the movie the pointer is the
    // system's arrow, which the player's view shows.
    m_savedCursor = platform->GetData()->cursorVisible;
    platform->ShowCursor(false);

    auto fail = [&](const str& why) {
        LogLine(Format("TFlashHost: %s cannot play: %s", path, why));
        m_client.reset();
        m_playing = false;
        platform->ShowCursor(m_savedCursor);
        return false;
    };

    // A host started ahead of the movie has come up meanwhile, or is on its
    // way, and may hold this very movie loaded; without one the movie waits
    // for a cold start. Movies are loaded ahead without variables.
    std::string aheadMovie;
    m_client = TMovieHostReserve::Take(&aheadMovie);
    const bool ahead = m_client != nullptr;
    const bool loadedAhead =
        ahead && !withFlashVars && !aheadMovie.empty() && aheadMovie == GetMovieDiskPath().c_str();
    if (!ahead) {
        m_client = std::make_unique<host::movie::MovieHostClient>();
        std::string error;
        if (!m_client->Start(&error))
            return fail(str(error.c_str()));
    }
    m_version = 0;
    m_xid = window->GetX11Window();
    m_area[2] = 0; // placed anew
    // The view is black until the player draws: the game area goes dark at
    // once, and a press or a key on it reaches the game as over the movie.
    FollowGameArea();
    m_playing = true;
    m_paused = false;
    m_hostGoneReported = false;
    // A host that died before it read the movie has gone, whichever came
    // first: its death or the write it could not take.
    if (loadedAhead ? !m_client->Play() : !LoadMovie(loop, withFlashVars))
        return fail(m_client->IsRunning() ? "the player does not take it" : "the movie host has gone");

    m_inline = inlineMode;
    if (inlineMode)
        CallService(EngineServices().windowManager.setMoviePlaying, true);
    if (std::atoi(GetSetting("dxbroken").c_str()) != 0) {
        Stop();
        return false;
    }
    m_awaitingPicture = true;
    m_settleUntil = 0;
    m_startDeadline = NowMs() + StartLimitMs();
    LogLine(Format("TFlashHost: %s starts on %s", path,
                   str(loadedAhead ? "the movie host started ahead, which has loaded it ahead"
                       : ahead     ? "the movie host started ahead"
                                   : "a movie host of its own")));
    return true;
}

void TFlashHost::Shown()
{
    m_settleUntil = 0;
    if (TPlatform* platform = TPlatform::Instance()) {
        platform->SetDialogBoxMode(true);
        m_dialogMode = true;
    }
    m_started = true;
    LogLine(Format("TFlashHost: playing %s", FindMovieFile()));
}

void TFlashHost::FailStart(const str& why)
{
    LogLine(Format("TFlashHost: %s cannot play: %s", FindMovieFile(), why));
    Stop();
    m_startFailed = true;
}

void TFlashHost::Stop()
{
    // Without a started player nothing was put up, so nothing is taken down:
    // above all the screen is not repainted, which would show an empty frame
    // in the middle of the frame's update.
    const bool hadClient = m_client != nullptr;
    m_started = false;
    m_playing = false;
    m_paused = false;
    m_awaitingPicture = false;
    m_settleUntil = 0;
    if (!hadClient)
        return;
    // The view goes with its program.
    m_client->Quit(1000);
    m_client.reset();
    TPlatform* platform = TPlatform::Instance();
    if (m_dialogMode && platform != nullptr)
        platform->SetDialogBoxMode(false);
    m_dialogMode = false;
    if (host::window::Window* window = GameWindow())
        window->TakeFocus();
    if (m_inline)
        CallService(EngineServices().windowManager.setMoviePlaying, false);
    m_inline = false;
    if (platform != nullptr)
        platform->ShowCursor(m_savedCursor);
}

bool TFlashHost::IsPlaying()
{
    Pump();
    return m_playing;
}

void TFlashHost::HostGone(const char* why)
{
    m_playing = false;
    m_paused = false;
    if (!m_hostGoneReported) {
        m_hostGoneReported = true;
        LogLine(Format("TFlashHost: %s; the movie %s has ended", str(why), m_movieName));
    }
}

void TFlashHost::Pump()
{
    if (!m_client)
        return;
    // A message may end the start, and the client with it.
    host::movie::HostMessage message;
    while (m_client && m_client->Next(message, 0))
        Handle(message);
    if (!m_client)
        return;
    if (!m_client->IsRunning()) {
        while (m_client && m_client->Next(message, 0))
            Handle(message);
        if (IsStarting())
            FailStart("the movie host has gone");
        else if (m_client)
            HostGone("the movie host has gone");
        return;
    }
    const long long now = NowMs();
    if (m_awaitingPicture && now >= m_startDeadline) {
        FailStart("it showed nothing in time");
        return;
    }
    if (m_settleUntil != 0 && now >= m_settleUntil)
        Shown();
    FollowGameArea();
}

void TFlashHost::Handle(const std::vector<std::string>& message)
{
    const std::string& name = message[0];
    auto field = [&](std::size_t i) { return i < message.size() ? message[i] : std::string(); };
    if (name == "fscommand") {
        const std::string command = field(1);
        if (command == "quit" || command == "stop") {
            if (m_playing)
                LogLine(
                    Format("TFlashHost: the movie %s ended itself (%s)", m_movieName, str(command.c_str())));
            m_playing = false;
        } else if (command == "setvariable") {
            const std::string text = field(2);
            const std::size_t colon = text.find(':');
            if (colon != std::string::npos && colon > 0)
                m_variables[text.substr(0, colon)] = str(text.substr(colon + 1).c_str());
        }
    } else if (name == "ready") {
        m_version = std::atoi(field(1).c_str());
        if (IsStarting() && m_version < m_requiredVersion) {
            FailStart(Format("the player is version %d, the movie needs %d", m_version, m_requiredVersion));
            return;
        }
    } else if (name == "picture") {
        // The player shows its first frame before it looks at what it
        // loaded: a file it cannot play is reported by the player's page at
        // its next check (every 100 ms), so the start waits that long for
        // its word.
        if (m_awaitingPicture) {
            m_awaitingPicture = false;
            m_settleUntil = NowMs() + kSettleMs;
        }
    } else if (name == "playing") {
        if (field(1) == "1") {
            if (m_paused && m_resumedAt != 0)
                m_paused = false;
        } else if (!m_paused || (m_resumedAt != 0 && NowMs() - m_resumedAt > kResumeGraceMs)) {
            m_paused = false;
            m_playing = false;
        }
    } else if (name == "error") {
        if (IsStarting()) {
            FailStart(str(field(1).empty() ? "error" : field(1).c_str()));
            return;
        }
        LogLine(Format("TFlashHost: the player cannot play %s: %s", m_movieName, str(field(1).c_str())));
        m_playing = false;
    } else if (name == "input") {
        Input(message);
    }
}

void TFlashHost::Input(const std::vector<std::string>& message)
{
    host::window::Window* window = GameWindow();
    if (window == nullptr || !m_playing)
        return;
    auto field = [&](std::size_t i) { return i < message.size() ? message[i] : std::string(); };
    host::window::Event event;
    event.windowId = window->GetId();
    const std::string what = field(1);
    if (what == "motion") {
        int x = 0, y = 0;
        if (!host::movie::DecodeInteger(field(2), x) || !host::movie::DecodeInteger(field(3), y))
            return;
        int left = 0, top = 0;
        window->GetClientPosition(&left, &top);
        m_pointerX = x - left;
        m_pointerY = y - top;
        event.kind = host::window::EventKind::Motion;
    } else if (what == "button") {
        int button = 0;
        if (!host::movie::DecodeInteger(field(3), button))
            return;
        // X numbers the side buttons after the four wheel buttons.
        event.button = button == 8 ? 4 : button == 9 ? 5 : button;
        event.clicks = 1;
        event.kind =
            field(2) == "down" ? host::window::EventKind::ButtonDown : host::window::EventKind::ButtonUp;
    } else if (what == "wheel") {
        if (!host::movie::DecodeInteger(field(2), event.wheel))
            return;
        event.kind = host::window::EventKind::Wheel;
    } else if (what == "key") {
        int keysym = 0;
        if (!host::movie::DecodeInteger(field(3), keysym))
            return;
        event.virtualKey = host::movie::VirtualKeyFromKeysym(static_cast<unsigned long>(keysym));
        if (event.virtualKey == 0)
            return;
        event.kind = field(2) == "down" ? host::window::EventKind::KeyDown : host::window::EventKind::KeyUp;
    } else {
        return;
    }
    event.x = m_pointerX;
    event.y = m_pointerY;
    host::window::PushEvent(event);
}

bool TFlashHost::GameArea(int* x, int* y, int* width, int* height) const
{
    TPlatform* platform = TPlatform::Instance();
    host::window::Window* window = GameWindow();
    if (platform == nullptr || window == nullptr)
        return false;
    const TPlatformData& data = *platform->GetData();
    if (data.backBufferWidth <= 0 || data.backBufferHeight <= 0)
        return false;
    // The back buffer is scaled into the window; the game area sits inside
    // the back buffer at the draw offset.
    const host::window::Rect shown =
        host::window::FitToWindow(window->GetClientSize(), {data.backBufferWidth, data.backBufferHeight});
    const double scale = double(shown.width) / double(data.backBufferWidth);
    const TPoint offset = platform->GetDrawOffset();
    const int gameWidth = data.gameWidth > 0 ? data.gameWidth : data.backBufferWidth;
    const int gameHeight = data.gameHeight > 0 ? data.gameHeight : data.backBufferHeight;
    *x = shown.x + int(offset.x * scale + 0.5);
    *y = shown.y + int(offset.y * scale + 0.5);
    *width = int(gameWidth * scale + 0.5);
    *height = int(gameHeight * scale + 0.5);
    return *width > 0 && *height > 0;
}

void TFlashHost::FollowGameArea()
{
    if (!m_client || m_xid == 0)
        return;
    int area[4];
    if (!GameArea(&area[0], &area[1], &area[2], &area[3]))
        return;
    if (std::memcmp(area, m_area, sizeof area) == 0)
        return;
    std::memcpy(m_area, area, sizeof area);
    m_client->Embed(m_xid, area[0], area[1], area[2], area[3]);
}

void TFlashHost::SetVariable(const str& name, const str& value)
{
    // Without a player there is no movie to keep variables for.
    if (!m_client)
        return;
    m_variables[name.c_str()] = value;
    const std::string key = name.c_str();
    if (key == kPausedVariable) {
        if (value == str("1")) {
            m_paused = true;
            m_resumedAt = 0;
            m_client->Send({"pause"});
        } else if (value == str("0")) {
            if (m_paused)
                m_resumedAt = NowMs();
            m_client->Send({"resume"});
        }
    } else if (key == kVolumeVariable) {
        int level = std::atoi(value.c_str());
        level = level < 0 ? 0 : level > 100 ? 100 : level;
        m_client->Send({"volume", std::to_string(level)});
    }
}

str TFlashHost::GetVariable(const str& name)
{
    Pump();
    const auto found = m_variables.find(name.c_str());
    if (found == m_variables.end() || found->second == str("undefined"))
        return str();
    return found->second;
}

bool TFlashHost::LoadMovie(bool, bool withFlashVars)
{
    // Ruffle has no loop setting: movies loop until they stop themselves.
    const str full = GetMovieDiskPath();
    if (full.IsEmpty() || !m_client)
        return false;
    return m_client->Load(full.c_str(), withFlashVars ? BuildFlashVars().c_str() : "");
}

str TFlashHost::GetMovieDiskPath() const
{
    // The host plays only files named by their full path.
    const str path = FindMovieFile();
    const str disk = path.IsEmpty() ? str() : ResolveDiskPath(path);
    if (disk.IsEmpty())
        return str();
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(disk.c_str(), error);
    return error ? str() : str(full.string().c_str());
}

str TFlashHost::BuildFlashVars()
{
    TPlatform* platform = TPlatform::Instance();
    StringTable* strings = platform != nullptr ? platform->GetStringTable() : nullptr;
    return strings != nullptr ? BuildFlashVars(*strings) : str();
}

str TFlashHost::BuildFlashVars(StringTable& strings)
{
    std::vector<str> labels;
    strings.CollectFlashLabels(labels);
    std::string vars;
    for (const str& label : labels) {
        const str value = UrlEncode(strings.GetString(label));
        const char* name =
            StartsWith(label, kFlashPrefix) ? label.c_str() + std::strlen(kFlashPrefix) : label.c_str();
        if (!vars.empty()) {
            vars += '&';
        }
        vars += name;
        vars += '=';
        vars += value.c_str();
    }
    return str(vars.c_str());
}

bool TFlashHost::IsFlashInstalled()
{
    // Headless runs (another video driver) never start the host: it could
    // show itself nowhere.
    return host::window::VideoDriverName() == "x11" && host::movie::IsPlayerAvailable();
}

str TFlashHost::GetMissingPlayerParts()
{
    if (host::window::VideoDriverName() != "x11")
        return str();
    return str(host::movie::MissingPlayerParts().c_str());
}

int TFlashHost::GetFlashMajorVersion()
{
    if (m_version > 0)
        return m_version;
    return IsFlashInstalled() ? host::movie::PlayerMajorVersion() : 0;
}

bool TFlashHost::CallMethod(const str& method, const std::vector<str>& arguments, str* result)
{
    if (!m_client || arguments.size() > 2)
        return false;
    std::vector<std::string> texts;
    for (const str& argument : arguments)
        texts.emplace_back(argument.c_str());
    std::string text;
    if (!m_client->Call(method.c_str(), texts, kCallLimitMs, &text))
        return false;
    if (result != nullptr)
        *result = str(text.c_str());
    return true;
}

long TFlashHost::GetHostProcess() const
{
    return m_client != nullptr && m_client->Pid() > 0 ? long(m_client->Pid()) : 0;
}

str TFlashHost::FindMovieFile() const
{
    if (m_movieName.IsEmpty()) {
        return str();
    }
    // A name with a root of its own ("user:", "::" and the like) is a path
    // already.
    if (std::strchr(m_movieName.c_str(), ':') == nullptr) {
        const str underAssets = str("assets/") + m_movieName;
        if (FileExists(underAssets)) {
            return underAssets;
        }
    }
    return FileExists(m_movieName) ? m_movieName : str();
}

void TFlashHost::ReportNoPlayer() const
{
    const str path = FindMovieFile();
    if (path.IsEmpty()) {
        LogLine(Format("TFlashHost: the movie %s was not found", m_movieName));
        return;
    }
    std::string bytes(host::movie::kHeaderBytes, '\0');
    unsigned count = 0;
    if (std::unique_ptr<TFile> file = TFile::Create(path, kFileRead)) {
        count = file->Read(&bytes[0], unsigned(bytes.size()));
    }
    host::movie::Header header;
    std::string error;
    if (!host::movie::ReadHeader(bytes.data(), count, header, &error)) {
        LogLine(Format("TFlashHost: %s is not a movie: %s", path, str(error.c_str())));
        return;
    }
    const std::string driver = host::window::VideoDriverName();
    const std::string missing = host::movie::MissingPlayerParts();
    const str why = driver != "x11"
                        ? str(("no X11 window to show it in (video driver \"" + driver + "\")").c_str())
                    : missing.empty() ? str("no player")
                                      : str(("missing " + missing).c_str());
    if (header.hasFrameInfo) {
        LogLine(
            Format("TFlashHost: no movie player is available to play %s (version %d, %dx%d, %d frames): %s",
                   path, header.version, header.width, header.height, header.frameCount, why));
    } else {
        LogLine(Format("TFlashHost: no movie player is available to play %s (version %d): %s", path,
                       header.version, why));
    }
}

} // namespace QL50
