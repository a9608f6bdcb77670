/*
 * Runs the metrics posts against a local test server and checks the requests it received, the
 * files left under the user root and the identifiers. Tests of the posts share a fixture that
 * resets the time limit around each one; Enable then switches posting on and points it at the
 * test's server. Request bodies are split by Fields, and GameData picks out the records, so tests
 * can compare them with the text written to the metrics file. The identifier and service tests run
 * without the fixture and undo their own changes to settings and services.
 */
#include "core/assets/metrics_post.h"

#include "core/assets/simple_http.h"
#include "core/platform/engine_services.h"
#include "core/platform/file_test_support.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/platform/temp_folder_for_tests.h"

#include "host/http/test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace QL50 {
namespace {

using host::http::testing::ReceivedRequest;
using host::http::testing::Reply;
using host::http::testing::TestServer;

// Turns %26 into & and the like. A plus sign stays a plus, so a space sent that way would not
// match the expected text.
std::string Decode(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must be there; a percent sign too near the end is kept as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            plain += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// The fields of a form body, in order, decoded.
std::vector<std::pair<std::string, std::string>> Fields(const std::string& body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    std::stringstream text(body);
    for (std::string field; std::getline(text, field, '&');) {
        // The split at & comes before decoding, so an encoded & or = inside a value cannot break
        // it. Without an equals sign, equals + 1 wraps to 0 and the whole field becomes both name
        // and value.
        const size_t equals = field.find('=');
        fields.emplace_back(field.substr(0, equals), Decode(field.substr(equals + 1)));
    }
    return fields;
}

std::string GameData(const ReceivedRequest& request)
{
    for (const auto& field : Fields(request.body)) {
        if (field.first == "game_data")
            return field.second;
    }
    // Tells a missing field from one that is present but empty.
    return "<none>";
}

class MetricsPostTest : public testing::FileLayerTest
{
protected:
    void SetUp() override
    {
        FileLayerTest::SetUp();
        SetMetricsPostTimeLimit(5000);
    }
    void TearDown() override
    {
        // Requests are stopped while the base fixture still stands; its own teardown comes last,
        // the reverse of SetUp.
        TSimpleHttp::StopAll();
        SetMetricsPostTimeLimit(5000);
        FileLayerTest::TearDown();
    }

    // Posting on, towards the test's server.
    void Enable(const TestServer& server)
    {
        SetSetting("postmetrics", "1");
        SetSetting("site", StrPrintf("127.0.0.1:%d", server.Port()));
    }

    // Makes a record of exactly size bytes, line end included. The 3 stands for the closing quote,
    // CR and LF: for number 1 the head has 28 characters, so size 40 gets 9 fill characters. A
    // size below head plus 3 would wrap the subtraction.
    static std::string Record(int number, size_t size)
    {
        std::string text = "Rec" + std::to_string(number) + ",01.02.2024,10:00:00,5,\"";
        text += std::string(size - text.size() - 3, 'x');
        return text + "\"\r\n";
    }
};

TEST_F(MetricsPostTest, WithPostingOffNothingIsAsked)
{
    TestServer server;
    SetSetting("site", StrPrintf("127.0.0.1:%d", server.Port()));

    // The setting has not been given any value yet, and that must count as off just like the 0
    // below.
    EXPECT_FALSE(PostSettings(false));
    EXPECT_FALSE(PostSettings(true));
    SetSetting("postmetrics", "0");
    EXPECT_FALSE(PostSettings(true));

    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(MetricsPostTest, TheStartUpCheckAsksNoServer)
{
    TestServer server;
    Enable(server);

    // There is no kept answer yet, and its absence does not stop posting.
    EXPECT_TRUE(PostSettings(false));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(MetricsPostTest, TheSettingsPostAsksForTheGameAndKeepsTheAnswer)
{
    TestServer server([](const ReceivedRequest&) { return Reply{200, "<settings><other/></settings>"}; });
    Enable(server);
    SetSetting("gamename", "My Game&Co");

    EXPECT_TRUE(PostSettings(true));

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    // A bare & in the name would end the game parameter after "My Game".
    EXPECT_EQ(server.Requests()[0].target, "/servlet/postSettings?game=My%20Game%26Co");
    EXPECT_EQ(ReadAll("user:postsettings.xml"), "<settings><other/></settings>");
}

TEST_F(MetricsPostTest, AConfiguredParameterIsSentAsItIs)
{
    TestServer server;
    Enable(server);
    // The text brings its own question mark and separators, which encoding would destroy.
    SetSetting("postsettingsparam", "?id=5&lang=en");

    PostSettings(true);

    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].target, "/servlet/postSettings?id=5&lang=en");
}

TEST_F(MetricsPostTest, TheAnswerCanStopPosting)
{
    // The two real dates lie far ahead and far back, so the outcome does not depend on the day of
    // the run. The nested element shows that just a direct child of the root counts, and the last
    // two answers that broken XML stops nothing.
    const struct
    {
        const char* answer;
        bool disabled;
    } cases[] = {
        {"<s><disablepostmetrics until=\"-1\"/></s>", true},
        {"<s><disablepostmetrics until=\"99991231\"/></s>", true},
        {"<s><disablepostmetrics until=\"20000101\"/></s>", false},
        {"<s><disablepostmetrics until=\"0\"/></s>", false},
        {"<s><disablepostmetrics/></s>", false},
        {"<s><inner><disablepostmetrics until=\"-1\"/></inner></s>", false},
        {"<s><disablepostmetrics until=\"-1\"", false},
        {"not xml at all", false},
    };
    for (const auto& c : cases) {
        // A stop left over from the case before would make PostSettings return without asking the
        // server.
        FileDelete("user:postsettings.xml");
        const std::string answer = c.answer;
        TestServer server([answer](const ReceivedRequest&) { return Reply{200, answer}; });
        Enable(server);

        EXPECT_EQ(PostSettings(true), !c.disabled) << c.answer;
        EXPECT_EQ(IsPostMetricsDisabled(), c.disabled) << c.answer;
        // A stop holds at the next start-up without asking.
        EXPECT_EQ(PostSettings(false), !c.disabled) << c.answer;
        // Of the two PostSettings calls, the one with false went by the kept answer alone.
        EXPECT_EQ(server.Requests().size(), 1u) << c.answer;
    }
}

TEST_F(MetricsPostTest, AFailedSettingsPostKeepsTheEarlierAnswer)
{
    ASSERT_TRUE(WriteFile("user:postsettings.xml", "<s><disablepostmetrics until=\"20000101\"/></s>"));
    // The refused reply carries a permanent stop, so the test would notice if its body were kept.
    TestServer server([](const ReceivedRequest&) {
        return Reply{404, "<s><disablepostmetrics until=\"-1\"/></s>"};
    });
    Enable(server);

    EXPECT_TRUE(PostSettings(true));
    EXPECT_EQ(ReadAll("user:postsettings.xml"), "<s><disablepostmetrics until=\"20000101\"/></s>");
}

TEST_F(MetricsPostTest, TheExitStatisticsCarryTheGameAndItsRecords)
{
    TestServer server;
    Enable(server);
    SetSetting("vngamehandle", "velmor");
    SetSetting("version", "1.0 beta");
    SetSetting("portalname", "home");
    SetSetting("computerid", "0123456789ABCDEF");
    // 100 bytes in all, far below the cap, so both records fit in one post.
    const std::string records = Record(1, 40) + Record(2, 60);
    ASSERT_TRUE(WriteFile("user:metrics.txt", records));

    PostExitStats();

    ASSERT_EQ(server.Requests().size(), 1u);
    const ReceivedRequest request = server.Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/servlet/exitStats");
    EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
    // A list of pairs rather than a map, so the order of the fields is checked as well.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"game", "velmor"},     {"game_version", "1.0 beta"},        {"game_variant", "windows"},
        {"portalname", "home"}, {"guid", PostedMetricsId().c_str()}, {"game_data", records},
    };
    EXPECT_EQ(Fields(request.body), expected);
}

TEST_F(MetricsPostTest, TheMachineIdentifierIsPostedOnlyAsASaltedHash)
{
    TestServer server;
    Enable(server);
    // The log is the second place where the raw identifier could show up, so it goes to a file
    // that can be searched.
    SetLogPath(Game("log").c_str());
    SetSetting("computerid", "0123456789ABCDEF");
    ASSERT_TRUE(WriteFile("user:metrics.txt", Record(1, 40)));

    PostExitStats();
    SetLogPath(nullptr);

    const std::string guid = PostedMetricsId().c_str();
    EXPECT_EQ(guid.size(), 16u);
    EXPECT_NE(guid, "0123456789ABCDEF");
    EXPECT_EQ(guid, PostedMetricsId().c_str()); // stable
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body.find("0123456789ABCDEF"), std::string::npos);
    std::ifstream log(Game("log/logfile.txt"));
    std::stringstream logText;
    logText << log.rdbuf();
    EXPECT_NE(logText.str().find("guid = '" + guid + "'"), std::string::npos);
    EXPECT_EQ(logText.str().find("0123456789ABCDEF"), std::string::npos);

    // A different machine identifier must change the guid, while a configured one replaces the
    // hash and is used unchanged.
    SetSetting("computerid", "FEDCBA9876543210");
    EXPECT_NE(PostedMetricsId().c_str(), guid);
    SetSetting("postmetricsid", "chosen-id");
    EXPECT_EQ(PostedMetricsId(), str("chosen-id"));
}

TEST_F(MetricsPostTest, OnlyRecordsNotYetDeliveredArePostedAndEachPostStaysWithinTheCap)
{
    // The handler holds this by reference, so the test can switch between accepting and refusing
    // while the server runs.
    bool accept = true;
    TestServer server([&accept](const ReceivedRequest&) { return Reply{accept ? 200 : 503, ""}; });
    Enable(server);
    std::string all;
    for (int i = 0; i < 70; ++i)
        all += Record(i, 1000);
    ASSERT_TRUE(WriteFile("user:metrics.txt", all));

    PostExitStats(); // 65 whole records fit in 65,536 bytes
    PostExitStats(); // the other 5
    PostExitStats(); // nothing new: no post
    // Appending grows the file from 70000 to 70100 bytes, so the stored offset of 70000 remains
    // valid and just the new record is due.
    ASSERT_TRUE(WriteFile("user:metrics.txt", Record(70, 100), kFileAppend));
    accept = false;
    PostExitStats(); // refused: not delivered
    accept = true;
    PostExitStats(); // the same record again

    const std::vector<ReceivedRequest> requests = server.Requests();
    // Five calls but four requests, as the third found nothing to send.
    ASSERT_EQ(requests.size(), 4u);
    // 65 records take 65000 bytes; a 66th would need 66000 and exceed the cap.
    EXPECT_EQ(GameData(requests[0]), all.substr(0, 65000));
    EXPECT_EQ(GameData(requests[1]), all.substr(65000));
    EXPECT_EQ(GameData(requests[2]), Record(70, 100));
    EXPECT_EQ(GameData(requests[3]), Record(70, 100));
}

TEST_F(MetricsPostTest, ARecordLongerThanAPostGoesOutCut)
{
    TestServer server;
    Enable(server);
    const std::string huge = Record(1, 70000);
    ASSERT_TRUE(WriteFile("user:metrics.txt", huge + Record(2, 50)));

    PostExitStats();
    PostExitStats();

    const std::vector<ReceivedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The first 65536 bytes contain no line end to cut at, so the whole block is sent.
    EXPECT_EQ(GameData(requests[0]), huge.substr(0, 65536));
    // The second post starts inside the long record: its last 4464 bytes and the 50 of the next
    // one reach the end of the file.
    EXPECT_EQ(GameData(requests[1]), huge.substr(65536) + Record(2, 50));
}

TEST_F(MetricsPostTest, ANewMetricsFileIsPostedFromItsStart)
{
    TestServer server;
    Enable(server);
    ASSERT_TRUE(WriteFile("user:metrics.txt", Record(1, 500)));
    PostExitStats();
    // A new file is recognised by its length alone: 100 bytes is less than the stored offset of
    // 500, so reading starts over at 0.
    ASSERT_TRUE(WriteFile("user:metrics.txt", Record(2, 100)));

    PostExitStats();

    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(GameData(server.Requests()[1]), Record(2, 100));
}

TEST_F(MetricsPostTest, ASilentServerDoesNotHoldTheExit)
{
    TestServer server([](const ReceivedRequest&) { return Reply{200, "", true}; });
    Enable(server);
    SetMetricsPostTimeLimit(200);
    ASSERT_TRUE(WriteFile("user:metrics.txt", Record(1, 100)));

    const auto start = std::chrono::steady_clock::now();
    PostSettings(true);
    PostExitStats();
    const auto spent = std::chrono::steady_clock::now() - start;

    // Polling gives up after 200 + 1000 ms of sleeping, so even two posts that never notice their
    // time-out sleep about 2.4 seconds.
    EXPECT_LT(spent, std::chrono::seconds(3));
    // No offset file was written, so the unanswered records remain due.
    EXPECT_EQ(ReadAll("user:metricsposted.dat"), "<closed>");
}

TEST_F(MetricsPostTest, NoMetricsNoPost)
{
    TestServer server;
    Enable(server);
    // The first call finds no metrics file, the second one an empty file; neither may reach the
    // server.
    PostExitStats();
    ASSERT_TRUE(WriteFile("user:metrics.txt", ""));
    PostExitStats();
    EXPECT_TRUE(server.Requests().empty());
}

TEST(ComputerId, ComesFromTheFirstDeviceInterfaceByName)
{
    using host::os::NetworkInterface;
    // The first three must be passed over for different reasons: a loopback, a virtual interface
    // and an address of zeros. By name br0 would come before all the others, so taking it would
    // change the result.
    const NetworkInterface loopback{"lo", {0, 0, 0, 0, 0, 0}, true, true};
    const NetworkInterface bridge{"br0", {2, 66, 172, 17, 0, 1}, false, true};
    const NetworkInterface zero{"eth9", {0, 0, 0, 0, 0, 0}, false, false};
    const NetworkInterface wired{"enp3s0", {0x3c, 0x52, 0x82, 1, 2, 3}, false, false};
    const NetworkInterface wireless{"wlp2s0", {0x40, 0x1c, 0x83, 4, 5, 6}, false, false};

    // The wired interface is listed last but wins, because enp3s0 sorts before wlp2s0.
    const str id = ComputerIdFromInterfaces({loopback, bridge, zero, wireless, wired});

    EXPECT_EQ(id.ByteLength(), 16);
    for (const char* c = id.c_str(); *c; ++c)
        EXPECT_TRUE(*c > ' ' && *c < 0x7F);
    EXPECT_EQ(id, ComputerIdFromInterfaces({wired, wireless, loopback}));
    // The address of the chosen interface decides the identifier, so another device gives another
    // one.
    EXPECT_NE(id, ComputerIdFromInterfaces({wireless}));
    EXPECT_EQ(ComputerIdFromInterfaces({loopback, bridge, zero}), str());
    EXPECT_EQ(ComputerIdFromInterfaces({}), str());
}

TEST(ComputerId, AKeptIdentifierStaysTheSame)
{
    TTempFolder folder;
    const str kept = KeptComputerId(folder.Path().c_str());
    EXPECT_EQ(kept.ByteLength(), 16);
    EXPECT_EQ(KeptComputerId(folder.Path().c_str()), kept);

    // Nine characters fail the length check, so a new identifier is made and written over the
    // file.
    folder.Write("computerid.txt", "too short");
    const str replaced = KeptComputerId(folder.Path().c_str());
    EXPECT_EQ(replaced.ByteLength(), 16);
    EXPECT_NE(replaced, kept);
    // The replacement was stored too, not just returned.
    EXPECT_EQ(KeptComputerId(folder.Path().c_str()), replaced);

    // Without a folder nothing can be kept.
    EXPECT_NE(KeptComputerId(str()), KeptComputerId(str()));
}

TEST(ComputerId, IsTheSameOnEveryRun)
{
    TTempFolder folder;
    // Needed on a machine without a usable interface, where the identifier comes from this folder;
    // with one, the folder is not touched.
    SetSetting("userdata", folder.Path().c_str());
    const str id = ComputeComputerId();
    EXPECT_EQ(id.ByteLength(), 16);
    EXPECT_EQ(ComputeComputerId(), id);
    // There is no fixture to do this, and the setting would otherwise name a temporary folder for
    // later tests.
    ClearSettings();
}

TEST(MetricsServices, InstallingFillsTheMetricsSlots)
{
    TEngineServices::Metrics& metrics = EngineServices().metrics;
    InstallMetricsServices();
    EXPECT_TRUE(metrics.computeComputerId);
    EXPECT_TRUE(metrics.postSettings);
    EXPECT_TRUE(metrics.postExitStatistics);
    // The services are shared by the whole process, so the slots go back to their defaults.
    metrics = TEngineServices::Metrics();
}

} // namespace
} // namespace QL50
