/*
 * Exercises Perform against real servers on the loopback interface, each running on a thread of
 * its own inside the test. The plain tests use TestServer, whose handler picks the reply and whose
 * recorded requests show what was really sent. The TLS tests are built only with
 * QL_TEST_TLS_SERVER and use TlsServer, which makes its own certificate so that trust and host
 * name can be varied separately. Most tests go through Fetch, which supplies the sink and the
 * cancel flag.
 */
#include "host/http/http.h"
#include "host/http/test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#ifdef QL_TEST_TLS_SERVER
#include "host/os/folder_test_support.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <cstdio>
#endif

namespace host::http {
namespace {

using testing::Reply;
using testing::TestServer;

struct Collected
{
    std::string body;
    long status = 0;
};

// Without collected the body is still accepted, only not kept. Without cancel the transfer gets a
// shared flag that stays false; it is static so that the reference passed on remains valid.
Response Fetch(const Request& request, Collected* collected = nullptr,
               const std::atomic<bool>* cancel = nullptr)
{
    static const std::atomic<bool> never{false};
    BodySink sink = [collected](const char* data, size_t size, long status) {
        if (collected) {
            collected->body.append(data, size);
            collected->status = status;
        }
        return true;
    };
    return Perform(request, sink, cancel ? *cancel : never);
}

TEST(HttpPerform, GetReadsTheWholeBodyAndTheStatus)
{
    TestServer server([](const testing::ReceivedRequest&) { return Reply{200, "hello there"}; });
    Request request;
    request.url = server.Url("/servlet/x?a=1");
    request.userAgent = "zoruv";
    Collected collected;

    const Response response = Fetch(request, &collected);

    EXPECT_TRUE(response.completed);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(collected.body, "hello there");
    EXPECT_EQ(collected.status, 200);
    // The server records a request before it answers, so once Fetch has returned with an answer no
    // further waiting is needed.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].target, "/servlet/x?a=1");
    EXPECT_EQ(server.Requests()[0].headers["user-agent"], "zoruv");
}

TEST(HttpPerform, PostSendsTheBodyWithItsContentType)
{
    TestServer server;
    Request request;
    request.url = server.Url("/post");
    request.post = true;
    request.body = "game=x%20y&v=1";
    request.contentType = "application/x-www-form-urlencoded";

    EXPECT_TRUE(Fetch(request).completed);

    ASSERT_EQ(server.Requests().size(), 1u);
    const testing::ReceivedRequest received = server.Requests()[0];
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, "game=x%20y&v=1");
    EXPECT_EQ(received.headers.at("content-type"), "application/x-www-form-urlencoded");
}

TEST(HttpPerform, AnErrorStatusStillCompletesAndReportsTheStatus)
{
    TestServer server([](const testing::ReceivedRequest&) { return Reply{503, "busy"}; });
    Request request;
    request.url = server.Url("/");
    Collected collected;

    const Response response = Fetch(request, &collected);

    EXPECT_TRUE(response.completed);
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(collected.status, 503);
}

TEST(HttpPerform, ASilentServerEndsInATimeOut)
{
    // The third value makes the reply silent. The server accepts the connection and reads the
    // request, so the time-out falls after connecting, and connectFailed stays false.
    TestServer server([](const testing::ReceivedRequest&) { return Reply{200, "", true}; });
    Request request;
    request.url = server.Url("/");
    request.totalTimeoutMs = 200;

    const Response response = Fetch(request);

    EXPECT_FALSE(response.completed);
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.connectFailed);
    EXPECT_FALSE(response.error.empty());
}

TEST(HttpPerform, SettingCancelAbortsARunningTransfer)
{
    TestServer server([](const testing::ReceivedRequest&) { return Reply{200, "", true}; });
    Request request;
    request.url = server.Url("/");
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
    });

    const auto start = std::chrono::steady_clock::now();
    const Response response = Fetch(request, nullptr, &cancel);
    canceller.join();

    EXPECT_FALSE(response.completed);
    // Ten seconds is far below the request's default time-out of 60 seconds, so a transfer that
    // merely timed out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(HttpPerform, ASinkThatRefusesAbortsTheTransfer)
{
    // The reply needs a body, since the sink is what refuses and it is called with pieces of the
    // body.
    TestServer server([](const testing::ReceivedRequest&) { return Reply{200, "data"}; });
    Request request;
    request.url = server.Url("/");
    const std::atomic<bool> never{false};

    const Response response = Perform(
        request, [](const char*, size_t, long) { return false; }, never);

    EXPECT_FALSE(response.completed);
}

TEST(HttpPerform, NoServerIsAConnectionFailure)
{
    int port = 0;
    {
        // This server lives just long enough to be given a port. Its destructor closes the
        // listening socket, so the request below goes to a port that was free a moment ago.
        TestServer closed;
        port = closed.Port();
    }
    Request request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/";

    const Response response = Fetch(request);

    EXPECT_FALSE(response.completed);
    EXPECT_TRUE(response.connectFailed);
}

TEST(HttpPerform, OnlyWebSchemesAreFetched)
{
    Request request;
    // Perform limits libcurl to http and https, so this scheme is refused whether or not the file
    // exists.
    request.url = "file:///etc/hostname";

    const Response response = Fetch(request);

    EXPECT_FALSE(response.completed);
}

#ifdef QL_TEST_TLS_SERVER

// A TLS server on 127.0.0.1 with a fresh self-signed certificate whose only
// name is the one given ("IP:127.0.0.1" or "DNS:...").
class TlsServer
{
public:
    // Makes the key and certificate, loads both into the TLS context, and writes the certificate
    // to a PEM file that a test can name as caFile. It then listens on a port the system picks.
    // The thread starts last because Serve uses the context and the listener.
    explicit TlsServer(const char* subjectAltName)
    {
        // The client hangs up on a certificate it refuses while the server
        // still writes.
        std::signal(SIGPIPE, SIG_IGN);
        m_key = EVP_EC_gen("P-256");
        m_certificate = X509_new();
        // This field counts from zero: 2 means X.509 version 3, which is the version that allows
        // extensions such as the alternative name below.
        X509_set_version(m_certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600);
        X509_NAME* name = X509_get_subject_name(m_certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"),
                                   -1, -1, 0);
        X509_set_issuer_name(m_certificate, name);
        X509_set_pubkey(m_certificate, m_key);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, m_certificate, m_certificate, nullptr, nullptr, 0);
        X509_EXTENSION* extension =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, subjectAltName);
        X509_add_ext(m_certificate, extension, -1);
        X509_EXTENSION_free(extension);
        // The signature covers the fields and the extension, so it must come after they are set.
        // Signing with the certificate's own key, with issuer equal to subject, makes it
        // self-signed.
        X509_sign(m_certificate, m_key, EVP_sha256());

        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_context, m_certificate);
        SSL_CTX_use_PrivateKey(m_context, m_key);

        m_certificateFile = m_folder.Path() + "/trusted.pem";
        FILE* file = std::fopen(m_certificateFile.c_str(), "w");
        PEM_write_X509(file, m_certificate);
        std::fclose(file);

        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 4);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }

    // Serve looks at the flag between connections. The join comes before the rest because the
    // thread may still be using the listener and the context.
    ~TlsServer()
    {
        m_stop = true;
        m_thread.join();
        close(m_listener);
        SSL_CTX_free(m_context);
        X509_free(m_certificate);
        EVP_PKEY_free(m_key);
    }

    std::string Url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/"; }
    const std::string& CertificateFile() const { return m_certificateFile; }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd entry{m_listener, POLLIN, 0};
            if (poll(&entry, 1, 20) <= 0)
                continue;
            const int client = accept(m_listener, nullptr, nullptr);
            if (client < 0)
                continue;
            // Reads from the client give up after two seconds, so one that stalls in the handshake
            // cannot hold up the destructor's join for good.
            timeval wait{2, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            SSL* ssl = SSL_new(m_context);
            SSL_set_fd(ssl, client);
            // A client that refuses the certificate makes the handshake fail. The answer is
            // skipped then, but the session is still freed and the socket closed, and the loop
            // goes on to the next client.
            if (SSL_accept(ssl) == 1) {
                char buffer[4096];
                SSL_read(ssl, buffer, sizeof buffer);
                const char answer[] =
                    "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecure";
                // The array's size includes the terminating zero, which is left off the wire. The
                // stated length of 6 is that of "secure".
                SSL_write(ssl, answer, sizeof answer - 1);
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            close(client);
        }
    }

    os::testing::TempFolder m_folder;
    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
    SSL_CTX* m_context = nullptr;
    std::string m_certificateFile;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// No caFile is given, so the system's certificates apply, and the one just generated is not among
// them.
TEST(HttpPerformTls, AnUnknownCertificateAuthorityIsRefused)
{
    TlsServer server("IP:127.0.0.1");
    Request request;
    request.url = server.Url();

    const Response response = Fetch(request);

    EXPECT_FALSE(response.completed);
    EXPECT_TRUE(response.connectFailed);
}

// The certificate itself is trusted through caFile, so what fails here is the host name check: the
// URL names an IP address and the certificate another name.
TEST(HttpPerformTls, ATrustedCertificateForAnotherNameIsRefused)
{
    TlsServer server("DNS:elsewhere.invalid");
    Request request;
    request.url = server.Url();
    request.caFile = server.CertificateFile();

    const Response response = Fetch(request);

    EXPECT_FALSE(response.completed);
    EXPECT_TRUE(response.connectFailed);
}

// Differs from the test above only in the certificate's name, which now matches the address in the
// URL.
TEST(HttpPerformTls, ATrustedCertificateForTheServerIsAccepted)
{
    TlsServer server("IP:127.0.0.1");
    Request request;
    request.url = server.Url();
    request.caFile = server.CertificateFile();
    Collected collected;

    const Response response = Fetch(request, &collected);

    EXPECT_TRUE(response.completed) << response.error;
    EXPECT_EQ(collected.body, "secure");
}

#endif

} // namespace
} // namespace host::http
