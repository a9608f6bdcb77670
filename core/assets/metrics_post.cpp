/*
 * Posts metrics records to a web server and derives the identifier sent with them. PostSettings
 * has the server's answer stored in a file and IsPostMetricsDisabled reads it from there, so a
 * stop outlasts the run. PostExitStats sends what lies beyond a stored offset in the metrics file
 * and moves the offset once the request has finished. It does not look at the posting switch or
 * the kept answer itself, so its caller has to ask PostSettings first. Both requests block in
 * Finish, within one shared time limit.
 */
#include "core/assets/metrics_post.h"

#include "core/assets/simple_http.h"
#include "core/platform/engine_services.h"
#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/xml_file.h"

#include <tinyxml.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>

namespace QL50 {
namespace {

// No server is named until the game's settings name one.
constexpr char kDefaultSite[] = "metrics.vantrel.invalid";
constexpr char kAnswerFile[] = "user:postsettings.xml";
constexpr char kMetricsFile[] = "user:metrics.txt";
// How far into the metrics file the server has taken the records.
constexpr char kPostedFile[] = "user:metricsposted.dat";
constexpr char kKeptIdFile[] = "computerid.txt";
// Changing this text changes every derived guid, so a known machine would be posted under a new
// one.
constexpr char kIdSalt[] = "QL50 metrics guid, v1:";
constexpr size_t kMaxPost = 65536;
constexpr unsigned kPollMs = 50;
constexpr unsigned kConnectLimitMs = 3000;
constexpr int kIdLength = 16;

std::atomic<unsigned> g_postLimitMs{5000};

// 64-bit FNV-1a. Passing an earlier result as hash continues it, so two calls hash two pieces as
// if they were joined; PostedMetricsId relies on this.
uint64_t Fnv1a(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Pads with zeros, so 0x2A gives 000000000000002A and the length is 16 for any value.
str Hex16(uint64_t value)
{
    char text[kIdLength + 1];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return str(text);
}

// Spaces, line ends and bytes from 0x7F up fail, whether char is signed or not.
bool IsIdentifier(const std::string& text)
{
    return text.size() == size_t(kIdLength) &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// Today's local date as the number YYYYMMDD.
int Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: 124, 2, 5 gives 20240305. Such numbers compare
    // in the order of their dates.
    return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// Waits for the request as long as a post may take, then gives up on it.
int Finish(TSimpleHttp& http)
{
    // Read once, so the time-outs and the polling loop agree even if the limit changes meanwhile.
    const unsigned limit = g_postLimitMs.load();
    http.SetTimeouts(std::min(limit, kConnectLimitMs), limit);
    http.SendAsync(TSimpleHttp::kNoCacheWrite);
    // The transfer's own time-out ends it; the extra polls only cover a
    // worker that is slow to notice.
    for (unsigned waited = 0; http.GetStatus() == TSimpleHttp::kRunning && waited < limit + 1000;
         waited += kPollMs)
        TPlatform::Sleep(kPollMs);
    if (http.GetStatus() == TSimpleHttp::kRunning)
        http.Cancel();
    return http.GetStatus();
}

// A missing or short file gives 0, which means posting from the first record.
uint32_t ReadPostedOffset()
{
    TFile file;
    uint8_t bytes[4];
    if (!file.Open(kPostedFile, kFileRead) || file.Read(bytes, sizeof bytes) != sizeof bytes)
        return 0;
    // Lowest byte first whatever the machine's byte order: E8 FD 00 00 is 65000. The casts precede
    // the shifts because a byte promoted to int could reach the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WritePostedOffset(uint32_t offset)
{
    TFile file;
    const uint8_t bytes[4] = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16),
                              uint8_t(offset >> 24)};
    if (!file.Open(kPostedFile, kFileWrite) || file.Write(bytes, sizeof bytes) != sizeof bytes)
        LogLine("Could not remember how far the metrics were posted.");
}

} // namespace

bool IsPostMetricsDisabled()
{
    TiXmlDocument document;
    if (!FileExists(kAnswerFile) || !ReadXmlFile(kAnswerFile, document))
        return false;
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* disable = root ? root->FirstChildElement("disablepostmetrics") : nullptr;
    const char* untilText = disable ? disable->Attribute("until") : nullptr;
    if (!untilText)
        return false;
    const int until = str(untilText).ToInt();
    if (until < 0)
        return true;
    // Posting resumes on the date itself: 20240305 stops it through 4 March. Zero stops nothing.
    return until > 0 && Today() < until;
}

bool PostSettings(bool post)
{
    if (!GetSettingBool("postmetrics") || IsPostMetricsDisabled())
        return false;
    if (!post)
        return true;
    // A configured parameter is already query text; the game's name is not.
    const str parameter = GetSetting("postsettingsparam", str("?game=") + UrlEncode(GetSetting("gamename")));
    TSimpleHttp http;
    http.Open(StrPrintf("http://%s/servlet/postSettings%s", GetSetting("site", kDefaultSite).c_str(),
                        parameter.c_str()),
              false, kAnswerFile);
    // The status is not needed: the return below goes by the answer file, which a refused request
    // leaves as it was.
    Finish(http);
    return !IsPostMetricsDisabled();
}

void PostExitStats()
{
    TFile file;
    if (!FileExists(kMetricsFile) || !file.Open(kMetricsFile, kFileRead))
        return;
    const uint32_t size = file.GetSize();
    uint32_t offset = ReadPostedOffset();
    // A metrics file shorter than what was posted is a new one.
    if (offset > size)
        offset = 0;
    file.Seek(long(offset), kSeekStart);
    std::string data(std::min<size_t>(kMaxPost, size - offset), '\0');
    // A short read shrinks the data, so the offset later advances by bytes that were really read.
    data.resize(file.Read(&data[0], unsigned(data.size())));
    file.Close();
    if (data.empty())
        return;
    // Whole records only, unless the rest of the file is in; a single record
    // longer than a post goes out cut.
    if (offset + data.size() < size) {
        // With 70 records of 1000 bytes, the first read ends at 65536, inside a record. The last
        // line end is at 64999, so 65000 bytes go out and the rest waits for another post.
        const size_t end = data.rfind('\n');
        if (end != std::string::npos)
            data.resize(end + 1);
    }

    const str game = GetSetting("vngamehandle");
    const str version = GetSetting("version");
    const str variant = "windows";
    const str portal = GetSetting("portalname");
    const str guid = PostedMetricsId();
    TSimpleHttp http;
    http.Open(StrPrintf("http://%s/servlet/exitStats", GetSetting("site", kDefaultSite).c_str()), true,
              str());
    http.AddField("game", game);
    http.AddField("game_version", version);
    http.AddField("game_variant", variant);
    http.AddField("portalname", portal);
    http.AddField("guid", guid);
    http.AddField("game_data", str(data.c_str(), unsigned(data.size())));
    LogLine(
        StrPrintf("PostMetrics{ game = '%s', game_version = '%s', game_variant = '%s', portalname = '%s', "
                  "guid = '%s' }",
                  game.c_str(), version.c_str(), variant.c_str(), portal.c_str(), guid.c_str()));
    // After a refusal or a time-out the offset stays, and the same records are sent again next
    // time.
    if (Finish(http) == TSimpleHttp::kFinished)
        WritePostedOffset(offset + uint32_t(data.size()));
}

void SetMetricsPostTimeLimit(unsigned ms)
{
    g_postLimitMs.store(ms);
}

str ComputerIdFromInterfaces(const std::vector<host::os::NetworkInterface>& interfaces)
{
    const host::os::NetworkInterface* chosen = nullptr;
    for (const host::os::NetworkInterface& item : interfaces) {
        const std::vector<uint8_t>& address = item.hardwareAddress;
        // This is also true for an empty address, so an interface without one is skipped too.
        const bool allZero = std::all_of(address.begin(), address.end(), [](uint8_t b) { return b == 0; });
        if (item.loopback || item.isVirtual || allZero)
            continue;
        // Choosing by name keeps the identifier independent of the order in which the interfaces
        // are listed.
        if (!chosen || item.name < chosen->name)
            chosen = &item;
    }
    if (!chosen)
        return str();
    return Hex16(Fnv1a(chosen->hardwareAddress.data(), chosen->hardwareAddress.size()));
}

str KeptComputerId(const str& folder)
{
    uint8_t guid[16];
    TPlatform::CreateGuid(guid);
    const str fresh = Hex16(Fnv1a(guid, sizeof guid));
    if (folder.IsEmpty())
        return fresh;
    const std::string path = std::string(folder.c_str()) + "/" + kKeptIdFile;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        // One character more than an identifier has, so a longer file fails the length check
        // instead of being accepted cut.
        char text[kIdLength + 1];
        const size_t count = std::fread(text, 1, sizeof text, file);
        std::fclose(file);
        const std::string kept(text, count);
        if (IsIdentifier(kept))
            return str(kept.c_str());
    }
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        // No line end is written: a 17th byte would make the file invalid on the next read.
        std::fwrite(fresh.c_str(), 1, kIdLength, file);
        std::fclose(file);
    }
    return fresh;
}

str ComputeComputerId()
{
    const str id = ComputerIdFromInterfaces(host::os::ListNetworkInterfaces());
    // The user data folder is not yet a file root when this runs.
    return id.IsNotEmpty() ? id : KeptComputerId(GetSetting("userdata"));
}

str PostedMetricsId()
{
    const str configured = GetSetting("postmetricsid");
    if (configured.IsNotEmpty())
        return configured;
    const str id = GetSetting(SettingKey::kComputerId);
    // The salt is hashed first, without its terminating zero, and its result seeds the hash of the
    // identifier.
    return Hex16(Fnv1a(id.c_str(), size_t(id.ByteLength()), Fnv1a(kIdSalt, sizeof kIdSalt - 1)));
}

void InstallMetricsServices()
{
    TEngineServices::Metrics& metrics = EngineServices().metrics;
    metrics.computeComputerId = &ComputeComputerId;
    metrics.postSettings = &PostSettings;
    metrics.postExitStatistics = &PostExitStats;
}

} // namespace QL50
