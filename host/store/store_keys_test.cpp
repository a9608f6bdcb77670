/*
 * Commits a small tree of views through Store, then checks which keys ReadViewKeys finds in the
 * closed file.
 */
#include "host/store/store.h"
#include "host/store/store_keys.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace host::store {
namespace {

TEST(StoreKeys, AViewsKeysAreReadInByteOrder)
{
    char pattern[] = "/tmp/ql_store_keys_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/store.db";
    {
        Store store;
        ASSERT_TRUE(store.Open(path));
        const ViewId saver = store.MakeView(store.MakeView(kRootView, "savers"), "Test");
        const ViewId vars = store.MakeView(saver, "FlashVars");
        // Added out of order on purpose: by bytes the empty key comes first and "Zed" (Z is 0x5A)
        // precedes "alpha" (a is 0x61).
        for (const char* key : {"name", "Zed", "alpha", ""})
            store.Put(vars, key, Bytes{'v'});
        store.Put(saver, "ScaleMode", Bytes{'x'});
        ASSERT_TRUE(store.Commit());
    }
    EXPECT_EQ(ReadViewKeys(path, {"savers", "Test", "FlashVars"}),
              (std::vector<std::string>{"", "Zed", "alpha", "name"}));
    EXPECT_EQ(ReadViewKeys(path, {"savers", "Test"}), (std::vector<std::string>{"ScaleMode"}));
    // This view exists but holds only a subview, no rows; the next path breaks off at its second
    // name.
    EXPECT_TRUE(ReadViewKeys(path, {"savers"}).empty());
    EXPECT_TRUE(ReadViewKeys(path, {"savers", "Other", "FlashVars"}).empty());
    EXPECT_TRUE(ReadViewKeys(std::string(pattern) + "/missing.db", {"savers"}).empty());
    // The file goes first, as rmdir removes only an empty folder.
    unlink(path.c_str());
    rmdir(pattern);
}

} // namespace
} // namespace host::store
