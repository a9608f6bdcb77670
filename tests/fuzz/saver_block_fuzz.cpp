// The screensaver's appended block: header, index, settings items and the
// embedded files. Whatever the block says, every file it names is extracted
// inside the cache folder or not at all.
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_cache.h"
#include "tests/fuzz/work_folder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Writes the input to disk as a screensaver file, reads it back as a block and extracts what the
// block names into a cache folder beside it. Files with fixed names come first, then the picture,
// which is only read into memory, then the numbered additional files. CheckInside tests the paths
// that extraction reports, and a listing of the work folder shows that nothing landed next to the
// cache. A failed check aborts the process, so the run stops at the input that caused it.
#define SAVER_FUZZ_CHECK(condition)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);          \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

namespace {

const std::string& WorkFolder()
{
    return fuzz_files::WorkFolder("saver_block_fuzz");
}

// The path is the cache folder, a slash and one name that is neither "."
// nor "..", and what is there is a plain file.
void CheckInside(const std::string& cache, const std::string& path)
{
    // The slash is part of the comparison, so a sibling such as "cache2/a" fails. A path shorter
    // than the prefix fails as well, which keeps the substr below within range.
    SAVER_FUZZ_CHECK(path.compare(0, cache.size() + 1, cache + "/") == 0);
    const std::string name = path.substr(cache.size() + 1);
    SAVER_FUZZ_CHECK(saver::IsSafeFileName(name));
    // symlink_status does not follow links, so a symbolic link to a plain file is refused here.
    SAVER_FUZZ_CHECK(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
    // Both sides are resolved, so a link higher up in the path cannot cause a false mismatch.
    SAVER_FUZZ_CHECK(std::filesystem::canonical(path).parent_path() == std::filesystem::canonical(cache));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = WorkFolder() + "/input.scr";
    {
        // The inner scope closes the stream, so all bytes are flushed before Read opens the file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string cache = WorkFolder() + "/cache";
    saver::SaverBlock block;
    if (block.Read(file, 0) == saver::SaverBlock::Status::kRead) {
        SAVER_FUZZ_CHECK(!block.FolderName().empty());
        const saver::SaverCache saverCache(cache);
        std::string path, problem;
        const struct
        {
            const char* entry;
            const char* name;
        } named[] = {{"MainSWF", "scrnsave.swf"}, {"AltSWF1", "scrnsave.alt1"}, {"AltSWF2", "scrnsave.alt2"},
                     {"AltPRV", "scrnsave.prv"},  {"SetSWF", "scrnsave.sws"},   {"DTC", "scrnsave.dtc"}};
        for (const auto& n : named)
            if (const saver::FileEntry* entry = block.Find(n.entry))
                if (saverCache.Extract(block, *entry, n.name, path, problem) ==
                    saver::SaverCache::Result::kWritten)
                    CheckInside(cache, path);
        // The result is ignored: a refused picture is acceptable, and no path comes out of it to
        // check.
        if (const saver::FileEntry* picture = block.Find("SetBMP")) {
            std::string bytes;
            block.ReadEntry(*picture, bytes, problem);
        }
        // Numbers start at 1 and the first gap ends the walk: with entries 1, 2 and 4, the last is
        // not visited.
        for (unsigned number = 1; number <= 16; ++number) {
            const saver::FileEntry* entry = block.FindAdditional(number);
            if (!entry)
                break;
            // These names come from the input, unlike the fixed ones above.
            if (!saver::IsSafeFileName(entry->fileName))
                continue;
            const saver::SaverCache::Result result =
                saverCache.Extract(block, *entry, entry->fileName, path, problem);
            if (result == saver::SaverCache::Result::kWritten || result == saver::SaverCache::Result::kReused)
                CheckInside(cache, path);
        }
        // Nothing but the cache folder was written.
        for (const auto& item : std::filesystem::directory_iterator(WorkFolder()))
            SAVER_FUZZ_CHECK(item.path().filename() == "input.scr" || item.path().filename() == "cache");
        std::string ignored;
        // The work folder lasts as long as the process, so the cache is removed after each block
        // that was read, to keep its files from reaching the next input.
        saverCache.Remove(ignored);
    }
    std::remove(file.c_str());
    return 0;
}
