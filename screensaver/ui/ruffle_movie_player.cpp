#include "screensaver/ui/ruffle_movie_player.h"

#include "host/canvas/canvas.h"
#include "host/movie/movie_host_client.h"
#include "host/movie/movie_keys.h"
#include "host/movie/movie_protocol.h"
#include "host/os/quit_signals.h"
#include "host/x11/x11.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace saver {
namespace {

// A movie that shows nothing this long after the player has come up and it
// was loaded is taken as shown: whoever waits for its first picture (the
// detector's silence limit) waits no longer. The player's own start is
// waited for as long as the host lives.
constexpr int64_t kPictureLimitMs = 30000;

int64_t NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

void EndMovieHost(host::movie::MovieHostClient& client)
{
    if (host::os::QuitRequested())
        client.Kill();
    else
        client.Quit();
}

RuffleMoviePlayer::RuffleMoviePlayer(std::unique_ptr<host::movie::MovieHostClient> client, std::ostream* log)
    : m_client(std::move(client)), m_log(log)
{
    if (!m_client)
        m_gone = true;
}

RuffleMoviePlayer::~RuffleMoviePlayer()
{
    if (m_client)
        EndMovieHost(*m_client);
    if (m_ownDisplay && m_ownWindow)
        m_ownDisplay->Destroy(m_ownWindow);
}

void RuffleMoviePlayer::Lost(const std::string& why)
{
    if (m_log)
        *m_log << why << "; the movie's view stays black\n";
    m_playing = false;
}

void RuffleMoviePlayer::Send(const std::vector<std::string>& fields)
{
    if (m_gone)
        return;
    if (!m_client->Send(fields)) {
        m_gone = true;
        Lost("the movie host has gone");
    }
}

bool RuffleMoviePlayer::Load(const std::string& path, const std::string& flashVars)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (m_gone)
        return false;
    if (!m_window.x11Window && !m_ownWindow) {
        // Nobody placed the view: it gets a window of its own, mapped and as
        // small as a window can be.
        std::string error;
        m_ownDisplay = host::x11::Display::Open(&error);
        if (m_ownDisplay) {
            m_ownWindow = m_ownDisplay->CreateWindow(1, 1);
            m_ownDisplay->Map(m_ownWindow);
            m_ownDisplay->Sync();
            Send({"embed", std::to_string(m_ownWindow), "0", "0", "1", "1"});
        } else if (m_log) {
            *m_log << "no window for the movie: " << error << "\n";
        }
    }
    std::string vars = flashVars;
    if (!m_reply.empty())
        vars += (vars.empty() ? "" : "&") + m_reply;
    m_picture = false;
    m_failed = false;
    m_loadedAt = NowMs();
    Send({"load", path, vars});
    // A loaded movie plays at once.
    m_playing = !m_gone;
    return !m_gone;
}

void RuffleMoviePlayer::Play()
{
    if (m_gone || m_failed)
        return;
    Send({"play"});
    m_playing = !m_gone;
}

void RuffleMoviePlayer::Stop()
{
    Send({"stop"});
    m_playing = false;
}

void RuffleMoviePlayer::SetScaleMode(ScaleMode mode)
{
    Send({"scale", ScaleModeName(mode)});
}

void RuffleMoviePlayer::SetMenu(bool enabled)
{
    Send({"menu", enabled ? "1" : "0"});
}

void RuffleMoviePlayer::SetFlashVars(const std::string& flashVars)
{
    m_reply = flashVars;
}

void RuffleMoviePlayer::Place(const MovieWindow& window, const MovieRect& rect)
{
    m_window = window;
    m_rect = rect;
    if (!window.x11Window) {
        if (m_log)
            *m_log << "the movie's window is no X11 window; the movie cannot show in it\n";
        return;
    }
    if (rect.width <= 0 || rect.height <= 0)
        return;
    Send({"embed", std::to_string(window.x11Window), std::to_string(rect.x), std::to_string(rect.y),
          std::to_string(rect.width), std::to_string(rect.height)});
}

void RuffleMoviePlayer::SetVisible(bool visible)
{
    m_visible = visible;
    // A view in a window of its own is seen by nobody anyway, and WebKit
    // stops a view that is not shown.
    if (!m_ownWindow)
        Send({"visible", visible ? "1" : "0"});
}

void RuffleMoviePlayer::SetMuted(bool muted)
{
    Send({"volume", muted ? "0" : "100"});
}

bool RuffleMoviePlayer::HasPicture() const
{
    return m_picture || m_failed || m_gone ||
           (m_readyAt != 0 && NowMs() - std::max(m_loadedAt, m_readyAt) > kPictureLimitMs);
}

void RuffleMoviePlayer::Handle(const std::vector<std::string>& message)
{
    const std::string& name = message[0];
    auto field = [&](std::size_t i) { return i < message.size() ? message[i] : std::string(); };
    if (name == "fscommand") {
        RaiseCommand(field(1), field(2));
    } else if (name == "playing") {
        m_playing = field(1) == "1" && !m_failed;
    } else if (name == "ready") {
        m_readyAt = NowMs();
    } else if (name == "picture") {
        m_picture = true;
    } else if (name == "error") {
        m_failed = true;
        Lost("the movie player: " + field(1));
    } else if (name == "input") {
        MovieInput input;
        const std::string what = field(1);
        if (what == "motion") {
            int x = 0, y = 0;
            if (!host::movie::DecodeInteger(field(2), x) || !host::movie::DecodeInteger(field(3), y))
                return;
            input.kind = MovieInput::Kind::kMotion;
            input.x = x;
            input.y = y;
        } else if (what == "button") {
            int button = 0;
            if (!host::movie::DecodeInteger(field(3), button))
                return;
            // X numbers the side buttons after the four wheel buttons.
            input.button = button == 8 ? 4 : button == 9 ? 5 : button;
            input.kind = field(2) == "down" ? MovieInput::Kind::kButtonDown : MovieInput::Kind::kButtonUp;
        } else if (what == "wheel") {
            input.kind = MovieInput::Kind::kWheel;
        } else if (what == "key") {
            int keysym = 0;
            if (!host::movie::DecodeInteger(field(3), keysym))
                return;
            input.key = host::movie::VirtualKeyFromKeysym(static_cast<unsigned long>(keysym));
            if (input.key == 0)
                return;
            input.kind = field(2) == "down" ? MovieInput::Kind::kKeyDown : MovieInput::Kind::kKeyUp;
        } else {
            return;
        }
        RaiseInput(input);
    }
}

void RuffleMoviePlayer::Pump()
{
    if (m_gone)
        return;
    host::movie::HostMessage message;
    while (m_client->Next(message, 0))
        Handle(message);
    if (!m_client->IsRunning()) {
        // What it said last is still delivered.
        while (m_client->Next(message, 0))
            Handle(message);
        m_gone = true;
        Lost("the movie host has gone");
    }
}

void RuffleMoviePlayer::Render()
{
    // The host's view covers the rectangle; without it the rectangle is
    // black.
    if ((m_gone || m_failed) && m_visible && m_window.canvas)
        m_window.canvas->FillRect({m_rect.x, m_rect.y, m_rect.width, m_rect.height}, host::canvas::kBlack);
}

} // namespace saver
