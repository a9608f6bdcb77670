/*
 * Runs HTTP requests on threads of their own and lets the caller poll for the result. Open and
 * AddField gather the address and form, SendAsync copies them into a Request, and a worker thread
 * performs it, writes the output file and stores the status. The Request is shared by the
 * TSimpleHttp and its worker, so either may go first. All workers sit in one list, which joins
 * finished threads when a new request starts and stops the rest in StopAll.
 */
#include "core/assets/simple_http.h"

#include "core/platform/file.h"
#include "core/platform/log.h"
#include "core/platform/thread.h"

#include "host/http/http.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace QL50 {

// Apart from the two atomics, the fields are filled before the worker starts and only read
// afterwards, so they need no lock.
struct TSimpleHttp::Request
{
    host::http::Request http;
    str outputFile;
    std::atomic<int> status{kRunning};
    std::atomic<bool> cancel{false};
};

namespace {

constexpr char kAgent[] = "zoruv";
constexpr unsigned kDefaultConnectTimeoutMs = 10000;
constexpr unsigned kDefaultTotalTimeoutMs = 60000;

bool IsSuccess(long status)
{
    return status >= 200 && status <= 299;
}

// How a failed connection is reported, by the kind of request.
const char* ConnectionKind(const host::http::Request& request)
{
    // The scheme is looked at first, so a POST over https is reported as HTTPS.
    if (std::strncmp(request.url.c_str(), "https:", 6) == 0)
        return "HTTPS";
    return request.post ? "POST" : "InternetOpenUrl";
}

class THttpWorker : public TThread
{
public:
    explicit THttpWorker(std::shared_ptr<TSimpleHttp::Request> request) : m_request(std::move(request)) {}
    // Waits here and not in the base class, because Run uses m_request and m_done, which are gone
    // once this destructor has finished.
    ~THttpWorker() override { StopAndWait(); }

    void RequestStop() override
    {
        // The transfer watches the request's own cancel flag and Run ignores the thread's stop
        // flag, so without this line a stop would not reach a running transfer.
        m_request->cancel.store(true, std::memory_order_release);
        TThread::RequestStop();
    }

    bool IsDone() const { return m_done.load(std::memory_order_acquire); }

protected:
    void Run(const std::atomic<bool>&) override
    {
        TSimpleHttp::Request& request = *m_request;
        TFile file;
        bool cannotCreate = false;
        // Only a 2xx answer's body is kept; the file is made at its first
        // byte, so a request that fails early leaves an earlier file alone.
        const host::http::BodySink sink = [&](const char* data, size_t size, long status) {
            // Unwanted bytes are reported as taken, not as a failure, so that an error answer can
            // run to its end and have its status logged.
            if (!IsSuccess(status) || request.outputFile.IsEmpty())
                return true;
            if (!file.IsOpen() && !file.Open(request.outputFile, kFileWrite)) {
                cannotCreate = true;
                return false;
            }
            return file.Write(data, unsigned(size)) == size;
        };
        const host::http::Response response = host::http::Perform(request.http, sink, request.cancel);

        int status = TSimpleHttp::kFailed;
        // Checked first, so that a sink which gave up over the file is reported as a file error
        // and not as a failed connection.
        if (cannotCreate) {
            status = TSimpleHttp::kCannotCreateFile;
        } else if (response.completed && IsSuccess(response.status)) {
            // An empty answer still makes the file: it is what was received.
            const bool written =
                request.outputFile.IsEmpty() || file.IsOpen() || file.Open(request.outputFile, kFileWrite);
            status = written ? TSimpleHttp::kFinished : TSimpleHttp::kCannotCreateFile;
        } else if (response.completed) {
            LogLine(StrPrintf("HTTP answer %ld from %s", response.status, request.http.url.c_str()));
        } else if (response.connectFailed) {
            LogLine(StrPrintf("Error creating connection (%s) %d", ConnectionKind(request.http),
                              response.errorCode));
            LogLine(StrPrintf("%s: %s", request.http.url.c_str(), response.error.c_str()));
        } else {
            LogLine(
                StrPrintf("HTTP request to %s failed: %s", request.http.url.c_str(), response.error.c_str()));
        }
        // The file is closed before the status is stored, so a caller that sees kFinished can open
        // it at once. The release store pairs with the acquire load in GetStatus.
        file.Close();
        request.status.store(status, std::memory_order_release);
        // Set last: the list may destroy this worker as soon as IsDone is true, and by then Run
        // has nothing left to do.
        m_done.store(true, std::memory_order_release);
    }

private:
    std::shared_ptr<TSimpleHttp::Request> m_request;
    std::atomic<bool> m_done{false};
};

// Every request thread still known; finished ones are joined as new ones
// start, the rest at StopAll.
class TWorkers
{
public:
    ~TWorkers() { StopAll(); }

    void Start(std::shared_ptr<TSimpleHttp::Request> request)
    {
        auto worker = std::make_unique<THttpWorker>(std::move(request));
        // The worker is started and listed under one lock, so a StopAll on another thread either
        // finds it in the list or comes before its start.
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_workers.begin(); it != m_workers.end();)
            it = (*it)->IsDone() ? m_workers.erase(it) : it + 1;
        worker->Start(0);
        m_workers.push_back(std::move(worker));
    }

    // The list is swapped out so that the lock is not held while threads are waited for. Each
    // worker is told to stop before the first one is destroyed, so they wind down together instead
    // of one after another.
    void StopAll()
    {
        std::vector<std::unique_ptr<THttpWorker>> workers;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            workers.swap(m_workers);
        }
        for (auto& worker : workers)
            worker->RequestStop();
        workers.clear();
    }

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<THttpWorker>> m_workers;
};

TWorkers& Workers()
{
    static TWorkers workers;
    return workers;
}

} // namespace

TSimpleHttp::TSimpleHttp()
    : m_connectTimeoutMs(kDefaultConnectTimeoutMs), m_totalTimeoutMs(kDefaultTotalTimeoutMs)
{
}

TSimpleHttp::~TSimpleHttp()
{
    Release();
}

// Starts a new description and lets go of an earlier request; the timeouts keep their values.
void TSimpleHttp::Open(const str& address, bool post, const str& outputFile)
{
    // The transfer library is readied here, on the caller's thread, before
    // any request thread can start.
    host::http::Initialize();
    Release();
    m_address = address;
    m_post = post;
    m_outputFile = outputFile;
    m_form = str();
    m_firstField = true;
}

// With fields a=1 and b=2, a GET address gains \"?a=1&b=2\" and a POST form becomes \"a=1&b=2\".
// Only the value is encoded, so the name must already be fit for a URL.
void TSimpleHttp::AddField(const str& name, const str& value)
{
    const str field = name + str("=") + UrlEncode(value);
    if (m_post)
        m_form += m_firstField ? field : str("&") + field;
    else
        m_address += (m_firstField ? str("?") : str("&")) + field;
    m_firstField = false;
}

void TSimpleHttp::SendAsync(int)
{
    // An earlier request is let go, not cancelled: its worker holds its own reference and carries
    // on, but its status can no longer be read here.
    Release();
    auto request = std::make_shared<Request>();
    request->http.url = m_address.c_str();
    request->http.post = m_post;
    if (m_post) {
        request->http.body.assign(m_form.c_str(), size_t(m_form.ByteLength()));
        request->http.contentType = "application/x-www-form-urlencoded";
    }
    request->http.userAgent = kAgent;
    request->http.connectTimeoutMs = long(m_connectTimeoutMs);
    request->http.totalTimeoutMs = long(m_totalTimeoutMs);
    request->outputFile = m_outputFile;
    // Keeps one reference for GetStatus and Cancel before the other moves to the worker.
    m_running = request;
    Workers().Start(std::move(request));
}

int TSimpleHttp::GetStatus() const
{
    // Without a request, as before the first SendAsync or after Open, the answer is kFailed.
    return m_running ? m_running->status.load(std::memory_order_acquire) : kFailed;
}

void TSimpleHttp::Cancel()
{
    // Only raises the flag; the status stays kRunning until the worker has finished.
    if (m_running)
        m_running->cancel.store(true, std::memory_order_release);
}

void TSimpleHttp::SetTimeouts(unsigned connectMs, unsigned totalMs)
{
    // Read by the next SendAsync; a request already sent keeps the limits it was given.
    m_connectTimeoutMs = connectMs;
    m_totalTimeoutMs = totalMs;
}

void TSimpleHttp::StopAll()
{
    Workers().StopAll();
}

void TSimpleHttp::Release()
{
    m_running.reset();
}

// Works byte by byte up to the first zero byte, so a UTF-8 character gives one escape per byte and
// a space becomes \"%20\", not a plus sign.
str UrlEncode(const str& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, so that bytes from 128 up do not turn into negative indexes for kHex.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text.c_str()); *c; ++c) {
        const bool unreserved = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                                (*c >= '0' && *c <= '9') || *c == '-' || *c == '.' || *c == '_' || *c == '~';
        if (unreserved) {
            encoded += char(*c);
        } else {
            encoded += '%';
            // The high half comes first: 0xE9 gives kHex[14] and kHex[9], that is \"%E9\".
            encoded += kHex[*c >> 4];
            encoded += kHex[*c & 15];
        }
    }
    return str(encoded.c_str(), unsigned(encoded.size()));
}

} // namespace QL50
