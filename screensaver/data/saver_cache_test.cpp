/*
 * Checks extraction into, reuse of and removal from a cache folder on a real file system. The
 * fixture writes a tiny program with a block behind it into a temporary folder, reads the block
 * back and keeps its main entry, so a test starts with a good block and no cache folder. The tests
 * then change the disk between calls, with edited files, links, a pipe or a damaged block, and
 * look at the result code and at what is left. Name encoding and the cache root are tested apart,
 * with a made-up environment.
 */
#include "screensaver/data/saver_cache.h"

#include "host/os/directory.h"
#include "host/os/folder_test_support.h"
#include "screensaver/data/saver_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>

namespace saver {
namespace {

using Result = SaverCache::Result;

// Uses lstat, so a link is reported as a link and not as what it points to. For a missing path the
// zeroed result stays, and the mode checks fail on it.
struct stat Stat(const std::string& path)
{
    struct stat info = {};
    lstat(path.c_str(), &info);
    return info;
}

class SaverCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The block directly follows the program image, so the image's size is the offset it is
        // read from below.
        ASSERT_TRUE(
            testing::WriteBytes(m_program, testing::TinyElf() + testing::TestBlock(testing::TestContent())));
        ASSERT_EQ(m_block.Read(m_program, testing::kTinyElfSize), SaverBlock::Status::kRead)
            << m_block.Problem();
        // Extract dereferences this pointer, so a block without the entry must stop the test here.
        m_main = m_block.Find("MainSWF");
        ASSERT_NE(m_main, nullptr);
    }

    Result Extract(const std::string& name = "scrnsave.swf")
    {
        m_problem.clear();
        return m_cache.Extract(m_block, *m_main, name, m_path, m_problem);
    }

    host::os::testing::TempFolder m_folder;
    std::string m_program = m_folder.Path() + "/saver.scr";
    // The last two components count as the program's own and "cache" before them as the user's
    // base. None of the three exists yet, so the first extraction has to make them all.
    std::string m_cacheFolder = m_folder.Path() + "/cache/velmor6-screensaver/Test Saver";
    SaverBlock m_block;
    const FileEntry* m_main = nullptr;
    SaverCache m_cache{m_cacheFolder};
    std::string m_path, m_problem;
};

TEST_F(SaverCacheTest, WritesPrivatelyThenReusesThenRewritesAChangedFile)
{
    ASSERT_EQ(Extract(), Result::kWritten) << m_problem;
    EXPECT_EQ(m_path, m_cacheFolder + "/scrnsave.swf");
    EXPECT_EQ(testing::ReadBytes(m_path), "main movie");
    EXPECT_EQ(Stat(m_cacheFolder).st_mode & 0777, 0700u);
    EXPECT_EQ(Stat(m_folder.Path() + "/cache").st_mode & 0777, 0700u);
    EXPECT_EQ(Stat(m_path).st_mode & 0777, 0600u);

    // An unchanged file is kept as it is, its time included.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // A time far in the past shows a file written again in place, and the inode number shows a new
    // file renamed over it.
    ASSERT_EQ(utimensat(AT_FDCWD, m_path.c_str(), old, 0), 0);
    const ino_t inode = Stat(m_path).st_ino;
    EXPECT_EQ(Extract(), Result::kReused);
    EXPECT_EQ(Stat(m_path).st_mtime, 1000000000);
    EXPECT_EQ(Stat(m_path).st_ino, inode);

    // One text is longer, one has the same ten bytes in length but other letters, and one is
    // empty. The second would pass a check of the size alone.
    for (const char* changed : {"main movie!", "MAIN MOVIE", ""}) {
        ASSERT_TRUE(testing::WriteBytes(m_path, changed));
        EXPECT_EQ(Extract(), Result::kWritten) << changed;
        EXPECT_EQ(testing::ReadBytes(m_path), "main movie");
    }
    // Nothing but the file is left in the folder.
    std::vector<host::os::FolderEntry> entries;
    // A temporary file left over from one of the four writes would be a second entry here.
    ASSERT_TRUE(host::os::ReadFolder(m_cacheFolder, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "scrnsave.swf");
}

TEST_F(SaverCacheTest, UnreadableTargetsAndLinksAreReplacedNotFollowed)
{
    ASSERT_EQ(Extract(), Result::kWritten);
    const std::string outside = m_folder.Path() + "/outside.txt";
    ASSERT_TRUE(testing::WriteBytes(outside, "keep me"));

    // A link to a file outside, a link to nothing, a pipe that cannot be
    // read as a file: each counts as changed and is replaced by the file.
    const std::map<std::string, std::function<void()>> targets = {
        {"link out", [&] { ASSERT_EQ(symlink(outside.c_str(), m_path.c_str()), 0); }},
        {"dangling link", [&] { ASSERT_EQ(symlink("/nonexistent/x", m_path.c_str()), 0); }},
        {"pipe", [&] { ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0); }},
    };
    for (const auto& [name, make] : targets) {
        SCOPED_TRACE(name);
        // The file from the round before makes room first, as symlink and mkfifo fail on a name
        // that is taken.
        ASSERT_EQ(unlink(m_path.c_str()), 0);
        make();
        // Opening a pipe for reading normally waits for a writer, and none comes here, so a plain
        // open of the target would hang this test.
        EXPECT_EQ(Extract(), Result::kWritten) << m_problem;
        EXPECT_TRUE(S_ISREG(Stat(m_path).st_mode));
        EXPECT_EQ(testing::ReadBytes(m_path), "main movie");
        EXPECT_EQ(testing::ReadBytes(outside), "keep me");
    }
}

TEST_F(SaverCacheTest, TargetThatCannotBeReplacedIsNamed)
{
    // A rename cannot put a file over a folder, so the write fails at its last step and the
    // problem must name the target.
    ASSERT_TRUE(host::os::CreateFolders(m_cacheFolder + "/scrnsave.swf/inside"));
    EXPECT_EQ(Extract(), Result::kFailed);
    EXPECT_NE(m_problem.find("cannot write " + m_cacheFolder + "/scrnsave.swf"), std::string::npos)
        << m_problem;

    // A cache folder that is a link to somewhere else is not written into.
    const std::string elsewhere = m_folder.Path() + "/elsewhere";
    ASSERT_TRUE(host::os::CreateFolders(elsewhere));
    // Here the link is the last component, one of the program's own, and so must be refused and
    // not followed.
    SaverCache linked(m_folder.Path() + "/linked");
    ASSERT_EQ(symlink(elsewhere.c_str(), linked.Folder().c_str()), 0);
    EXPECT_EQ(linked.Extract(m_block, *m_main, "scrnsave.swf", m_path, m_problem), Result::kFailed);
    std::vector<host::os::FolderEntry> entries;
    ASSERT_TRUE(host::os::ReadFolder(elsewhere, entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(SaverCacheTest, BytesThatDoNotMatchTheirDigestAreNotKept)
{
    std::string file = testing::ReadBytes(m_program);
    // One letter of the stored movie changes and the length stays. The block was read before that,
    // so its entry and digest are still the old ones while the bytes on disk no longer match.
    file[file.find("main movie")] = 'M';
    ASSERT_TRUE(testing::WriteBytes(m_program, file));
    EXPECT_EQ(Extract(), Result::kDamaged);
    EXPECT_EQ(m_problem, "MainSWF does not match its digest");
    std::vector<host::os::FolderEntry> entries;
    ASSERT_TRUE(host::os::ReadFolder(m_cacheFolder, entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(SaverCacheTest, RemovingTakesLinksButNotWhatTheyPointTo)
{
    ASSERT_EQ(Extract(), Result::kWritten);
    const std::string outside = m_folder.Path() + "/outside";
    ASSERT_TRUE(host::os::CreateFolders(outside + "/deep"));
    ASSERT_TRUE(testing::WriteBytes(outside + "/deep/file", "keep me"));
    ASSERT_TRUE(host::os::CreateFolders(m_cacheFolder + "/sub/subsub"));
    ASSERT_TRUE(testing::WriteBytes(m_cacheFolder + "/sub/subsub/f", "x"));
    // The link lies inside the tree and leads to a folder with content, so a removal that followed
    // it would delete "keep me".
    ASSERT_EQ(symlink(outside.c_str(), (m_cacheFolder + "/sub/link").c_str()), 0);

    std::string problem;
    EXPECT_TRUE(m_cache.Remove(problem)) << problem;
    EXPECT_NE(access(m_cacheFolder.c_str(), F_OK), 0);
    EXPECT_EQ(testing::ReadBytes(outside + "/deep/file"), "keep me");
    EXPECT_TRUE(m_cache.Remove(problem)); // nothing there is nothing to do

    // The cache folder itself a link: the link goes, its target stays.
    ASSERT_EQ(symlink(outside.c_str(), m_cacheFolder.c_str()), 0);
    EXPECT_TRUE(m_cache.Remove(problem)) << problem;
    EXPECT_EQ(testing::ReadBytes(outside + "/deep/file"), "keep me");
}

TEST(SaverCacheFolders, FolderNameIsOneComponentAndRootFollowsTheEnvironment)
{
    const struct
    {
        const char* name;
        const char* encoded;
    } names[] = {
        {"Velmor6 Sample Saver", "Velmor6 Sample Saver"},
        {"a/b", "a%2Fb"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"50% off", "50%25 off"},
        {"back\\slash", "back%5Cslash"},
        {"caf\xc3\xa9", "caf%C3%A9"},
    };
    // In ".." one encoded dot is enough to stop it meaning the parent folder. The percent sign is
    // encoded too, so a folder named "a%2Fb" does not end up with the name of "a/b".
    for (const auto& n : names)
        EXPECT_EQ(EncodeFolderName(n.name), n.encoded);

    std::map<std::string, std::string> variables;
    // The map is captured by reference, so later assignments are seen, and a name not yet in it
    // reads as "", just like an unset variable.
    const Environment environment = [&](const std::string& name) { return variables[name]; };
    EXPECT_EQ(CacheRoot(environment), "");
    variables["HOME"] = "/home/u";
    EXPECT_EQ(CacheRoot(environment), "/home/u/.cache/velmor6-screensaver");
    variables["XDG_CACHE_HOME"] = "relative/cache";
    EXPECT_EQ(CacheRoot(environment), "/home/u/.cache/velmor6-screensaver");
    variables["XDG_CACHE_HOME"] = "/var/cache/u";
    EXPECT_EQ(CacheRoot(environment), "/var/cache/u/velmor6-screensaver");
}

} // namespace
} // namespace saver
