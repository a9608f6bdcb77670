#pragma once

#include "core/platform/str.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host::movie {
class MovieHostClient;
}

namespace QL50 {

class StringTable;

// Plays one movie inside the game window for the window script's movie
// functions and the game's movie screens: finds the movie under the assets
// folder, hands it variables from the string table, lets scripts read and
// write movie variables, and tears everything down again.
//
// The player is the movie host program (host/movie): a view of its own,
// embedded into the game window's X11 window over the game area. Without it
// (no host or player files beside the program, another video driver than
// X11 as in headless runs) Start logs what is missing and fails, so callers
// fall back as on a machine without a player; variables then read as empty
// text and Stop leaves the screen alone.
//
// The host and its player take seconds to show a movie, a minute and more on
// a busy machine, and the game goes on meanwhile: Start hands the movie over
// and answers at once; the host's view covers the game area in black until
// the first picture, and IsPlaying holds while it is awaited, so that a
// press or Escape skips the wait as it would the movie. A host that says it
// cannot play or goes before the first picture ends the start at once, and
// one that has not shown the movie within the start limit ends it then:
// IsPlaying turns false and HasFailedToStart tells it from a movie's end. Prepare says that a movie is
// near, so that the host starts ahead of it and loads it ahead, held unseen
// and silent before its first frame (TMovieHostReserve); a start of that
// movie then only shows it and lets it play.
//
// The host cannot stop a movie at its last frame: movies loop, and one ends
// by its "quit" or "stop" command, by the host's own end, or by whoever
// stops it. The player sets no variable inside a running movie, so variables
// live in a table of the host: the latest value written by a script, or
// reported by the movie through its "setvariable" command ("name:value"),
// is what reads back. The player's operations are virtual, so that a test
// can stand in for it. Main thread only.
class TFlashHost
{
public:
    // Keeps the name (relative to the assets folder, or an engine path of its
    // own); nothing starts.
    explicit TFlashHost(const str& movieName);
    // Stops first, and lets go of the prepared host.
    virtual ~TFlashHost();

    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;

    // The movie is near: the movie host starts ahead, hidden, loads the movie
    // held before its first frame, and is kept while this host exists.
    // Nothing without a player or a movie file; once is enough.
    virtual void Prepare();
    // False when no player is installed, when the movie file cannot be
    // found or is no movie, or the host cannot be started. Does not wait for
    // the first picture (see above).
    virtual bool Start(bool loop, bool withFlashVars, bool inlineMode);
    // Safe to call at any time, and again.
    virtual void Stop();
    // Answers from what the host last said, without asking it: true from a
    // successful Start until the movie's end (see above). A pause that the
    // game asked for is no end.
    virtual bool IsPlaying();
    bool IsReady() const { return true; }
    // The player shows the movie: its first picture has come and it did not
    // refuse what it loaded.
    bool IsStarted() const { return m_started; }
    // Started and awaiting the first picture.
    bool IsStarting() const { return m_awaitingPicture || m_settleUntil != 0; }
    // The last start ended before the movie showed.
    virtual bool HasFailedToStart() const { return m_startFailed; }

    virtual void SetVariable(const str& name, const str& value);
    // Empty when the call fails or the variable is undefined.
    virtual str GetVariable(const str& name);

    // Hands the movie file to the player: false without one.
    bool LoadMovie(bool loop, bool withFlashVars);
    // Handles what the host has said and follows the game area; IsPlaying
    // does it too.
    void Pump();
    // Acts on one message of the host; Pump hands it each. Open to callers
    // that feed it messages of their own (fuzzing).
    void Handle(const std::vector<std::string>& message);
    // The variables handed to movies from the platform's string table.
    str BuildFlashVars();
    // "name=value" pairs joined by "&", values percent-encoded: every
    // "FLASH_" label under its name without the prefix, or when there is
    // none, every "flash<number>_..." label under its own name, in the
    // table's order.
    static str BuildFlashVars(StringTable& strings);

    // The movie host and its player files are in place and the game window
    // is an X11 window that it can show itself in.
    static bool IsFlashInstalled();
    // What of the player is missing beside the program ("<folder>/movie-host",
    // "<folder>/ruffle/"), where the game window could show it; empty when
    // nothing is, or when the window is no X11 window (headless runs).
    static str GetMissingPlayerParts();
    // The player's major version (what the host reports once started); 0
    // without a player.
    int GetFlashMajorVersion();
    // Calls a method that the movie offers to its host, with up to two text
    // arguments; false without a player, or without an answer in time.
    bool CallMethod(const str& method, const std::vector<str>& arguments, str* result);
    // How long a start waits for the first picture while the host lives
    // (VMR4_MOVIE_HOST_READY_MS may set another limit). Generous: a machine
    // loaded with fifty busy programs on eight cores took up to 97 s.
    static constexpr int kStartLimitMs = 120000;
    // How long a call waits for the movie's answer.
    static constexpr int kCallLimitMs = 2000;

    // Whether a name is one the host may be given: none with a ".."
    // component.
    static bool IsAcceptableMovieName(const str& name);

    // The engine path of the movie file: "assets/" + the name when that
    // exists, else the name itself when that exists, else empty.
    str FindMovieFile() const;
    // The movie file's full path on disk, as the host is given it; empty
    // without one.
    str GetMovieDiskPath() const;
    const str& GetMovieName() const { return m_movieName; }
    // The movie host's process while it runs, else 0 (tests that end it).
    long GetHostProcess() const;

private:
    // Says why the movie cannot play: no file, no movie, or no player.
    void ReportNoPlayer() const;
    void Input(const std::vector<std::string>& message);
    // The game area in the window's pixels; false without a window.
    bool GameArea(int* x, int* y, int* width, int* height) const;
    void FollowGameArea();
    void HostGone(const char* why);
    // The first picture has come and settled: the movie counts as started.
    void Shown();
    // Ends a start before the first picture, saying why.
    void FailStart(const str& why);

    str m_movieName;
    std::unique_ptr<host::movie::MovieHostClient> m_client;
    std::map<std::string, str> m_variables;
    int m_version = 0;
    bool m_playing = false;
    // Set by the game's pause until the player has been resumed and said it
    // plays again: the player's "not playing" meanwhile is the pause's.
    bool m_paused = false;
    long long m_resumedAt = 0;
    bool m_savedCursor = true;
    bool m_inline = false;
    bool m_dialogMode = false;
    bool m_hostGoneReported = false;
    bool m_prepared = false;
    bool m_awaitingPicture = false;
    bool m_startFailed = false;
    int m_requiredVersion = 0;
    long long m_startDeadline = 0;
    // While the player may still refuse what it showed, when that ends.
    long long m_settleUntil = 0;
    unsigned long m_xid = 0;
    int m_area[4] = {0, 0, 0, 0};
    int m_pointerX = 0;
    int m_pointerY = 0;

protected:
    bool m_started = false;
};

} // namespace QL50
