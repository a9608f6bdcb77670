#pragma once

#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace QL50 {

class StringTable;

// Plays one movie inside the game window for the window script's movie
// functions and the game's movie screens: finds the movie under the assets
// folder, hands it variables from the string table, lets scripts read and
// write movie variables, and tears everything down again.
//
// This system has no player for movies (host/movie): Start checks what it is
// asked to play, logs that nothing can play it and fails, so callers fall
// back as on a machine without the player. A host therefore never has a
// control: variables read as empty text, writes go nowhere, and Stop has
// nothing to take down (no window, no dialog-box mode, no hidden cursor) and
// leaves the screen alone. The player's operations are virtual, so that a
// host with a player of its own can stand in. Main thread only.
class TFlashHost
{
public:
    // Keeps the name (relative to the assets folder, or an engine path of its
    // own); nothing starts.
    explicit TFlashHost(const str& movieName);
    // Stops first.
    virtual ~TFlashHost();

    TFlashHost(const TFlashHost&) = delete;
    TFlashHost& operator=(const TFlashHost&) = delete;

    // False when no player is installed (always, here), when the movie file
    // cannot be found or when the player cannot load it.
    virtual bool Start(bool loop, bool withFlashVars, bool inlineMode);
    // Safe to call at any time, and again.
    virtual void Stop();
    virtual bool IsPlaying();
    bool IsReady() const { return true; }
    bool IsStarted() const { return m_started; }

    virtual void SetVariable(const str& name, const str& value);
    // Empty when the call fails or the variable is undefined.
    virtual str GetVariable(const str& name);

    // Hands the movie file to the player: false without one.
    bool LoadMovie(bool loop, bool withFlashVars);
    // The variables handed to movies from the platform's string table.
    str BuildFlashVars();
    // "name=value" pairs joined by "&", values percent-encoded: every
    // "FLASH_" label under its name without the prefix, or when there is
    // none, every "flash<number>_..." label under its own name, in the
    // table's order.
    static str BuildFlashVars(StringTable& strings);

    static bool IsFlashInstalled();
    // 0 without a player.
    int GetFlashMajorVersion();
    // Calls a method of the player with up to two text arguments; false
    // without a player.
    bool CallMethod(const str& method, const std::vector<str>& arguments, str* result);

    // The engine path of the movie file: "assets/" + the name when that
    // exists, else the name itself when that exists, else empty.
    str FindMovieFile() const;
    const str& GetMovieName() const { return m_movieName; }

private:
    // Says why the movie cannot play: no file, no movie, or no player.
    void ReportNoPlayer() const;

    str m_movieName;

protected:
    bool m_started = false;
};

} // namespace QL50
