// The screensaver's extraction of a 50 MB movie from its block into its
// cache folder, against reading and digesting the same bytes with the same
// MD5. The first extraction copies and checks the bytes as it goes; a later
// start finds the file there and only digests it. Peak memory is reported
// as the growth of the resident set over the run of each benchmark: the copy
// streams through a fixed buffer, so it stays flat whatever the movie's size.
#include "host/digest/digest.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_cache.h"
#include "screensaver/data/saver_test_support.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr std::size_t kMovieBytes = 50u << 20;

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

void ReportPeak(benchmark::State& state, long before)
{
    state.counters["peak_rss_growth_kB"] = double(StatusKb("VmHWM") - before);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMovieBytes));
}

void BM_ReadAndDigest(benchmark::State& state)
{
    World& world = TheWorld();
    const long before = ResetPeak();
    for (auto _ : state) {
        auto digest = host::digest::Md5File(world.movie);
        benchmark::DoNotOptimize(digest);
    }
    ReportPeak(state, before);
}

void BM_FirstExtraction(benchmark::State& state)
{
    World& world = TheWorld();
    const saver::SaverCache cache(world.folder + "/cache");
    const saver::FileEntry* entry = world.block.Find("MainSWF");
    std::string path, problem;
    const long before = ResetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove((world.folder + "/cache/scrnsave.swf").c_str());
        state.ResumeTiming();
        if (!entry || cache.Extract(world.block, *entry, "scrnsave.swf", path, problem) !=
                          saver::SaverCache::Result::kWritten)
            state.SkipWithError(problem.c_str());
    }
    ReportPeak(state, before);
}

void BM_Reuse(benchmark::State& state)
{
    World& world = TheWorld();
    const saver::SaverCache cache(world.folder + "/cache");
    const saver::FileEntry* entry = world.block.Find("MainSWF");
    std::string path, problem;
    if (entry)
        cache.Extract(world.block, *entry, "scrnsave.swf", path, problem);
    const long before = ResetPeak();
    for (auto _ : state) {
        if (!entry || cache.Extract(world.block, *entry, "scrnsave.swf", path, problem) !=
                          saver::SaverCache::Result::kReused)
            state.SkipWithError("the extracted movie was not reused");
    }
    ReportPeak(state, before);
}

BENCHMARK(BM_ReadAndDigest)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstExtraction)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Reuse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
