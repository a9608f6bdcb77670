/*
 * Checks listing, creating, removing and changing folders against real ones on disk. Each test
 * works in its own TempFolder, and the listing tests turn the entries into one line of text, so
 * that order, names and folder flags are compared at once.
 */
#include "host/os/directory.h"

#include "host/os/folder_test_support.h"
#include "host/os/path_info.h"

#include <gtest/gtest.h>

namespace host::os {
namespace {

using testing::TempFolder;

// Puts "/" after folders and a space after every entry, so a listing of a file and a folder reads
// "A.txt sub/ ".
std::string Names(const std::vector<FolderEntry>& entries)
{
    std::string text;
    for (const FolderEntry& entry : entries)
        text += entry.name + (entry.isDirectory ? "/ " : " ");
    return text;
}

TEST(HostFolders, ListingIsSortedAndSkipsTheDotEntries)
{
    TempFolder temp;
    temp.Write("b.txt", "b");
    temp.Write("A.txt", "a");
    temp.Write("sub/inner.txt", "x");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(temp.Path(), entries));
    // Byte order puts "A" (65) before "b" (98), and inner.txt is absent because listing does not
    // descend.
    EXPECT_EQ(Names(entries), "A.txt b.txt sub/ ");
}

TEST(HostFolders, NamesThatDifferOnlyInCaseAreListedOnceFirstInByteOrderWins)
{
    TempFolder temp;
    temp.Write("saves/one.dat", "1");
    temp.Write("Saves/two.dat", "2");
    temp.Write("readme.TXT", "r");
    temp.Write("README.txt", "R");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(temp.Path(), entries));
    // Capitals have the lower byte values, so they win although the lower-case names were written
    // first. The temporary folder must be on a file system that tells letter case apart.
    EXPECT_EQ(Names(entries), "README.txt Saves/ ");
}

TEST(HostFolders, LinksAreListedAsWhatTheyPointTo)
{
    TempFolder temp;
    temp.Write("real/file.txt", "x");
    std::filesystem::create_directory_symlink(temp.Path() + "/real", temp.Path() + "/link");
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ReadFolder(temp.Path(), entries));
    EXPECT_EQ(Names(entries), "link/ real/ ");
}

TEST(HostFolders, AMissingFolderListsNothing)
{
    TempFolder temp;
    // The stale entry shows that a failed read also empties the caller's list.
    std::vector<FolderEntry> entries{{"stale", false}};
    EXPECT_FALSE(ReadFolder(temp.Path() + "/missing", entries));
    EXPECT_TRUE(entries.empty());
}

TEST(HostFolders, CreatingAcceptsAnExistingFolderAndRemovingNeedsItEmpty)
{
    TempFolder temp;
    const std::string folder = temp.Path() + "/made";
    EXPECT_TRUE(CreateFolder(folder));
    EXPECT_TRUE(CreateFolder(folder));
    EXPECT_TRUE(IsFolder(folder));
    // CreateFolder makes one level only, so a missing parent is a failure.
    EXPECT_FALSE(CreateFolder(temp.Path() + "/no/parent"));
    temp.Write("made/file.txt", "x");
    EXPECT_FALSE(RemoveFolder(folder));
    ASSERT_TRUE(RemoveFile(folder + "/file.txt"));
    EXPECT_TRUE(RemoveFolder(folder));
    EXPECT_FALSE(PathExists(folder));
}

TEST(HostFolders, CreatingAPathMakesEveryMissingLevel)
{
    TempFolder temp;
    // The doubled and the trailing slash must not count as levels of their own.
    EXPECT_TRUE(CreateFolders(temp.Path() + "/a/b//c/"));
    EXPECT_TRUE(IsFolder(temp.Path() + "/a/b/c"));
    EXPECT_TRUE(CreateFolders(temp.Path() + "/a/b"));
    temp.Write("file", "x");
    // A regular file in the middle of the path cannot hold a folder.
    EXPECT_FALSE(CreateFolders(temp.Path() + "/file/below"));
    EXPECT_FALSE(CreateFolders(""));
}

TEST(HostFolders, ChangingTheCurrentDirectoryIsSeenByCurrentDirectory)
{
    TempFolder temp;
    const std::string before = CurrentDirectory();
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(ChangeDirectory(temp.Path()));
    // getcwd gives the path with links resolved, so the temporary path is resolved too before
    // comparing.
    EXPECT_EQ(CurrentDirectory(), CanonicalPath(temp.Path()));
    EXPECT_FALSE(ChangeDirectory(temp.Path() + "/missing"));
    EXPECT_FALSE(ChangeDirectory(""));
    // The current directory is shared by the whole process, so it must leave the temporary folder
    // before that is deleted.
    ASSERT_TRUE(ChangeDirectory(before));
}

} // namespace
} // namespace host::os
