#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// HTTP and HTTPS requests, one blocking transfer per call. Certificates and
// the server's host name are always verified.
namespace host::http {

// Prepares the transfer library for the whole process. Call it on the main
// thread before the first transfer's thread starts; later calls do nothing.
void Initialize();

struct Request
{
    std::string url;
    // POST sends the body with the content type; otherwise a GET is made.
    bool post = false;
    std::string body;
    std::string contentType;
    std::string userAgent;
    long connectTimeoutMs = 10000;
    // The whole transfer, connection included.
    long totalTimeoutMs = 60000;
    // Certificates trusted in place of the system's; empty for the system's.
    std::string caFile;
};

struct Response
{
    // The whole answer arrived (whatever its status).
    bool completed = false;
    // The server's HTTP status; 0 when no answer came.
    long status = 0;
    // The transfer library's code (0 when completed) and its words.
    int errorCode = 0;
    std::string error;
    // No connection to the server could be made (or secured).
    bool connectFailed = false;
};

// Takes each piece of the answer's body with the answer's status; false
// aborts the transfer.
using BodySink = std::function<bool(const char* data, size_t size, long status)>;

// Runs one request to its end. Setting cancel aborts it soon after.
Response Perform(const Request& request, const BodySink& sink, const std::atomic<bool>& cancel);

} // namespace host::http
