#pragma once

#include "core/platform/str.h"

#include <memory>

namespace QL50 {

// One HTTP or HTTPS request at a time, GET or form-encoded POST, run on a
// worker thread of its own; the answer's body goes to a file or is dropped.
// Build the request with Open and AddField, start it with SendAsync and poll
// GetStatus until it is no longer kRunning. Certificates and the server's
// name are always verified.
//
// A request that is released (by Open, SendAsync or the destructor) goes on
// to its end on its own; StopAll ends every request still going.
class TSimpleHttp
{
public:
    enum Status
    {
        kRunning = 0,
        // A whole 2xx answer arrived (and, with an output file, was written).
        kFinished = 1,
        // No connection, an answer other than 2xx, a read error, a time-out
        // or a cancel; also the status before any request.
        kFailed = 2,
        kCannotCreateFile = 3,
    };

    // Bits of SendAsync's options. Neither changes anything here: the answer
    // is never cached, and the certificate's name is always checked.
    enum Options
    {
        kNoCacheWrite = 1,
        kIgnoreCertificateName = 2,
    };

    TSimpleHttp();
    virtual ~TSimpleHttp();

    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // Releases a running request and starts a new one: the address, POST or
    // GET, and the engine path the answer goes to (empty: dropped).
    void Open(const str& address, bool post, const str& outputFile);
    // One form field: the name as it is, the value percent-encoded; a GET
    // appends it to the address.
    void AddField(const str& name, const str& value);
    // Releases a running request and starts this one on a new thread.
    void SendAsync(int options);
    int GetStatus() const;
    // Ends the running request soon; its status becomes kFailed.
    void Cancel();
    // Time-outs of the next request: for the connection and for the whole.
    void SetTimeouts(unsigned connectMs, unsigned totalMs);

    // Cancels every request still going and waits for their threads (the
    // engine's exit).
    static void StopAll();

    struct Request;

private:
    void Release();

    str m_address;
    str m_outputFile;
    str m_form;
    bool m_firstField = true;
    bool m_post = false;
    unsigned m_connectTimeoutMs;
    unsigned m_totalTimeoutMs;
    std::shared_ptr<Request> m_running;
};

// Percent-encoding: every byte but letters, digits and "-._~" becomes "%"
// and two upper-case hexadecimal digits (so UTF-8 is encoded byte by byte).
str UrlEncode(const str& text);

} // namespace QL50
