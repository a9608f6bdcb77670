/*
 * Runs TSimpleHttp against a TestServer inside the test process, whose handler picks the reply,
 * and checks the status, the request the server received and the output file. A test that sends
 * goes through Open, AddField where it has fields, and SendAsync, then has to poll, because the
 * request runs on a thread of its own. The fixture ends leftover requests after each test so that
 * none reaches into the next one. UrlEncode is checked separately from a table.
 */
#include "core/assets/simple_http.h"

#include "core/platform/file_test_support.h"

#include "host/http/test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace QL50 {
namespace {

using host::http::testing::ReceivedRequest;
using host::http::testing::Reply;
using host::http::testing::TestServer;

// Polls as the engine does, until the request has ended or ten seconds
// have passed.
int Wait(const TSimpleHttp& http)
{
    // A steady clock keeps the limit right when the system time is changed. A request that hangs
    // comes back as kRunning, which no test expects, so the test fails instead of blocking the
    // run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (http.GetStatus() == TSimpleHttp::kRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return http.GetStatus();
}

str Url(const TestServer& server, const char* path)
{
    return str(server.Url(path).c_str());
}

TEST(UrlEncode, EncodesEverythingButTheUnreservedCharacters)
{
    // The é is two UTF-8 bytes and so becomes two escapes, %C3%A9. The tab, byte 9, becomes %09,
    // which shows that the leading zero is kept.
    const struct
    {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"a b&c=d/", "a%20b%26c%3Dd%2F"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {"tab\tline\n", "tab%09line%0A"},
        {"!*'()", "%21%2A%27%28%29"},
        {"?#[]@", "%3F%23%5B%5D%40"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncode(c.text), str(c.encoded)) << c.text;
}

class SimpleHttpTest : public testing::FileLayerTest
{
protected:
    void TearDown() override
    {
        // StopAll waits for the request threads, so none can still be writing a "user:" file once
        // the base class's TearDown begins.
        TSimpleHttp::StopAll();
        FileLayerTest::TearDown();
    }
};

TEST_F(SimpleHttpTest, NoRequestReadsAsFailed)
{
    TSimpleHttp http;
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);
    // Open only prepares a request. Without SendAsync nothing connects to this address, and the
    // status stays as it was.
    http.Open("http://127.0.0.1:1/", false, str());
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);
}

TEST_F(SimpleHttpTest, AGetCarriesItsFieldsInTheAddressAndKeepsTheAnswer)
{
    TestServer server([](const ReceivedRequest&) { return Reply{200, "<answer/>"}; });
    TSimpleHttp http;
    http.Open(Url(server, "/servlet/postSettings"), false, "user:postsettings.xml");
    http.AddField("game", "x y");
    http.AddField("v", "1");
    http.SendAsync(TSimpleHttp::kNoCacheWrite);

    EXPECT_EQ(Wait(http), TSimpleHttp::kFinished);
    // ASSERT ends the test here when nothing arrived, so the indexing below stays in range.
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    // The first field is joined with "?" and later ones with "&"; the space in "x y" becomes %20.
    EXPECT_EQ(server.Requests()[0].target, "/servlet/postSettings?game=x%20y&v=1");
    EXPECT_EQ(server.Requests()[0].headers["user-agent"], "zoruv");
    EXPECT_EQ(ReadAll("user:postsettings.xml"), "<answer/>");
}

TEST_F(SimpleHttpTest, APostSendsItsFieldsAsAForm)
{
    TestServer server;
    TSimpleHttp http;
    http.Open(Url(server, "/servlet/exitStats"), true, str());
    http.AddField("game", "x y");
    http.AddField("v", "1");
    http.SendAsync(TSimpleHttp::kNoCacheWrite);

    EXPECT_EQ(Wait(http), TSimpleHttp::kFinished);
    ASSERT_EQ(server.Requests().size(), 1u);
    ReceivedRequest received = server.Requests()[0];
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/servlet/exitStats");
    // The same fields as in a GET, but without the leading "?", and the address above stays bare.
    EXPECT_EQ(received.body, "game=x%20y&v=1");
    EXPECT_EQ(received.headers["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(SimpleHttpTest, AnAnswerOtherThan2xxFailsAndLeavesTheFileAlone)
{
    // The earlier content shows whether a failed request touches the file: it may be neither
    // replaced by the error body nor emptied.
    ASSERT_TRUE(WriteFile("user:answer.xml", "earlier"));
    TestServer server([](const ReceivedRequest&) { return Reply{500, "<error/>"}; });
    TSimpleHttp http;
    http.Open(Url(server, "/"), false, "user:answer.xml");
    http.SendAsync(0);

    EXPECT_EQ(Wait(http), TSimpleHttp::kFailed);
    EXPECT_EQ(ReadAll("user:answer.xml"), "earlier");
}

TEST_F(SimpleHttpTest, AnEmptyAnswerStillMakesTheFile)
{
    // A 204 reply is a success without a body, so the file has to be made even though no data
    // arrives for it.
    TestServer server([](const ReceivedRequest&) { return Reply{204, ""}; });
    TSimpleHttp http;
    http.Open(Url(server, "/"), false, "user:empty.xml");
    http.SendAsync(0);

    EXPECT_EQ(Wait(http), TSimpleHttp::kFinished);
    EXPECT_EQ(ReadAll("user:empty.xml"), "");
}

TEST_F(SimpleHttpTest, AnOutputFileThatCannotBeMadeIsReported)
{
    // A plain file stands where the output path needs a folder, so the file cannot be made
    // although the server answers 200.
    ASSERT_TRUE(WriteFile("user:blocker", "a file where a folder should be"));
    TestServer server([](const ReceivedRequest&) { return Reply{200, "body"}; });
    TSimpleHttp http;
    http.Open(Url(server, "/"), false, "user:blocker/answer.xml");
    http.SendAsync(0);

    EXPECT_EQ(Wait(http), TSimpleHttp::kCannotCreateFile);
}

TEST_F(SimpleHttpTest, ASilentServerTimesOut)
{
    TestServer server([](const ReceivedRequest&) { return Reply{200, "", true}; });
    TSimpleHttp http;
    // Time-outs apply to the next request, so they are set before SendAsync. 200 ms is far below
    // Wait's ten seconds, so the request's own limit is what ends it.
    http.SetTimeouts(200, 200);
    http.Open(Url(server, "/"), true, str());
    http.SendAsync(0);

    EXPECT_EQ(Wait(http), TSimpleHttp::kFailed);
}

TEST_F(SimpleHttpTest, CancelEndsTheRequest)
{
    TestServer server([](const ReceivedRequest&) { return Reply{200, "", true}; });
    TSimpleHttp http;
    http.Open(Url(server, "/"), false, str());
    http.SendAsync(0);
    // Gives the worker thread time to get under way, so that Cancel is likely to meet a request
    // waiting for its answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

    http.Cancel();

    EXPECT_EQ(Wait(http), TSimpleHttp::kFailed);
}

TEST_F(SimpleHttpTest, AReleasedRequestRunsToItsEnd)
{
    TestServer server([](const ReceivedRequest&) {
        // The delay keeps the request going while the object that started it is destroyed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Reply{200, "late"};
    });
    {
        TSimpleHttp http;
        http.Open(Url(server, "/"), false, "user:late.txt");
        http.SendAsync(0);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // No object is left to poll, so the file is the only sign of the end. Comparing the whole
    // content also waits out a missing or partly written file.
    while (ReadAll("user:late.txt") != "late" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(ReadAll("user:late.txt"), "late");
}

TEST_F(SimpleHttpTest, StopAllEndsEveryRequestStillGoing)
{
    TestServer server([](const ReceivedRequest&) { return Reply{200, "", true}; });
    TSimpleHttp first;
    first.Open(Url(server, "/"), false, str());
    first.SendAsync(0);
    {
        // This request has lost its object before StopAll runs, so StopAll must reach it without
        // one.
        TSimpleHttp released;
        released.Open(Url(server, "/"), false, str());
        released.SendAsync(0);
    }

    const auto start = std::chrono::steady_clock::now();
    TSimpleHttp::StopAll();

    // Read without Wait, since StopAll returns only after the threads have ended. The limit below
    // shows that the requests were cut short.
    EXPECT_EQ(first.GetStatus(), TSimpleHttp::kFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace QL50
