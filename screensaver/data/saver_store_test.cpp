/*
 * Exercises the settings store through its public routines on real files in a temporary folder.
 * The tests cover values kept apart by view, private permissions, a path that cannot be made,
 * recovery from a damaged database and the choice of the store's path. Each routine opens and
 * closes the store itself, so a value read back has been through the file.
 */
#include "screensaver/data/saver_store.h"

#include "host/os/folder_test_support.h"
#include "host/store/store_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>

namespace saver {
namespace {

// Only the permission bits are kept. info starts zeroed, so a path that cannot be examined gives
// 0, which matches neither mode expected below.
unsigned Mode(const std::string& path)
{
    struct stat info = {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(SaverStore, ValuesKeptPerScreensaverInAPrivateStore)
{
    host::os::testing::TempFolder folder;
    const std::string store = folder.Path() + "/config/velmor6-screensaver/store.db";

    // Reading a store that is not there finds nothing and makes nothing.
    EXPECT_EQ(ReadStoreText(store, SaverKey("A"), "ResChange"), "");
    EXPECT_NE(access(store.c_str(), F_OK), 0);

    // The same value name goes under A and B with different values, so a mix-up between the views
    // would show in the reads below.
    ASSERT_TRUE(WriteStoreText(store, SaverKey("A"), "ResChange", "1024"));
    ASSERT_TRUE(WriteStoreText(store, FlashVarsKey("A"), "score", "12:30"));
    ASSERT_TRUE(WriteStoreText(store, SaverKey("B"), "ResChange", "800"));
    ASSERT_TRUE(WriteStoreText(store, DesktopKey(), "ScreensaverPath", "/x/y.scr"));
    EXPECT_EQ(Mode(folder.Path() + "/config/velmor6-screensaver"), 0700u);
    EXPECT_EQ(Mode(store), 0600u);

    EXPECT_EQ(ReadStoreText(store, SaverKey("A"), "ResChange"), "1024");
    EXPECT_EQ(ReadStoreText(store, FlashVarsKey("A"), "score"), "12:30");
    EXPECT_EQ(ReadStoreText(store, SaverKey("B"), "ResChange"), "800");
    EXPECT_EQ(ReadStoreText(store, SaverKey("A"), "MouseQuit"), "");
    EXPECT_EQ(ReadStoreText(store, DesktopKey(), "ScreensaverPath"), "/x/y.scr");

    // Removing one screensaver's key takes its movie values with it.
    ASSERT_TRUE(RemoveStoreView(store, SaverKey("A")));
    EXPECT_EQ(ReadStoreText(store, SaverKey("A"), "ResChange"), "");
    EXPECT_EQ(ReadStoreText(store, FlashVarsKey("A"), "score"), "");
    EXPECT_EQ(ReadStoreText(store, SaverKey("B"), "ResChange"), "800");
    // Removing a view that does not exist counts as success, since the wanted state already holds.
    EXPECT_TRUE(RemoveStoreView(store, SaverKey("never there")));
}

TEST(SaverStore, StoreThatCannotBeMadeReadsEmptyAndRefusesWrites)
{
    host::os::testing::TempFolder folder;
    // A plain file stands where the store's folder would have to be, so the folder can be neither
    // opened nor made.
    folder.Write("file", "not a folder");
    const std::string store = folder.Path() + "/file/store.db";
    EXPECT_FALSE(WriteStoreText(store, SaverKey("A"), "ResChange", "1024"));
    EXPECT_EQ(ReadStoreText(store, SaverKey("A"), "ResChange"), "");
    // An empty path is what StorePath gives when the environment names no place; a write must
    // refuse it.
    EXPECT_FALSE(WriteStoreText("", SaverKey("A"), "ResChange", "1024"));
}

// A store whose views loop (a row claiming the root's place below a
// screensaver's view) would make removing that view walk for ever.
TEST(SaverStore, AStoreWhoseViewsLoopIsKeptAsideWithALineAndANewOneStarted)
{
    host::os::testing::TempFolder folder;
    const std::string store = folder.Path() + "/store.db";
    ASSERT_TRUE(WriteStoreText(store, SaverKey("A"), "ResChange", "1024"));
    // The added row has id 0 and A's view as its parent, which closes the loop.
    ASSERT_TRUE(host::store::testing::ExecuteOnFile(
        store, "INSERT INTO views(id, parent) SELECT 0, id FROM views WHERE name = 'A'"));

    ::testing::internal::CaptureStderr();
    // The open moves the damaged file aside and starts an empty store. A's view is not found
    // there, so the removal reports success without walking the loop.
    EXPECT_TRUE(RemoveStoreView(store, SaverKey("A")));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("The settings store " + store + " was damaged: it was kept as " + store + ".damaged"),
              std::string::npos)
        << said;
    EXPECT_EQ(access((store + ".damaged").c_str(), F_OK), 0);
    EXPECT_EQ(ReadStoreText(store, SaverKey("A"), "ResChange"), "");
    EXPECT_TRUE(WriteStoreText(store, SaverKey("A"), "ResChange", "800"));
    EXPECT_EQ(ReadStoreText(store, SaverKey("A"), "ResChange"), "800");
}

TEST(SaverStore, PathFollowsTheEnvironment)
{
    std::map<std::string, std::string> variables;
    // The map is captured by reference, so variables set later are seen by the next call. A name
    // not set yet reads as "".
    const Environment environment = [&](const std::string& name) { return variables[name]; };
    EXPECT_EQ(StorePath(environment), "");
    variables["HOME"] = "/home/u";
    EXPECT_EQ(StorePath(environment), "/home/u/.config/velmor6-screensaver/store.db");
    // HOME is still set here, which shows that an absolute XDG_CONFIG_HOME wins over it.
    variables["XDG_CONFIG_HOME"] = "/etc/u";
    EXPECT_EQ(StorePath(environment), "/etc/u/velmor6-screensaver/store.db");
}

} // namespace
} // namespace saver
