/*
 * Runs the movie host as a child process and exchanges text lines with it over two pipes. Start
 * makes the pipes and the child; commands go out through Send, and ReadAvailable turns what comes
 * back into messages on one queue, from which Next, WaitFor and Call take theirs. The end of the
 * host shows up as a closed pipe, a failed write or a reaped process, and each of these sets
 * m_gone. Quit asks first and kills after a time limit, and the destructor goes through it.
 */
#include "host/movie/movie_host_client.h"

#include "host/movie/movie_protocol.h"
#include "host/os/program_location.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host::movie {
namespace {

long long NowMs()
{
    // A monotonic clock, so that setting the system time does not stretch or cut short a deadline.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes everything, or fails, without letting a closed pipe end the
// program: the signal is held back for the write and taken away after it.
bool WriteAll(int fd, const std::string& bytes)
{
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending before the write is not ours, and must still be there after it.
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p = {fd, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        done += std::size_t(n);
    }
    // A write to a closed pipe leaves SIGPIPE pending while it is blocked; it is taken here,
    // before the old mask returns, or it would be delivered then. The zero timeout keeps this from
    // waiting when the write failed for another reason.
    if (!ok && !wasPending) {
        const timespec zero = {0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &zero) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

// The host leads a process group of its own, which WebKit's processes join:
// ending the group ends them with it, where ending the host alone would
// leave a busy web process running for a while. Until the host has made its
// group it has no processes of its own, and it alone ends.
void KillHost(pid_t pid)
{
    // A negative pid addresses the whole group. The second test keeps the signal from ever going
    // to the group this program belongs to.
    if (getpgid(pid) == pid && pid != getpgrp())
        kill(-pid, SIGKILL);
    else
        kill(pid, SIGKILL);
}

} // namespace

std::string PlayerDirectory()
{
    const char* override = std::getenv("VMR4_MOVIE_HOST_DIR");
    if (override && *override) {
        std::string folder = override;
        if (folder.back() != '/')
            folder += '/';
        return folder;
    }
    return host::os::ProgramDirectory();
}

MovieHostClient::~MovieHostClient()
{
    Quit();
}

bool MovieHostClient::Start(const Options& options, std::string* error)
{
    if (m_pid > 0) {
        if (error)
            *error = "the movie host runs already";
        return false;
    }
    const std::string folder = options.directory.empty() ? PlayerDirectory() : options.directory;
    const std::string program = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + "movie-host";
    // Checked before the fork, because a failed execv in the child can tell the parent no more
    // than exit code 127.
    if (access(program.c_str(), X_OK) != 0) {
        if (error)
            *error = "no movie host at " + program;
        return false;
    }
    int toHost[2], fromHost[2];
    // Close-on-exec keeps the original ends out of the host; the copies dup2 makes for its
    // standard input and output stay open. If the host held a copy of toHost[1], it would not see
    // its input end when Quit closes ours.
    if (pipe2(toHost, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(fromHost, O_CLOEXEC) != 0) {
        if (error)
            *error = std::string("no pipe: ") + std::strerror(errno);
        close(toHost[0]);
        close(toHost[1]);
        return false;
    }
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a child of a threaded program run.
    std::string renderer = options.renderer == "webgl" ? "webgl" : "canvas";
    std::string rendererFlag = "--renderer";
    std::string programCopy = program;
    char* argv[] = {&programCopy[0], &rendererFlag[0], &renderer[0], nullptr};
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        if (error)
            *error = std::string("cannot start the movie host: ") + std::strerror(errno);
        for (int fd : {toHost[0], toHost[1], fromHost[0], fromHost[1]})
            close(fd);
        return false;
    }
    if (child == 0) {
        // The host must not outlive us, whatever way we end.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no death signal would come any more; a
        // changed parent pid reveals that.
        if (getppid() != parent)
            _exit(127);
        if (dup2(toHost[0], STDIN_FILENO) < 0 || dup2(fromHost[1], STDOUT_FILENO) < 0)
            _exit(127);
        // The signal mask survives execv, so signals blocked in the calling thread would stay
        // blocked in the host.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv);
        // _exit skips the exit handlers and the stdio flushing, which belong to the parent.
        _exit(127);
    }
    // The parent has to drop the child's ends: while it held fromHost[1] itself, reading would not
    // report the end of the pipe when the host dies.
    close(toHost[0]);
    close(fromHost[1]);
    m_pid = child;
    m_toHost = toHost[1];
    m_fromHost = fromHost[0];
    // ReadAvailable reads until nothing is left, which on a blocking pipe would hang after the
    // last byte.
    fcntl(m_fromHost, F_SETFL, fcntl(m_fromHost, F_GETFL) | O_NONBLOCK);
    m_gone = false;
    m_lines.Clear();
    m_messages.clear();
    m_pendingResults = 0;
    return true;
}

bool MovieHostClient::IsRunning()
{
    if (m_pid <= 0 || m_gone)
        return false;
    // Reading first keeps messages the host sent just before it ended, and notices a closed pipe;
    // the process itself is checked only if the pipe still looks open.
    ReadAvailable(0);
    if (!m_gone)
        Reap(false);
    return m_pid > 0 && !m_gone;
}

bool MovieHostClient::Send(const HostMessage& fields)
{
    if (m_pid <= 0 || m_gone || m_toHost < 0)
        return false;
    if (!WriteAll(m_toHost, EncodeLine(fields))) {
        m_gone = true;
        return false;
    }
    return true;
}

bool MovieHostClient::ReadAvailable(int timeoutMs)
{
    if (m_fromHost < 0)
        return false;
    pollfd p = {m_fromHost, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0)
        return false;
    bool any = false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(m_fromHost, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break; // nothing more for now
        if (n == 0) {
            m_gone = true;
            break;
        }
        m_lines.Append(chunk, std::size_t(n));
    }
    // This also runs after the pipe has closed, so the last complete lines are still delivered.
    // DecodeLine leaves at least one field, which is why message[0] can be read without a size
    // check here and wherever the queue is used.
    for (std::string line; m_lines.Take(line);) {
        HostMessage message;
        if (!DecodeLine(line, message) || message[0].empty())
            continue;
        // A call that ran out of time is answered late; that answer belongs
        // to nobody.
        if (message[0] == "result" && m_pendingResults > 0) {
            // Answers carry no call number and are matched by order alone: after one call has
            // timed out, the next result is dropped and the one after it goes to the newer call.
            --m_pendingResults;
            continue;
        }
        m_messages.push_back(std::move(message));
        any = true;
    }
    return any;
}

bool MovieHostClient::Next(HostMessage& message, int timeoutMs)
{
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        // The queue is served before m_gone is looked at, so messages that arrived before the host
        // ended can still be taken.
        if (!m_messages.empty()) {
            message = std::move(m_messages.front());
            m_messages.pop_front();
            return true;
        }
        if (m_gone || m_fromHost < 0)
            return false;
        // Past the deadline, what has arrived is still read once: a call
        // that only looks (0) must look even when a millisecond went by.
        const long long left = std::max(deadline - NowMs(), 0LL);
        ReadAvailable(int(left));
        if (m_messages.empty() && left == 0)
            return false;
    }
}

bool MovieHostClient::WaitFor(const std::vector<std::string>& names, bool keepFound, int timeoutMs,
                              HostMessage* found, std::string* error)
{
    const long long deadline = NowMs() + timeoutMs;
    std::deque<HostMessage> kept;
    bool seen = false;
    for (;;) {
        // With no time limit the wait goes in slices of one second, and the loop goes on until the
        // host is gone.
        const long long left = timeoutMs < 0 ? 1000 : deadline - NowMs();
        HostMessage message;
        if (left < 0 || !Next(message, int(left))) {
            if (timeoutMs < 0 && !m_gone && m_fromHost >= 0)
                continue;
            if (error)
                *error = m_gone ? "the movie host ended before it was ready"
                                : "the movie host was not ready in time";
            break;
        }
        if (std::find(names.begin(), names.end(), message[0]) != names.end()) {
            if (found)
                *found = message;
            if (keepFound)
                kept.push_back(std::move(message));
            seen = true;
            break;
        }
        if (message[0] == "error") {
            if (error)
                *error = message.size() > 1 ? message[1] : "error";
            break;
        }
        kept.push_back(std::move(message));
    }
    // Messages passed over were held apart, since Next would otherwise hand them out again at
    // once. They go back in front of anything newer, in the order they came. An "error" is not
    // among them; its text has gone to the caller.
    m_messages.insert(m_messages.begin(), kept.begin(), kept.end());
    return seen;
}

bool MovieHostClient::WaitReady(int timeoutMs, std::string* version, std::string* error)
{
    HostMessage ready;
    if (!WaitFor({"ready"}, false, timeoutMs, &ready, error))
        return false;
    if (version)
        *version = ready.size() > 1 ? ready[1] : "";
    return true;
}

bool MovieHostClient::WaitStarting(int timeoutMs, std::string* error)
{
    // "ready" counts too, and whichever is found stays queued, so a later WaitReady can still find
    // its message.
    return WaitFor({"starting", "ready"}, true, timeoutMs, nullptr, error);
}

std::string MovieHostClient::Call(const std::string& method, const std::vector<std::string>& arguments,
                                  int timeoutMs)
{
    std::string text;
    Call(method, arguments, timeoutMs, &text);
    return text;
}

bool MovieHostClient::Call(const std::string& method, const std::vector<std::string>& arguments,
                           int timeoutMs, std::string* text)
{
    if (text)
        text->clear();
    HostMessage line = {"call", method};
    line.insert(line.end(), arguments.begin(), arguments.end());
    if (!Send(line))
        return false;
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
        for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
            if ((*it)[0] == "result") {
                if (text)
                    *text = it->size() > 1 ? (*it)[1] : "";
                m_messages.erase(it);
                return true;
            }
        }
        const long long left = deadline - NowMs();
        // The answer may still come, so it is counted for ReadAvailable to discard. Start sets the
        // count back to zero for a new host.
        if (left < 0 || m_gone) {
            ++m_pendingResults;
            return false;
        }
        ReadAvailable(int(left));
    }
}

void MovieHostClient::Reap(bool wait)
{
    if (m_pid <= 0)
        return;
    int status = 0;
    pid_t done;
    do {
        done = waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    // ECHILD means that the process has already been reaped elsewhere. Forgetting the pid matters:
    // the system may give it to another process, which a later kill would hit.
    if (done == m_pid || (done < 0 && errno == ECHILD)) {
        m_pid = -1;
        m_gone = true;
    }
}

void MovieHostClient::CloseEnds()
{
    if (m_toHost >= 0)
        close(m_toHost);
    if (m_fromHost >= 0)
        close(m_fromHost);
    m_toHost = m_fromHost = -1;
}

void MovieHostClient::Quit(int timeoutMs)
{
    if (m_pid <= 0) {
        CloseEnds();
        return;
    }
    Send({"quit"});
    // Its input closing is a quit as well, for a host that is busy.
    if (m_toHost >= 0) {
        close(m_toHost);
        m_toHost = -1;
    }
    const long long deadline = NowMs() + timeoutMs;
    while (m_pid > 0 && NowMs() < deadline) {
        Reap(false);
        if (m_pid > 0) {
            const timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    // SIGKILL cannot be caught or ignored, so the blocking wait that follows is for a process
    // already on its way out.
    if (m_pid > 0) {
        KillHost(m_pid);
        Reap(true);
    }
    CloseEnds();
}

void MovieHostClient::Kill()
{
    if (m_pid > 0) {
        KillHost(m_pid);
        Reap(true);
    }
    m_gone = true;
}

bool MovieHostClient::Embed(unsigned long window, int x, int y, int width, int height)
{
    return Send({"embed", std::to_string(window), std::to_string(x), std::to_string(y), std::to_string(width),
                 std::to_string(height)});
}

bool MovieHostClient::Load(const std::string& path, const std::string& flashVars)
{
    // Tabs, line breaks and percent signs in either text are escaped by EncodeLine and cannot
    // split the message. True means that the line was written, not that the movie has loaded.
    return Send({"load", path, flashVars});
}

bool MovieHostClient::LoadAhead(const std::string& path, const std::string& flashVars)
{
    return Send({"preload", path, flashVars});
}

bool MovieHostClient::Play()
{
    return Send({"play"});
}

bool MovieHostClient::HasWaiting(const std::string& name)
{
    // Takes in what has arrived first, so the answer is current; everything read stays queued for
    // Next.
    ReadAvailable(0);
    for (const HostMessage& message : m_messages)
        if (message[0] == name)
            return true;
    return false;
}

} // namespace host::movie
