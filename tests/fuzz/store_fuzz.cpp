// The settings store on a damaged database file: the file is opened (moved
// aside when it is no store), its views are walked and read, written and
// removed, and the changes committed. Nothing may hang, crash or leave the
// store unusable: a write refused says why, and a second open finds what
// the first committed.
#include "host/store/store.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/work_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const std::string& WorkFolder()
{
    return fuzz_files::WorkFolder("store_fuzz");
}

// Walks the views below one, a few levels and a few views wide, reading a
// key of each.
void Walk(host::store::Store& store, host::store::ViewId view, int depth,
          std::vector<host::store::ViewId>& seen)
{
    if (depth > 4 || seen.size() > 64)
        return;
    host::store::Bytes value;
    store.Get(view, "key", value);
    for (const char* name : {"savers", "desktop", "install", "users", "globals", "FlashVars"})
        if (const host::store::ViewId found = store.FindView(view, name)) {
            seen.push_back(found);
            Walk(store, found, depth + 1, seen);
        }
    const std::vector<host::store::ViewId> items = store.Items(view);
    for (size_t i = 0; i < items.size() && i < 8; ++i) {
        seen.push_back(items[i]);
        Walk(store, items[i], depth + 1, seen);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace host::store;
    std::error_code ignored;
    for (const auto& item : std::filesystem::directory_iterator(WorkFolder(), ignored))
        std::filesystem::remove_all(item.path(), ignored);
    const std::string path = WorkFolder() + "/store.db";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    bool committed = false;
    {
        Store store;
        QL_FUZZ_CHECK(store.Open(path, WorkFolder() + "/store.db.good"));
        std::vector<ViewId> seen;
        Walk(store, kRootView, 0, seen);
        // A file that may only be read (or says it is of a later format)
        // opens for reading: every write is refused, with its reason.
        const ViewId made = store.MakeView(kRootView, "fuzz");
        if (made == 0) {
            QL_FUZZ_CHECK(!store.LastError().empty());
            return 0;
        }
        QL_FUZZ_CHECK(store.Put(store.AddItem(made), "key", Bytes{1, 2, 3}));
        for (ViewId view : seen)
            store.Put(view, "key", Bytes{4});
        if (!seen.empty())
            store.RemoveView(seen.front());
        committed = store.Commit();
        QL_FUZZ_CHECK(committed || !store.LastError().empty());
    }
    // What a commit kept is there at the next open.
    Store again;
    QL_FUZZ_CHECK(again.Open(path));
    if (committed)
        QL_FUZZ_CHECK(again.FindView(kRootView, "fuzz") != 0);
    return 0;
}
