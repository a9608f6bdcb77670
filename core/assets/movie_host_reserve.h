#pragma once

#include <memory>
#include <string>

namespace host::movie {
class MovieHostClient;
}

namespace QL50 {

// The movie host started ahead of need. Its web view and player take seconds
// to come up, many more on a busy machine, so whatever knows that a movie is
// near (a screen that holds a movie, the act's tally before the epilogue)
// holds the reserve: the host starts at once and waits idle, shown nowhere,
// and the movie's start takes it over. Whoever knows which movie is near
// has the host load it ahead as well (the player, the movie and its first
// frame take the longest), held before its first frame, silent and unseen,
// so that the start only shows it and lets it play. The host costs some
// hundreds of megabytes, so it is kept only while held and for a short while
// after the last hold went (the tally closes before the movie's screen
// loads).
// Main thread only.
class TMovieHostReserve
{
public:
    // How long a host nobody holds is kept for the next holder.
    static constexpr long long kKeepUnheldMs = 15000;

    // Starts the host when none waits and a movie could play here at all.
    static void Hold();
    static void Release();
    // The waiting host loads the movie (a file's full path) ahead of its
    // start; nothing without a waiting host, or when it has that movie
    // already.
    static void LoadAhead(const std::string& file);
    // The waiting host, now the caller's; null when none runs. loadedAhead,
    // when given, names the movie it has loaded ahead (empty for none).
    static std::unique_ptr<host::movie::MovieHostClient> Take(std::string* loadedAhead = nullptr);
    // Ends a host that nobody has held for kKeepUnheldMs, or that has gone.
    // Every frame.
    static void Tidy();
    // Ends the waiting host now (the program's end).
    static void Stop();

    static int GetHolds();
    // The movie loaded ahead is ready for its start.
    static bool IsMovieHeld();
    // The waiting host's process, else 0.
    static long GetHostProcess();
};

} // namespace QL50
