// The screensaver's extraction of a 50 MB movie from its block into its
// cache folder, against a plain program doing the same: the first
// extraction, which copies the bytes and checks them as it goes, against a
// plain copy of the same bytes from the program file to the same cache file
// digested with the same MD5; a later start, which finds the file there and
// only digests it, against reading and digesting that file. The sides take
// turns run by run, timed in the thread's CPU time with the wall time beside
// it: "ratio" is the screensaver's over the plain program's, "wall_ratio"
// the same in wall time. Peak memory is reported as the largest growth of
// the resident set over a run of each side: the copy streams through a fixed
// buffer, so it stays flat whatever the movie's size.
//
// Measured in a release build, three runs on a shared 8-core machine that
// other builds kept at a load of about 40 and one more beside
// tools/busy.sh -n 4, the median ratio of rounds: first extraction 1.02 to
// 1.13 in CPU time (wall 1.00 to 1.36, the highest beside the busy loops),
// reuse 1.01 to 1.02 (wall 1.01 to 1.03); peak growth about 1 MB for the
// extraction, its copy buffer.
#include "host/digest/digest.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_cache.h"
#include "screensaver/data/saver_test_support.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMovieBytes = 50u << 20;
// The plain copy's buffer, the size of the cache's.
constexpr std::size_t kCopyBlock = 1u << 20;

// Resident set numbers of this process in kB, from /proc/self/status.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return 0;
}

// Starts a new peak of the resident set.
long ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return StatusKb("VmRSS");
}

struct World
{
    std::string folder;
    std::string program;
    std::string movie; // the same bytes as a plain file
    saver::SaverBlock block;

    World()
    {
        char pattern[] = "/tmp/bench_saver_XXXXXX";
        folder = mkdtemp(pattern);
        program = folder + "/bench.scr";
        movie = folder + "/movie.swf";
        {
            saver::SaverContent content = saver::testing::TestContent();
            std::string bytes(kMovieBytes, '\0');
            std::mt19937 random(7);
            for (std::size_t i = 0; i < bytes.size(); i += 4) {
                const uint32_t value = random();
                bytes.replace(i, 4, reinterpret_cast<const char*>(&value), 4);
            }
            content.files[0].bytes = bytes;
            saver::testing::WriteBytes(movie, bytes);
            saver::testing::WriteBytes(program,
                                       saver::testing::TinyElf() + saver::testing::TestBlock(content));
        }
        malloc_trim(0);
        block.Read(program, saver::testing::kTinyElfSize);
    }
    ~World()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

// The plain way to the same file: the movie's bytes read from the program
// at their place in its block, written to the cache file and digested on the
// way, the digest compared with the block's. False when any step fails.
bool PlainCopy(const saver::FileEntry& entry, const std::string& program, const std::string& path)
{
    const int in = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = in >= 0 && out >= 0;
    host::digest::Md5 md5;
    std::vector<char> buffer(kCopyBlock);
    for (uint64_t offset = entry.start; ok && offset < entry.end;) {
        const size_t size = size_t(std::min<uint64_t>(buffer.size(), entry.end - offset));
        const ssize_t read = pread(in, buffer.data(), size, off_t(offset));
        ok = read > 0 && write(out, buffer.data(), size_t(read)) == read;
        if (ok) {
            md5.Update(buffer.data(), size_t(read));
            offset += uint64_t(read);
        }
    }
    if (in >= 0)
        close(in);
    if (out >= 0)
        ok = close(out) == 0 && ok;
    return ok && host::digest::Md5DigestToHex(md5.Final()) == entry.digest;
}

constexpr int kRounds = 15;
constexpr std::chrono::seconds kTimeLimit{40};

// One run of each side a round, each from a fresh peak of the resident set
// and after the preparation, which is not timed: the sides' largest growth
// of the peak is reported beside the times.
void Compare(benchmark::State& state, const std::function<bool()>& side,
             const std::function<bool()>& baseline, const std::function<void()>& prepare)
{
    long peak[2] = {0, 0};
    bool failed = false;
    const auto run = [&](const std::function<bool()>& work, long& most, ::bench::BatchClock& clock) {
        prepare();
        const long start = ResetPeak();
        clock.Time([&] { failed = !work() || failed; });
        most = std::max(most, StatusKb("VmHWM") - start);
        if (failed)
            clock.Fail();
    };
    ::bench::Interleaved result;
    for (auto _ : state)
        result = ::bench::RunInterleavedTimed(
            [&](::bench::BatchClock& clock) { run(side, peak[0], clock); },
            [&](::bench::BatchClock& clock) { run(baseline, peak[1], clock); }, kRounds, kTimeLimit);
    if (failed) {
        state.SkipWithError("a side failed");
        return;
    }
    result.Report(state);
    state.counters["saver_peak_rss_growth_kB"] = double(peak[0]);
    state.counters["plain_peak_rss_growth_kB"] = double(peak[1]);
    state.counters["saver_ms"] = result.Quantile(result.side, 0.5) * 1e3;
    state.counters["plain_ms"] = result.Quantile(result.baseline, 0.5) * 1e3;
}

// The movie's extraction into the world's cache folder.
struct Extraction
{
    World& world = TheWorld();
    const saver::SaverCache cache{world.folder + "/cache"};
    const saver::FileEntry* entry = world.block.Find("MainSWF");
    std::string path;
    std::string problem;

    saver::SaverCache::Result Run()
    {
        if (entry == nullptr)
            return saver::SaverCache::Result::kFailed;
        return cache.Extract(world.block, *entry, "scrnsave.swf", path, problem);
    }
};

// The first extraction, to a cache without the movie, against the plain
// copy to the same file.
void BM_FirstExtractionAgainstPlainCopy(benchmark::State& state)
{
    Extraction extraction;
    // A first extraction makes the cache's folders.
    if (extraction.Run() == saver::SaverCache::Result::kFailed) {
        state.SkipWithError(extraction.problem.c_str());
        return;
    }
    Compare(
        state, [&] { return extraction.Run() == saver::SaverCache::Result::kWritten; },
        [&] { return PlainCopy(*extraction.entry, extraction.world.program, extraction.path); },
        [&] { std::remove(extraction.path.c_str()); });
}

// A later start, which finds the movie in the cache and digests it, against
// reading and digesting the same file.
void BM_ReuseAgainstReadAndDigest(benchmark::State& state)
{
    Extraction extraction;
    if (extraction.Run() == saver::SaverCache::Result::kFailed) {
        state.SkipWithError(extraction.problem.c_str());
        return;
    }
    Compare(
        state, [&] { return extraction.Run() == saver::SaverCache::Result::kReused; },
        [&] {
            const auto digest = host::digest::Md5File(extraction.path);
            return digest && host::digest::Md5DigestToHex(*digest) == extraction.entry->digest;
        },
        [] {});
}

BENCHMARK(BM_FirstExtractionAgainstPlainCopy)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ReuseAgainstReadAndDigest)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
