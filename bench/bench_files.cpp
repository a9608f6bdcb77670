#include "core/platform/file.h"
#include "core/platform/file_index.h"
#include "core/platform/pack_writer_for_tests.h"
#include "host/os/directory.h"
#include "host/os/file_mapping.h"

#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Reading pack entries through the file layer against copying the same bytes
// straight out of the pack's mapping, and resolving names through the file
// index against folding them and finding them in a bare ordered map. Each
// pair takes turns batch by batch in the same run (bench/interleaved.h);
// "ratio" is the file layer's thread CPU time over the baseline's, the
// rounds' median, "wall_ratio" the same in wall time, and each side's time
// per entry or name is beside them.

namespace {

constexpr size_t kEntryCount = 256;
constexpr size_t kEntrySize = 256 * 1024; // 256 entries of 256 KiB: a 64 MiB pack
constexpr size_t kNameCount = 100000;
// A batch reads the whole pack four times on each side.
constexpr int kPackReadsPerBatch = 4;
constexpr int kPackRounds = 31;
constexpr std::chrono::seconds kPackTimeLimit{20};

struct PackFixture
{
    std::string folder;
    std::vector<std::string> names;
    std::vector<size_t> offsets;
    host::os::MappedFile mapping;
    std::vector<char> buffer = std::vector<char>(kEntrySize);

    PackFixture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "ql_bench_files_XXXXXX").string();
        folder = mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
        host::os::ChangeDirectory(folder);
        QL50::testing::PackFiles files;
        for (size_t i = 0; i < kEntryCount; ++i) {
            names.push_back("Textures/Page" + std::to_string(i) + ".PNG");
            files.emplace_back(names.back(), std::string(kEntrySize, static_cast<char>('a' + i % 26)));
        }
        const std::string pack = QL50::testing::BuildPack(files);
        // The contents follow the directory in order.
        for (size_t i = 0; i < kEntryCount; ++i)
            offsets.push_back(pack.size() - kEntrySize * kEntryCount + i * kEntrySize);
        QL50::testing::WriteBytes(folder + "/assets/big.vnp", pack);
        QL50::BuildFileIndex();
        mapping.Map(folder + "/assets/big.vnp");
    }
    ~PackFixture()
    {
        QL50::ClearFileIndex();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

PackFixture& Pack()
{
    static PackFixture fixture;
    return fixture;
}

void BM_ReadPackEntriesThroughFileLayerAgainstMemcpy(benchmark::State& state)
{
    PackFixture& pack = Pack();
    std::vector<QL50::str> names;
    for (const std::string& name : pack.names)
        names.emplace_back(name.c_str());
    bench::CompareInTurns(
        state,
        [&] {
            for (int read = 0; read < kPackReadsPerBatch; ++read)
                for (const QL50::str& name : names) {
                    QL50::TFile file;
                    file.Open(name, QL50::kFileRead);
                    benchmark::DoNotOptimize(file.Read(pack.buffer.data(), kEntrySize));
                }
            benchmark::ClobberMemory();
        },
        [&] {
            for (int read = 0; read < kPackReadsPerBatch; ++read)
                for (size_t offset : pack.offsets)
                    std::memcpy(pack.buffer.data(), pack.mapping.Data() + offset, kEntrySize);
            benchmark::ClobberMemory();
        },
        kPackReadsPerBatch * kEntryCount, kPackRounds, kPackTimeLimit);
}
BENCHMARK(BM_ReadPackEntriesThroughFileLayerAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMillisecond);

// Names as content asks for them: mixed case, so every lookup folds.
std::vector<std::string> LookupNames()
{
    std::vector<std::string> names;
    for (size_t i = 0; i < kNameCount; ++i)
        names.push_back("Scenes/Scene" + std::to_string(i / 100) + "/Item_" + std::to_string(i) + ".PNG");
    return names;
}

// Each batch looks up the next 50,000 names on each side, going round.
constexpr size_t kLookupsPerBatch = 50000;

void BM_ResolveNamesThroughIndexAgainstBareMap(benchmark::State& state)
{
    static const char block[] = "x";
    const std::vector<std::string> names = LookupNames();
    std::vector<QL50::str> asked;
    for (const std::string& name : names) {
        QL50::RegisterMemoryFile(name.c_str(), block, 1);
        asked.emplace_back(name.c_str());
    }
    auto fold = [](std::string key) {
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return key;
    };
    std::map<std::string, int> map;
    for (const std::string& name : names)
        map[fold(name)] = 1;
    size_t nextAsked = 0, nextFound = 0;
    bench::CompareInTurns(
        state,
        [&] {
            for (size_t i = 0; i < kLookupsPerBatch; ++i) {
                benchmark::DoNotOptimize(QL50::ResolvePath(asked[nextAsked], true));
                nextAsked = nextAsked + 1 == asked.size() ? 0 : nextAsked + 1;
            }
        },
        [&] {
            for (size_t i = 0; i < kLookupsPerBatch; ++i) {
                benchmark::DoNotOptimize(map.find(fold(names[nextFound])));
                nextFound = nextFound + 1 == names.size() ? 0 : nextFound + 1;
            }
        },
        kLookupsPerBatch);
    for (const std::string& name : names)
        QL50::RegisterMemoryFile(name.c_str(), nullptr, 0);
}
BENCHMARK(BM_ResolveNamesThroughIndexAgainstBareMap)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
