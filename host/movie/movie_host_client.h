#pragma once

#include "host/movie/movie_protocol.h"

#include <sys/types.h>

#include <deque>
#include <string>
#include <vector>

// The program's side of the movie host (apps/movie_host): starts it as a
// child process, without a shell, with a pipe each way, and speaks the line
// protocol of movie_protocol.h with it. Single-threaded: the owner polls.
namespace host::movie {

using HostMessage = std::vector<std::string>;

// The folder where the movie host and its "ruffle/" folder are looked for:
// VMR4_MOVIE_HOST_DIR when set (test programs, which live elsewhere), else
// the running program's own folder. With a trailing "/".
std::string PlayerDirectory();

class MovieHostClient
{
public:
    struct Options
    {
        // Where "movie-host" is; empty: PlayerDirectory().
        std::string directory;
        // "canvas" or "webgl".
        std::string renderer = "canvas";
    };

    MovieHostClient() = default;
    MovieHostClient(const MovieHostClient&) = delete;
    MovieHostClient& operator=(const MovieHostClient&) = delete;
    // Asks the host to quit and reaps it.
    ~MovieHostClient();

    // Starts the host. The host ends with this thread (the parent-death
    // signal), so start it from the thread that owns the client. False, with
    // the reason, when the program cannot be started.
    bool Start(const Options& options, std::string* error);
    bool Start(std::string* error) { return Start(Options(), error); }

    // Whether the host has been started and has not gone.
    bool IsRunning();
    pid_t Pid() const { return m_pid; }

    // Sends one message. False when the host is gone.
    bool Send(const HostMessage& fields);

    // The next message the host has sent, waiting at most timeoutMs (0: only
    // what has arrived). False when none came in time or the host is gone.
    bool Next(HostMessage& message, int timeoutMs);

    // Waits for "ready" (messages before it are kept). False when the host
    // said something else final ("error") or went, or the time ran out.
    bool WaitReady(int timeoutMs, std::string* version, std::string* error);
    // Waits for the host to say that it runs: "starting" (its window system
    // and its view are up; the player takes longer, a minute and more on a
    // busy machine) or "ready". Every message is kept, that one too. False
    // when the host said "error" or went first, or the time ran out;
    // timeoutMs < 0 waits as long as the host lives.
    bool WaitStarting(int timeoutMs, std::string* error);

    // "call": the text of the matching "result", or empty when none comes
    // within timeoutMs. Other messages that arrive meanwhile are kept for
    // Next.
    std::string Call(const std::string& method, const std::vector<std::string>& arguments,
                     int timeoutMs = 2500);
    // The same, telling an empty answer from none: false when no "result"
    // came within timeoutMs or the host is gone.
    bool Call(const std::string& method, const std::vector<std::string>& arguments, int timeoutMs,
              std::string* text);

    // Sends "quit", waits up to timeoutMs for the host to end, then kills it.
    void Quit(int timeoutMs = 2000);

    // Ends the host at once, WebKit's processes with it (tests of a host that
    // dies).
    void Kill();

    // The shorthand for the commands.
    bool Embed(unsigned long window, int x, int y, int width, int height);
    bool Load(const std::string& path, const std::string& flashVars);
    // "preload": the movie is loaded ahead of its start, held before its
    // first frame, silent and unseen; "held" says when it is ready, and Play
    // starts it, which is when its "picture" comes.
    bool LoadAhead(const std::string& path, const std::string& flashVars);
    bool Play();
    // Whether a message of that name has arrived and waits to be taken,
    // without taking anything.
    bool HasWaiting(const std::string& name);

private:
    // Waits for the first message of one of the names, keeping the messages
    // before it, and that one too when keepFound. False after "error", the
    // host's end or the time (< 0: none).
    bool WaitFor(const std::vector<std::string>& names, bool keepFound, int timeoutMs, HostMessage* found,
                 std::string* error);
    bool ReadAvailable(int timeoutMs);
    void Reap(bool wait);
    void CloseEnds();

    pid_t m_pid = -1;
    int m_toHost = -1;
    int m_fromHost = -1;
    bool m_gone = false;
    LineAssembler m_lines;
    std::deque<HostMessage> m_messages;
    int m_pendingResults = 0; // results of calls that ran out of time, still to come
};

} // namespace host::movie
