#pragma once

#include "screensaver/ui/movie_player.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace host::movie {
class MovieHostClient;
}
namespace host::x11 {
class Display;
}

namespace saver {

// Ends a movie host the saver started: asks it to quit and gives it a while,
// or, when the saver is itself being ended by a quit signal (the desktop's
// locker ends it when the screen unblanks, and wants it gone at once), kills
// it and WebKit's processes with it at once. The host keeps nothing that a
// kill would lose.
void EndMovieHost(host::movie::MovieHostClient& client);

// The real player: the movie host (host/movie) playing the movie with Ruffle
// in a view embedded into the window it is placed in. When the host goes or
// cannot play the movie, the view is black, as the null player's, with one
// log line; input that reaches the window still counts.
//
// Ruffle sets no variable in a running movie, so a reply (SetFlashVars)
// reaches the movie with its next load, among its start variables.
class RuffleMoviePlayer : public MoviePlayer
{
public:
    // Takes a host that has said that it runs ("starting"); its player may
    // come up much later, and the view is black until then.
    RuffleMoviePlayer(std::unique_ptr<host::movie::MovieHostClient> client, std::ostream* log);
    ~RuffleMoviePlayer() override;

    bool Load(const std::string& path, const std::string& flashVars) override;
    void Play() override;
    void Stop() override;
    bool IsPlaying() const override { return m_playing; }
    void SetScaleMode(ScaleMode mode) override;
    void SetMenu(bool enabled) override;
    void SetFlashVars(const std::string& flashVars) override;
    void Place(const MovieWindow& window, const MovieRect& rect) override;
    void SetVisible(bool visible) override;
    void Pump() override;
    void Render() override;
    bool HasPicture() const override;
    void SetMuted(bool muted) override;

    // Whether the host still plays (tests).
    bool HostAlive() const { return !m_gone; }
    // Acts on one message of the host; Pump hands it each. Open to callers
    // that feed it messages of their own (fuzzing).
    void Handle(const std::vector<std::string>& message);

private:
    void Lost(const std::string& why);
    void Send(const std::vector<std::string>& fields);

    std::unique_ptr<host::movie::MovieHostClient> m_client;
    std::ostream* m_log;
    // A window of our own when the movie is loaded without being placed
    // (the detector's movie): WebKit does not run a view nobody can see.
    std::unique_ptr<host::x11::Display> m_ownDisplay;
    unsigned long m_ownWindow = 0;
    MovieWindow m_window;
    MovieRect m_rect;
    bool m_visible = true;
    bool m_playing = false;
    bool m_picture = false;
    bool m_failed = false;
    bool m_gone = false;
    int64_t m_loadedAt = 0;
    int64_t m_readyAt = 0; // when the host's player came up; 0 until then
    std::string m_reply;
};

} // namespace saver
