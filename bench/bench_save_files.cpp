// A player's store file: saving and loading a store that holds a map of
// 20,000 texts to lists of texts (about 2 MB), against writing and reading the
// same bytes into the same map with std::fstream by hand, through a
// temporary file and a rename as well. The ratio of the two is the cost of
// the store's checks and its two-way transfers.
#include "game/core/storage.h"

#include "core/platform/file_index.h"
#include "core/platform/settings.h"
#include "core/platform/str.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace QL50;
using Lists = std::map<str, std::vector<str>>;

constexpr int kEntries = 20000;
constexpr int kTextsPerEntry = 5;

struct BenchFolder
{
    std::string path;
    BenchFolder()
    {
        char pattern[] = "/tmp/zi_bench_save_XXXXXX";
        path = mkdtemp(pattern);
        SetFileRoots(path.c_str(), "", "");
    }
    ~BenchFolder()
    {
        SetFileRoots("", "", "");
        ClearFileIndex();
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

Lists MakeLists()
{
    Lists lists;
    for (int entry = 0; entry < kEntries; ++entry) {
        std::vector<str>& texts = lists[StrPrintf("scene_item_%05d", entry)];
        for (int text = 0; text < kTextsPerEntry; ++text)
            texts.push_back(StrPrintf("state_%06d", entry * kTextsPerEntry + text));
    }
    return lists;
}

uint64_t EncodedSize(const Lists& lists)
{
    uint64_t size = 4;
    for (const auto& entry : lists) {
        size += 4 + entry.first.ByteLength() + 1 + 4;
        for (const str& text : entry.second)
            size += 4 + text.ByteLength() + 1;
    }
    return size;
}

void BM_StoreSaveAndLoad(benchmark::State& state)
{
    BenchFolder folder;
    zandor_interactive::StoreRoot<2, zandor_interactive::Storage> store;
    zandor_interactive::StorageValue<Lists> lists;
    store.Bind(lists.GetVariable());
    store.Load("");
    lists->Get() = MakeLists();
    for (auto _ : state) {
        lists->Get();
        if (!store.SaveIfDirty())
            state.SkipWithError("the save failed");
        store.Load("");
        benchmark::DoNotOptimize(lists->Peek().size());
    }
    if (lists->Peek().size() != size_t(kEntries))
        state.SkipWithError("the load lost entries");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(EncodedSize(lists->Peek())) * 2);
}
BENCHMARK(BM_StoreSaveAndLoad)->Unit(benchmark::kMillisecond);

void WriteText(std::ofstream& out, const str& text)
{
    const uint32_t length = uint32_t(text.ByteLength()) + 1;
    out.write(reinterpret_cast<const char*>(&length), 4);
    out.write(text.c_str(), length);
}

bool ReadText(std::ifstream& in, str& text, std::vector<char>& buffer)
{
    uint32_t length = 0;
    if (!in.read(reinterpret_cast<char*>(&length), 4) || length == 0)
        return false;
    buffer.resize(length);
    if (!in.read(buffer.data(), length))
        return false;
    text.Assign(buffer.data(), length - 1);
    return true;
}

void BM_FstreamSaveAndLoadBaseline(benchmark::State& state)
{
    BenchFolder folder;
    const std::string path = folder.path + "/default_2.dat";
    Lists lists = MakeLists();
    std::vector<char> buffer;
    for (auto _ : state) {
        {
            std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
            const uint32_t count = uint32_t(lists.size());
            out.write(reinterpret_cast<const char*>(&count), 4);
            for (const auto& entry : lists) {
                WriteText(out, entry.first);
                const uint32_t texts = uint32_t(entry.second.size());
                out.write(reinterpret_cast<const char*>(&texts), 4);
                for (const str& text : entry.second)
                    WriteText(out, text);
            }
            if (!out.flush())
                state.SkipWithError("the write failed");
        }
        std::rename((path + ".tmp").c_str(), path.c_str());
        Lists read;
        std::ifstream in(path, std::ios::binary);
        uint32_t count = 0;
        in.read(reinterpret_cast<char*>(&count), 4);
        for (uint32_t i = 0; i < count; ++i) {
            str key;
            uint32_t texts = 0;
            if (!ReadText(in, key, buffer) || !in.read(reinterpret_cast<char*>(&texts), 4))
                break;
            std::vector<str> values;
            values.reserve(texts);
            for (uint32_t t = 0; t < texts; ++t) {
                str text;
                if (!ReadText(in, text, buffer))
                    break;
                values.push_back(std::move(text));
            }
            read[std::move(key)] = std::move(values);
        }
        lists.swap(read);
        benchmark::DoNotOptimize(lists.size());
    }
    if (lists.size() != size_t(kEntries))
        state.SkipWithError("the load lost entries");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(EncodedSize(lists)) * 2);
}
BENCHMARK(BM_FstreamSaveAndLoadBaseline)->Unit(benchmark::kMillisecond);

} // namespace
