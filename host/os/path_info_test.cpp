/*
 * Checks path normalising and file queries against the real file system, with temporary folders
 * for the cases that need files. The text-only cases use paths that need not exist.
 */
#include "host/os/path_info.h"

#include "host/os/directory.h"
#include "host/os/folder_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::os {
namespace {

using testing::TempFolder;

TEST(HostPathInfo, AbsolutePathNormalisesByText)
{
    const std::string current = CurrentDirectory();
    struct Case
    {
        const char* path;
        std::string absolute;
    };
    // In the first case ".." takes back "b", while "." and the empty segment between the two
    // slashes are skipped, which leaves a, c, d and e.
    const Case cases[] = {
        {"/a/b/../c/./d//e", "/a/c/d/e"},
        {"/..", "/"},
        {"/", "/"},
        {"x/y/..", current == "/" ? "/x" : current + "/x"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AbsolutePath(c.path), c.absolute) << c.path;
}

TEST(HostPathInfo, CanonicalPathResolvesLinksAndFallsBackForMissingPaths)
{
    TempFolder temp;
    temp.Write("real/file.txt", "x");
    std::filesystem::create_directory_symlink(temp.Path() + "/real", temp.Path() + "/link");
    // The expected value is resolved as well, since the temporary folder's own path may contain
    // links.
    const std::string real = CanonicalPath(temp.Path() + "/real");
    EXPECT_EQ(CanonicalPath(temp.Path() + "/link"), real);
    EXPECT_EQ(CanonicalPath(temp.Path() + "/link/../link"), real);
    // With no such folder the text alone decides, and ".." drops "x".
    EXPECT_EQ(CanonicalPath("/no-such/x/../y"), "/no-such/y");
}

TEST(HostPathInfo, ExistenceSizeAndAccessOfFilesAndFolders)
{
    TempFolder temp;
    temp.Write("five.bin", "12345");
    temp.Write("locked.bin", "x");
    const std::string five = temp.Path() + "/five.bin";
    const std::string locked = temp.Path() + "/locked.bin";
    chmod(locked.c_str(), 0444);
    EXPECT_TRUE(PathExists(five));
    EXPECT_FALSE(IsFolder(five));
    EXPECT_TRUE(IsFolder(temp.Path()));
    EXPECT_EQ(FileSize(five), 5);
    EXPECT_EQ(FileSize(temp.Path() + "/missing"), -1);
    EXPECT_TRUE(CanRead(five));
    EXPECT_TRUE(CanReadWrite(five));
    EXPECT_TRUE(CanRead(locked));
    // Root passes every access test, so only an unprivileged run sees the lock.
    if (geteuid() != 0) {
        EXPECT_FALSE(CanReadWrite(locked));
    }
    EXPECT_FALSE(CanRead(temp.Path() + "/missing"));
    EXPECT_TRUE(RemoveFile(five));
    // The file is already gone, so the second unlink fails.
    EXPECT_FALSE(RemoveFile(five));
    EXPECT_FALSE(PathExists(five));
}

} // namespace
} // namespace host::os
