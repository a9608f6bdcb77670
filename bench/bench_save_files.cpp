// A player's store file: saving and loading a store that holds a map of
// 20,000 texts to lists of texts (about 2 MB), against writing and reading the
// same bytes into the same map with std::fstream by hand, through a
// temporary file synced and renamed and its folder synced, as the store
// does; the two take turns round by round. The ratio of the two is the
// cost of the store's checks and its two-way transfers.
//
// And the autosave's cost during play: the whole game in-process on the
// sample content (SDL's offscreen video), in the study with a player who
// changes something every two seconds, its main thread's CPU time per frame
// with the progress written a second after each change, against the same
// play with the autosave off. One play, in batches of two seconds that each
// begin with a change: the autosave is switched on and off batch by batch,
// which of the two goes first in a round alternating, so that both sides
// see the same game, the same warmed caches and the same machine.
#include "apps/vmr4_game.h"
#include "game/core/game_start.h"
#include "game/core/game_state_store.h"
#include "game/core/save_file.h"
#include "game/core/storage.h"
#include "game/core/storage_manager.h"

#include "core/engine/engine_services_installer.h"
#include "core/platform/application.h"
#include "core/platform/engine_services.h"
#include "core/platform/file_index.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/settings.h"
#include "core/platform/str.h"
#include "core/platform/timer.h"

#include "bench/game_run.h"
#include "bench/interleaved.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// One save and load of the store, its lists marked changed first; false
// when the save failed or the load lost entries.
bool StoreSaveAndLoad(zandor_interactive::StoreRoot<2, zandor_interactive::Storage>& store,
                      zandor_interactive::StorageValue<Lists>& lists)
{
    lists->Get();
    if (!store.SaveIfDirty())
        return false;
    store.Load("");
    return lists->Peek().size() == size_t(kEntries);
}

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

// Waits until the disk holds the file or the folder at the path, as the
// store does for its file and then for the folder of the new name.
bool SyncPath(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// The same save and load by hand: the bytes written to a temporary file,
// which is synced, renamed over the last one, its folder synced; then read
// back into the lists. False when a step failed or entries were lost.
bool FstreamSaveAndLoad(const std::string& folder, Lists& lists, std::vector<char>& buffer)
{
    const std::string path = folder + "/default_2.dat";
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
            return false;
    }
    if (!SyncPath(path + ".tmp", O_RDONLY) || std::rename((path + ".tmp").c_str(), path.c_str()) != 0 ||
        !SyncPath(folder, O_RDONLY | O_DIRECTORY))
        return false;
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
    return lists.size() == size_t(kEntries);
}

// The store and the hand-written files take turns round by round, one save
// and load each a round, timed by the wall clock (the syncs wait for the
// disk, which takes no CPU).
constexpr int kFileRounds = 21;
constexpr std::chrono::seconds kFileTimeLimit{60};

void BM_StoreSaveAndLoadAgainstFstream(benchmark::State& state)
{
    BenchFolder storeFolder;
    zandor_interactive::StoreRoot<2, zandor_interactive::Storage> store;
    zandor_interactive::StorageValue<Lists> lists;
    store.Bind(lists.GetVariable());
    store.Load("");
    lists->Get() = MakeLists();
    // The hand-written side's folder is not a file root: the store's
    // folder stays its own.
    char pattern[] = "/tmp/zi_bench_fstream_XXXXXX";
    const std::string fstreamFolder = mkdtemp(pattern) != nullptr ? pattern : "";
    Lists byHand = MakeLists();
    std::vector<char> buffer;
    bench::Interleaved result;
    bool failed = fstreamFolder.empty();
    for (auto _ : state) {
        if (failed)
            break;
        result = bench::RunInterleaved(
            [&] { return bench::WallSeconds([&] { failed = !StoreSaveAndLoad(store, lists) || failed; }); },
            [&] {
                return bench::WallSeconds(
                    [&] { failed = !FstreamSaveAndLoad(fstreamFolder, byHand, buffer) || failed; });
            },
            kFileRounds, kFileTimeLimit);
    }
    if (!fstreamFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(fstreamFolder, ignored);
    }
    if (failed || result.ratios.empty()) {
        state.SkipWithError("a save or load failed or lost entries");
        return;
    }
    result.Report(state);
    state.counters["store_ms"] = bench::Interleaved::Quantile(result.side, 0.5) * 1000;
    state.counters["fstream_ms"] = bench::Interleaved::Quantile(result.baseline, 0.5) * 1000;
    state.counters["bytes_each_way"] = double(EncodedSize(lists->Peek()));
}
BENCHMARK(BM_StoreSaveAndLoadAgainstFstream)->Iterations(1)->Unit(benchmark::kSecond);

// The study is measured from this frame on, in batches of kChangeEvery
// frames of 16 ms, two batches a round (one with the autosave, one
// without); the player changes something at each batch's first frame.
constexpr int kSettleFrames = 120;
constexpr int kChangeEvery = 125;
constexpr int kRounds = 25;

unsigned g_clock = 0;
unsigned PlayClock()
{
    return g_clock;
}

struct PlayRun
{
    int frames = 0;
    bool batchAutosave = false;
    double cpuFrom = 0;
    std::vector<uint8_t> before;
    // Main-thread CPU seconds per batch, by side, in the order run.
    std::vector<double> with, without;
    // Batches whose write was not as the side says (written with the
    // autosave, unwritten without).
    int wrong = 0;
    bool done = false;
};
PlayRun* g_play = nullptr;

bool PlayInit(const char* commandLine)
{
    return zandor_interactive::GameInit(commandLine);
}

// The batch of a measured frame and the frame's place in it; false before
// the measuring starts.
bool BatchOf(int frame, int& batch, int& inBatch)
{
    if (frame < kSettleFrames)
        return false;
    batch = (frame - kSettleFrames) / kChangeEvery;
    inBatch = (frame - kSettleFrames) % kChangeEvery;
    return batch < 2 * kRounds;
}

void PlayUpdate(float seconds)
{
    const int frame = g_play->frames++;
    int batch = 0, inBatch = 0;
    const bool measured = BatchOf(frame, batch, inBatch);
    const str file = zandor_interactive::MakeStoreFileName(2, "");
    zandor_interactive::StorageManager* storage = zandor_interactive::GetStorageManager();
    if (measured && inBatch == 0 && storage != nullptr) {
        // Which side a batch is: the round's first alternates.
        const bool firstWith = (batch / 2) % 2 == 0;
        g_play->batchAutosave = batch % 2 == 0 ? firstWith : !firstWith;
        storage->SetAutosaveEnabled(g_play->batchAutosave);
        g_play->cpuFrom = bench::ThreadCpuNow();
    }
    zandor_interactive::GameUpdate(seconds);
    g_clock += 16;
    // Something the player would miss: the jewels of a purchase.
    if (measured && inBatch == 0) {
        if (zandor_interactive::GameStateStore* store = zandor_interactive::GetGameStateStore()) {
            zandor_interactive::ReadWholeFile(file, g_play->before);
            store->Jewels->Get() += 1;
        }
    }
}

void PlayDraw()
{
    zandor_interactive::GameDraw();
    int batch = 0, inBatch = 0;
    const int frame = g_play->frames - 1;
    if (BatchOf(frame, batch, inBatch) && inBatch == kChangeEvery - 1) {
        const double seconds = bench::ThreadCpuNow() - g_play->cpuFrom;
        (g_play->batchAutosave ? g_play->with : g_play->without).push_back(seconds);
        // Whether the change reached the disk within its batch.
        std::vector<uint8_t> now;
        zandor_interactive::ReadWholeFile(zandor_interactive::MakeStoreFileName(2, ""), now);
        g_play->wrong += (now != g_play->before) == g_play->batchAutosave ? 0 : 1;
    }
    if (frame + 1 >= kSettleFrames + 2 * kRounds * kChangeEvery && !g_play->done) {
        g_play->done = true;
        TPlatform::Instance()->Quit(0);
    }
}

// One play in the study, on a program folder of its own with a player made
// by the main script.
PlayRun PlayInTheStudy()
{
    PlayRun run;
    char pattern[] = "/tmp/zi_bench_autosave_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return run;
    const std::string root = pattern;
    std::filesystem::create_directories(root + "/program");
    std::filesystem::copy(VMR4_CONTENT_DIR, root + "/program/assets",
                          std::filesystem::copy_options::recursive);
    for (const char* folder : {"/data", "/home", "/run"})
        std::filesystem::create_directories(root + folder);
    bench::StartWithAPlayer(root + "/program/assets");
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("HOME", (root + "/home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::filesystem::path previous = std::filesystem::current_path();
    bench::SetUpGameRun(root + "/program");
    SetSetting("sample", "title");
    SetSetting("framepacing", "0");
    SetSetting("quitafterframes", std::to_string(2 * (kSettleFrames + 2 * kRounds * kChangeEvery)).c_str());
    g_clock = 1000;
    SetPlatformTimerSource(&PlayClock);
    g_play = &run;
    RestartLog();
    RunApplication("--start-surface=ho_study", &PlayInit, &zandor_interactive::GameSystemEvent, &PlayDraw,
                   &PlayUpdate, &zandor_interactive::GameShutdown, true);
    g_play = nullptr;
    SetPlatformTimerSource(nullptr);
    EngineServices() = TEngineServices();
    ClearSettings();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
    return run;
}

void BM_AutosaveDuringPlay(benchmark::State& state)
{
    PlayRun run;
    for (auto _ : state)
        run = PlayInTheStudy();
    if (!run.done || run.with.size() != std::size_t(kRounds) || run.without.size() != std::size_t(kRounds)) {
        state.SkipWithError("the study did not run its frames");
        return;
    }
    if (run.wrong != 0) {
        state.SkipWithError("the autosave did not write as it should");
        return;
    }
    bench::Interleaved result;
    result.side = run.with;
    result.baseline = run.without;
    for (int i = 0; i < kRounds; ++i)
        result.ratios.push_back(run.with[std::size_t(i)] / run.without[std::size_t(i)]);
    result.Report(state);
    state.counters["autosave_ms_per_frame"] =
        bench::Interleaved::Quantile(run.with, 0.5) / kChangeEvery * 1000;
    state.counters["no_autosave_ms_per_frame"] =
        bench::Interleaved::Quantile(run.without, 0.5) / kChangeEvery * 1000;
}
BENCHMARK(BM_AutosaveDuringPlay)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
