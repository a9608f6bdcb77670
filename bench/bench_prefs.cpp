// The preferences database: value traffic for the current player and the cost
// of a commit, each against the least the same work can cost.
#include "core/platform/file_index.h"
#include "core/platform/prefs_cipher.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace QL50;

constexpr int kPairs = 10000;
constexpr int kKeys = 200;
constexpr int kChangedValues = 1000;

struct TBenchFolder
{
    std::string path;
    TBenchFolder()
    {
        char pattern[] = "/tmp/ql_bench_prefs_XXXXXX";
        path = mkdtemp(pattern);
        ClearSettings();
        SetFileRoots(path.c_str(), "", "");
        SetSetting(SettingKey::kEncryptionKey, "Bench0123456");
    }
    ~TBenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::vector<str> Keys(int count, const char* stem)
{
    std::vector<str> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(StrPrintf("%s%d", stem, i));
    return keys;
}

std::vector<uint8_t> Seal(PrefsCipher& cipher, const str& text)
{
    const auto* plain = reinterpret_cast<const uint8_t*>(text.c_str());
    std::vector<uint8_t> sealed(size_t(cipher.Encrypt(plain, text.ByteLength() + 1, nullptr, 0, false)));
    cipher.Encrypt(plain, text.ByteLength() + 1, sealed.data(), int(sealed.size()), false);
    return sealed;
}

void BM_PrefsValuePairs(benchmark::State& state)
{
    TBenchFolder folder;
    TPrefsDB db(true);
    db.SetCurrentUser(0);
    db.SetValue("probe", "1", TPrefsDB::kCurrentUser);
    if (db.GetUserCount() != 1)
        state.SkipWithError("the store did not open");
    const std::vector<str> keys = Keys(kKeys, "key");
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            const str& key = keys[size_t(i % kKeys)];
            db.SetValue(key, StrPrintf("%d", round + i), TPrefsDB::kCurrentUser);
            benchmark::DoNotOptimize(db.GetValue(key, str(), TPrefsDB::kCurrentUser));
        }
        ++round;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_PrefsValuePairs)->Unit(benchmark::kMillisecond);

// Baseline: the same values enciphered into an in-memory map with the same
// read cache, no store beneath.
void BM_PrefsValuePairsBaselineMap(benchmark::State& state)
{
    PrefsCipher cipher("Bench0123456");
    std::map<str, std::vector<uint8_t>> rows;
    std::map<str, str> cache;
    const std::vector<str> keys = Keys(kKeys, "key");
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            const str& key = keys[size_t(i % kKeys)];
            const str value = StrPrintf("%d", round + i);
            rows[key] = Seal(cipher, value);
            cache[key] = value;
            benchmark::DoNotOptimize(cache.find(key)->second);
        }
        ++round;
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPairs);
}
BENCHMARK(BM_PrefsValuePairsBaselineMap)->Unit(benchmark::kMillisecond);

// One commit of 1,000 changed values in a database that also holds the
// argument's number of unchanged rows, which the commit must not rewrite.
void BM_PrefsCommit(benchmark::State& state)
{
    TBenchFolder folder;
    TPrefsDB db(true);
    const std::vector<str> unchanged = Keys(int(state.range(0)), "unchanged");
    for (const str& key : unchanged)
        db.SetValue(key, "a value that stays as it is", 1);
    db.SetValue("probe", "1", 1, true);
    if (db.GetUserCount() != 2)
        state.SkipWithError("the store did not open");
    const std::vector<str> keys = Keys(kChangedValues, "changed");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const str& key : keys)
            db.SetValue(key, StrPrintf("value of round %d", round), 0);
        ++round;
        state.ResumeTiming();
        db.Commit();
    }
}
BENCHMARK(BM_PrefsCommit)->Arg(0)->Arg(50000)->Unit(benchmark::kMillisecond);

// Baseline: the least a durable commit of the same values costs, writing
// their enciphered bytes to a file and waiting for the disk.
void BM_PrefsCommitBaselineFileSync(benchmark::State& state)
{
    TBenchFolder folder;
    PrefsCipher cipher("Bench0123456");
    const std::vector<str> keys = Keys(kChangedValues, "changed");
    const std::string path = folder.path + "/baseline.dat";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string bytes;
        for (const str& key : keys) {
            bytes += key.c_str();
            const std::vector<uint8_t> sealed = Seal(cipher, StrPrintf("value of round %d", round));
            bytes.append(sealed.begin(), sealed.end());
        }
        ++round;
        state.ResumeTiming();
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(write(file, bytes.data(), bytes.size()));
        fsync(file);
        close(file);
    }
}
BENCHMARK(BM_PrefsCommitBaselineFileSync)->Unit(benchmark::kMillisecond);

} // namespace
