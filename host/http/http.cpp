/*
 * Runs one HTTP or HTTPS request through a libcurl easy handle that belongs to that call alone.
 * Perform sets the options, then blocks while libcurl calls back on the same thread: OnBody passes
 * each piece of the body to the caller's sink, and OnProgress watches the cancel flag. Either
 * callback can end the transfer early. The final code, status and error text then go into the
 * Response, which never holds the body itself.
 */
#include "host/http/http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace host::http {
namespace {

constexpr long kMaxRedirects = 5;

struct Transfer
{
    CURL* curl = nullptr;
    const BodySink* sink = nullptr;
    const std::atomic<bool>* cancel = nullptr;
};

// An empty sink drops the body and lets the transfer run on. When the sink returns false, libcurl
// ends with a write error, so Perform reports the transfer as not completed.
size_t OnBody(char* data, size_t size, size_t count, void* context)
{
    Transfer& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (*transfer.sink && !(*transfer.sink)(data, bytes, status))
        return CURL_WRITEFUNC_ERROR;
    return bytes;
}

// libcurl also calls this while no data moves, so a silent server can be cancelled too. Any result
// but 0 aborts the transfer.
int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Transfer& transfer = *static_cast<const Transfer*>(context);
    return transfer.cancel->load(std::memory_order_acquire) ? 1 : 0;
}

// The machine's own addresses never go through a proxy, whatever the
// environment's proxy settings name.
std::string ProxyExceptions()
{
    // Setting this option overrides libcurl's own reading of the environment, so the configured
    // names are appended here or they would be lost.
    std::string list = "localhost,127.0.0.1,::1";
    const char* configured = std::getenv("no_proxy");
    if (!configured)
        configured = std::getenv("NO_PROXY");
    if (configured && *configured)
        list += std::string(",") + configured;
    return list;
}

// A time-out is not listed, so a server that accepts the connection and then stays silent does not
// count as a connection failure.
bool IsConnectFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
        return true;
    default:
        return false;
    }
}

} // namespace

void Initialize()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Response Perform(const Request& request, const BodySink& sink, const std::atomic<bool>& cancel)
{
    Initialize();
    Response response;
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.errorCode = CURLE_FAILED_INIT;
        response.error = curl_easy_strerror(CURLE_FAILED_INIT);
        response.connectFailed = true;
        return response;
    }

    Transfer transfer{curl, &sink, &cancel};
    // Starts empty because libcurl can fail without writing here; the general text for the code is
    // used then.
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    const std::string proxyExceptions = ProxyExceptions();
    curl_easy_setopt(curl, CURLOPT_NOPROXY, proxyExceptions.c_str());
    // Worker threads must never be interrupted by the library's alarms.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    if (!request.userAgent.empty())
        curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer and does not copy the body, so the request must stay
        // unchanged until the transfer ends. The size set next lets the body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (!request.contentType.empty())
            headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
        // The body goes at once; servers need not answer "100 Continue".
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    response.completed = code == CURLE_OK;
    response.errorCode = int(code);
    if (code != CURLE_OK) {
        response.error = errorText[0] ? errorText : curl_easy_strerror(code);
        response.connectFailed = IsConnectFailure(code);
    }

    // The handle refers to this list without copying it, so it is freed only after the transfer.
    // For a GET it is null, which is allowed.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

} // namespace host::http
