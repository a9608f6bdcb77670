// The preferences database: value traffic for the current player and the cost
// of a commit, each against the least the same work can cost. Each pair takes
// turns batch by batch in the same run (bench/interleaved.h); "ratio" is the
// database's thread CPU time over the baseline's, the rounds' median,
// "wall_ratio" the same in wall time, and each side's time per pair or
// commit is beside them.
#include "core/platform/file_index.h"
#include "core/platform/prefs_cipher.h"
#include "core/platform/prefs_db.h"
#include "core/platform/settings.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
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

// Each batch is one pass of 10,000 value pairs on each side.
void BM_PrefsValuePairsAgainstMap(benchmark::State& state)
{
    TBenchFolder folder;
    TPrefsDB db(true);
    db.SetCurrentUser(0);
    db.SetValue("probe", "1", TPrefsDB::kCurrentUser);
    if (db.GetUserCount() != 1) {
        state.SkipWithError("the store did not open");
        return;
    }
    // Baseline: the same values enciphered into an in-memory map with the
    // same read cache, no store beneath.
    PrefsCipher cipher("Bench0123456");
    std::map<str, std::vector<uint8_t>> rows;
    std::map<str, str> cache;
    const std::vector<str> keys = Keys(kKeys, "key");
    int dbRound = 0, mapRound = 0;
    bench::CompareInTurns(
        state,
        [&] {
            for (int i = 0; i < kPairs; ++i) {
                const str& key = keys[size_t(i % kKeys)];
                db.SetValue(key, StrPrintf("%d", dbRound + i), TPrefsDB::kCurrentUser);
                benchmark::DoNotOptimize(db.GetValue(key, str(), TPrefsDB::kCurrentUser));
            }
            ++dbRound;
        },
        [&] {
            for (int i = 0; i < kPairs; ++i) {
                const str& key = keys[size_t(i % kKeys)];
                const str value = StrPrintf("%d", mapRound + i);
                rows[key] = Seal(cipher, value);
                cache[key] = value;
                benchmark::DoNotOptimize(cache.find(key)->second);
            }
            ++mapRound;
        },
        kPairs);
}
BENCHMARK(BM_PrefsValuePairsAgainstMap)->Iterations(1)->Unit(benchmark::kMillisecond);

// One commit of 1,000 changed values in a database that also holds the
// argument's number of unchanged rows, which the commit must not rewrite,
// against the least a durable commit of the same values costs: writing their
// enciphered bytes to a file and waiting for the disk. Each batch is a few
// commits on each side; only the commits are timed, not the changes made
// ready before each. The wait for the disk shows in the wall time, hardly in
// the CPU time.
constexpr int kCommitsPerBatch = 8;
constexpr int kCommitRounds = 21;
constexpr std::chrono::seconds kCommitTimeLimit{30};

void BM_PrefsCommitAgainstFileSync(benchmark::State& state)
{
    TBenchFolder folder;
    TPrefsDB db(true);
    const std::vector<str> unchanged = Keys(int(state.range(0)), "unchanged");
    for (const str& key : unchanged)
        db.SetValue(key, "a value that stays as it is", 1);
    db.SetValue("probe", "1", 1, true);
    if (db.GetUserCount() != 2) {
        state.SkipWithError("the store did not open");
        return;
    }
    PrefsCipher cipher("Bench0123456");
    const std::vector<str> keys = Keys(kChangedValues, "changed");
    const std::string path = folder.path + "/baseline.dat";
    int dbRound = 0, fileRound = 0;
    bench::Interleaved result;
    for (auto _ : state)
        result = bench::RunInterleavedTimed(
            [&](bench::BatchClock& clock) {
                for (int commit = 0; commit < kCommitsPerBatch; ++commit) {
                    for (const str& key : keys)
                        db.SetValue(key, StrPrintf("value of round %d", dbRound), 0);
                    ++dbRound;
                    clock.Time([&] { db.Commit(); });
                }
            },
            [&](bench::BatchClock& clock) {
                for (int commit = 0; commit < kCommitsPerBatch; ++commit) {
                    std::string bytes;
                    for (const str& key : keys) {
                        bytes += key.c_str();
                        const std::vector<uint8_t> sealed =
                            Seal(cipher, StrPrintf("value of round %d", fileRound));
                        bytes.append(sealed.begin(), sealed.end());
                    }
                    ++fileRound;
                    clock.Time([&] {
                        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                        benchmark::DoNotOptimize(write(file, bytes.data(), bytes.size()));
                        fsync(file);
                        close(file);
                    });
                }
            },
            kCommitRounds, kCommitTimeLimit);
    result.Report(state);
    result.ReportEach(state, kCommitsPerBatch);
}
BENCHMARK(BM_PrefsCommitAgainstFileSync)->Arg(0)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
