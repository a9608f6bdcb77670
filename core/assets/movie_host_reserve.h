#pragma once

#include <memory>

namespace host::movie {
class MovieHostClient;
}

namespace QL50 {

// The movie host started ahead of need. Its web view and player take seconds
// to come up, many more on a busy machine, so whatever knows that a movie is
// near (a screen that holds a movie, the act's tally before the epilogue)
// holds the reserve: the host starts at once and waits idle, shown nowhere,
// and the movie's start takes it over. The host costs some hundreds of
// megabytes, so it is kept only while held and for a short while after the
// last hold went (the tally closes before the movie's screen loads).
// Main thread only.
class TMovieHostReserve
{
public:
    // How long a host nobody holds is kept for the next holder.
    static constexpr long long kKeepUnheldMs = 15000;

    // Starts the host when none waits and a movie could play here at all.
    static void Hold();
    static void Release();
    // The waiting host, now the caller's; null when none runs.
    static std::unique_ptr<host::movie::MovieHostClient> Take();
    // Ends a host that nobody has held for kKeepUnheldMs, or that has gone.
    // Every frame.
    static void Tidy();
    // Ends the waiting host now (the program's end).
    static void Stop();

    static int GetHolds();
    // The waiting host's process, else 0.
    static long GetHostProcess();
};

} // namespace QL50
