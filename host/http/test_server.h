/*
 * The constructor opens the listener and starts the thread, which runs Serve until the destructor
 * sets m_stop. Each connection goes to HandleConnection, which reads one request, records it, asks
 * the handler for a Reply, sends it and lets the connection close. Waiting for a socket goes
 * through WaitReadable, which keeps looking at m_stop so that an idle client cannot block
 * shutdown. The recorded requests are shared with the test's thread and guarded by m_mutex.
 */
#pragma once

// A small HTTP server on 127.0.0.1 for tests: it answers one connection at a
// time from its own thread and keeps every request it was sent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host::http::testing {

struct ReceivedRequest
{
    std::string method;
    std::string target;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;
};

struct Reply
{
    int status = 200;
    std::string body;
    // Read the request, then say nothing until the client gives up.
    bool silent = false;
};

class TestServer
{
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    // Port 0 lets the system choose a free port, and getsockname reads back which one. The thread
    // starts last, when the members it uses are ready.
    explicit TestServer(Handler handler = nullptr) : m_handler(std::move(handler))
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 8) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::abort();
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }

    // The thread is joined before the listener is closed, so it never polls a descriptor that is
    // already closed.
    ~TestServer()
    {
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    std::vector<ReceivedRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    // Waits for the socket to become readable; false once the server stops.
    bool WaitReadable(int fd)
    {
        while (!m_stop) {
            pollfd entry{fd, POLLIN, 0};
            // A hang-up or socket error also counts as readable; the recv or accept that follows
            // then reports it. The 20 ms limit is how soon a stop is noticed.
            if (poll(&entry, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void Serve()
    {
        while (WaitReadable(m_listener)) {
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            HandleConnection(client);
            close(client);
        }
    }

    void HandleConnection(int client)
    {
        std::string data;
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos) {
            if (!Receive(client, data))
                return;
            headerEnd = data.find("\r\n\r\n");
        }
        ReceivedRequest request = ParseHead(data.substr(0, headerEnd));
        // Without the header the lookup gives an empty string, which converts to 0, so no body is
        // awaited. It also leaves an empty "content-length" entry in the recorded request.
        const size_t wanted = std::strtoul(request.headers["content-length"].c_str(), nullptr, 10);
        // The reads above may already have taken in part of the body. With a length of 14 and 5
        // bytes here, the loop reads on until it has the other 9 or the client stops sending.
        std::string body = data.substr(headerEnd + 4);
        while (body.size() < wanted && Receive(client, body)) {
        }
        request.body = body;
        {
            // Recorded before the reply is sent, so a client that has its answer will find the
            // request in Requests(). The lock is released before the handler runs.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        const Reply reply = m_handler ? m_handler(request) : Reply();
        if (reply.silent) {
            // Hold the connection open until the client closes it.
            std::string ignored;
            while (Receive(client, ignored)) {
            }
            return;
        }
        std::string answer = "HTTP/1.1 " + std::to_string(reply.status) +
                             " Answer\r\nContent-Length: " + std::to_string(reply.body.size()) +
                             "\r\nConnection: close\r\n\r\n" + reply.body;
        size_t sent = 0;
        while (sent < answer.size()) {
            // send may take only part of the answer, hence the loop. MSG_NOSIGNAL turns a client
            // that has gone away into an error result instead of a SIGPIPE that would end the test
            // program.
            const ssize_t count = send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            sent += size_t(count);
        }
    }

    bool Receive(int client, std::string& into)
    {
        if (!WaitReadable(client))
            return false;
        char buffer[4096];
        const ssize_t count = recv(client, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        into.append(buffer, size_t(count));
        return true;
    }

    static ReceivedRequest ParseHead(const std::string& head)
    {
        ReceivedRequest request;
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t space = first.find(' ');
        request.method = first.substr(0, space);
        // The target lies between the first and last space. In "GET /servlet/x?a=1 HTTP/1.1" these
        // are at 3 and 18, so 14 characters are taken from position 4.
        request.target = first.substr(space + 1, first.rfind(' ') - space - 1);
        // The head comes without its closing blank line, so the last header has no line end; npos
        // marks it and stops the loop.
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line =
                head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            const size_t value = line.find_first_not_of(' ', colon + 1);
            // Leading spaces are dropped, and a header that is sent twice keeps its last value.
            request.headers[name] = value == std::string::npos ? std::string() : line.substr(value);
        }
        return request;
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<ReceivedRequest> m_requests;
};

} // namespace host::http::testing
