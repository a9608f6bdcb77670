/*
 * Checks the engine's file handles over the storage they can stand on: growing "buffer:" blocks,
 * memory registered under a name, and files on disk. Tests that open something use the fixture,
 * which gives them a fresh game folder and an empty index. The rename test also shares two globals
 * with a sync observer, which notes what the saved name holds at the moment of each sync.
 */
#include "core/platform/file.h"

#include "core/platform/file_test_support.h"
#include "host/os/path_info.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace QL50 {
namespace {

using FileHandle = testing::FileLayerTest;

// A handle that was never opened and a null handle give the same answers: zero counts, position -1
// and end of file, so a loop that reads until end of file still stops.
TEST(FileHandleClosed, EveryOperationIsSafeAndReportsNothing)
{
    TFile file;
    char byte = 'x';
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.Write(&byte, 1), 0u);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_TRUE(file.IsEOF());
    EXPECT_EQ(file.GetBuffer(), nullptr);
    file.Seek(3, kSeekStart);
    file.Unget();
    file.Close();

    EXPECT_EQ(FileOpen(nullptr, kFileRead), nullptr);
    EXPECT_EQ(FileRead(nullptr, &byte, 1), 0u);
    EXPECT_EQ(FileWrite(nullptr, &byte, 1), 0u);
    EXPECT_EQ(FileTell(nullptr), -1);
    EXPECT_EQ(FileGetc(nullptr), -1);
    EXPECT_EQ(FileIsEOF(nullptr), 1);
    EXPECT_EQ(FileIsClosed(nullptr), 1);
    FileSeek(nullptr, 0, kSeekStart);
    FileUngetc(nullptr);
    FileClose(nullptr);
}

// The engine numbers current, start, end as 0, 1, 2, while C libraries commonly put start first,
// so a raw SEEK_SET would be taken as a move from the current position. Unknown origins give -1.
TEST(FileSeekOrigins, LibraryOriginsTranslateToTheEngineNumbering)
{
    EXPECT_EQ(SeekOriginFromC(SEEK_SET), kSeekStart);
    EXPECT_EQ(SeekOriginFromC(SEEK_CUR), kSeekCurrent);
    EXPECT_EQ(SeekOriginFromC(SEEK_END), kSeekEnd);
    EXPECT_EQ(SeekOriginFromC(99), -1);
    EXPECT_EQ(kSeekCurrent, 0);
    EXPECT_EQ(kSeekStart, 1);
    EXPECT_EQ(kSeekEnd, 2);
}

TEST_F(FileHandle, ABufferGrowsAsItIsWrittenAndReadsBack)
{
    TFile file;
    ASSERT_TRUE(file.Open("buffer:", kFileWrite));
    EXPECT_FALSE(file.IsEOF());
    std::string expected;
    // The pieces are 7, 8 or 9 bytes long, depending on the digits: 10 * 7 + 90 * 8 + 100 * 9 =
    // 1690 bytes.
    for (int i = 0; i < 200; ++i) {
        const std::string piece = "line " + std::to_string(i) + "\n";
        ASSERT_EQ(file.Write(piece.data(), static_cast<unsigned>(piece.size())), piece.size());
        expected += piece;
    }
    ASSERT_EQ(file.GetSize(), expected.size());
    EXPECT_EQ(std::string(static_cast<const char*>(file.GetBuffer()), expected.size()), expected);

    // Writing inside the content overwrites it without growing the size.
    file.Seek(0, kSeekStart);
    ASSERT_EQ(file.Write("LINE", 4), 4u);
    EXPECT_EQ(file.GetSize(), expected.size());
    file.Seek(0, kSeekStart);
    char head[6] = {};
    EXPECT_EQ(file.Read(head, 5), 5u);
    EXPECT_STREQ(head, "LINE ");

    // Every "buffer:" is a new, empty one.
    TFile other;
    ASSERT_TRUE(other.Open("buffer:", kFileRead));
    EXPECT_EQ(other.GetSize(), 0u);
    EXPECT_FALSE(other.Open("Buffer:", kFileRead));
}

TEST_F(FileHandle, ARegisteredMemoryBlockReadsOnlyAndEndsAtItsSize)
{
    static const char block[] = "memory";
    // Size 6 leaves out the array's terminator. The array is static, so its address stays valid
    // until TearDown clears the index.
    RegisterMemoryFile("Blocks/Mem.bin", block, 6);
    TFile file;
    EXPECT_FALSE(file.Open("blocks/mem.bin", kFileWrite));
    EXPECT_FALSE(file.Open("blocks/mem.bin", kFileUpdate));
    ASSERT_TRUE(file.Open("blocks/MEM.bin", kFileRead));
    char text[7] = {};
    EXPECT_EQ(file.Read(text, 6), 6u);
    EXPECT_STREQ(text, "memory");
    EXPECT_TRUE(file.IsEOF());
    EXPECT_EQ(file.Write("x", 1), 0u);
    // Two bytes before the end of 6 is position 4, the 'r' of "memory".
    file.Seek(-2, kSeekEnd);
    EXPECT_FALSE(file.IsEOF());
    EXPECT_EQ(FileGetc(&file), 'r');
}

// Every kind clamps a seek to its data; before position 0 it stays at 0.
TEST_F(FileHandle, SeeksAreClampedToTheDataForEveryKind)
{
    static const char block[] = "0123456789";
    RegisterMemoryFile("ten.bin", block, 10);
    Write("user/ten.txt", "0123456789");
    struct Seek
    {
        long offset;
        int origin;
        long position;
    };
    // The order of the rows matters, since a seek from the current position starts where the row
    // before it ended: 4 + 3 = 7, then 10 - 2 = 8, then 8 - 20 is clamped to 0. The unknown origin
    // in the last row leaves the position at 7.
    const Seek seeks[] = {
        {4, kSeekStart, 4},    {3, kSeekCurrent, 7},      {-2, kSeekEnd, 8},    {-20, kSeekCurrent, 0},
        {-1, kSeekStart, 0},   {-11, kSeekEnd, 0},        {25, kSeekStart, 10}, {5, kSeekEnd, 10},
        {-3, kSeekCurrent, 7}, {2, 7 /* no origin */, 7},
    };
    for (const char* path : {"ten.bin", "user:ten.txt", "buffer:"}) {
        TFile file;
        ASSERT_TRUE(file.Open(path, kFileRead)) << path;
        // A new buffer is empty, so it gets the same ten bytes here; it takes them although it was
        // opened for reading.
        if (std::strcmp(path, "buffer:") == 0)
            file.Write(block, 10);
        for (const Seek& seek : seeks) {
            file.Seek(seek.offset, seek.origin);
            EXPECT_EQ(file.Tell(), seek.position) << path << " " << seek.offset << "/" << seek.origin;
        }
        file.Seek(0, kSeekStart);
        file.Unget();
        EXPECT_EQ(file.Tell(), 0) << path;
        EXPECT_EQ(FileGetc(&file), '0') << path;
    }
}

TEST_F(FileHandle, UngetStepsBackOneByte)
{
    static const char block[] = "ab";
    RegisterMemoryFile("ab.bin", block, 2);
    Write("user/ab.txt", "ab");
    for (const char* path : {"ab.bin", "user:ab.txt"}) {
        TFile* file = FileOpen(path, kFileRead);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(FileGetc(file), 'a');
        FileUngetc(file);
        EXPECT_EQ(FileGetc(file), 'a');
        EXPECT_EQ(FileGetc(file), 'b');
        EXPECT_EQ(FileGetc(file), -1);
        EXPECT_EQ(FileIsEOF(file), 1) << path;
        // The failed read left the position at 2, so one step back lands on 'b' again.
        FileUngetc(file);
        EXPECT_EQ(FileGetc(file), 'b') << path;
        EXPECT_EQ(FileIsClosed(file), 0);
        FileClose(file);
    }
}

// The last part runs only where /dev/full can be opened, as on Linux; elsewhere the test ends with
// the closed handle.
TEST_F(FileHandle, AFlushTellsWhetherTheWrittenBytesReachedTheSystem)
{
    TFile file;
    ASSERT_TRUE(file.Open("user:flushed.dat", kFileWrite));
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_FALSE(file.Flush());
    // A full device takes the bytes into the stream's buffer, and only the
    // flush tells that they went nowhere.
    if (file.Open("::/dev/full", kFileWrite)) {
        EXPECT_EQ(file.Write("abc", 3), 3u);
        EXPECT_FALSE(file.Flush());
    }
}

// What each sync found: the kind, and whether the saved name already
// named the new file.
std::vector<std::string> g_syncs;
std::string g_savedPath;

// Reads the first byte under the saved name: 'n' means "new" is in place, while the 'o' of "old",
// or no file, counts as before. Only the first word of the note is kept, so what follows it does
// not enter the comparison.
void NoteSync(const std::string& what)
{
    std::FILE* saved = std::fopen(g_savedPath.c_str(), "rb");
    char first = 0;
    const bool isNew = saved != nullptr && std::fread(&first, 1, 1, saved) == 1 && first == 'n';
    if (saved != nullptr)
        std::fclose(saved);
    g_syncs.push_back(what.substr(0, what.find(' ')) + (isNew ? " after" : " before"));
}

TEST_F(FileHandle, AFileRenamedIntoPlaceIsOnTheDiskBeforeTheRenameAndTheFolderAfterIt)
{
    // Written before the observer is set, so syncs of the old file are not recorded.
    ASSERT_TRUE(WriteFile("user:save.dat", "old"));
    g_savedPath = Game("user/save.dat");
    g_syncs.clear();
    host::os::SetSyncObserver(&NoteSync);
    TFile file;
    ASSERT_TRUE(file.Open("user:save.dat.tmp", kFileWrite));
    EXPECT_EQ(file.Write("new", 3), 3u);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_TRUE(FileRename("user:save.dat.tmp", "user:save.dat"));
    host::os::SetSyncObserver(nullptr);
    EXPECT_EQ(g_syncs, (std::vector<std::string>{"file before", "folder after"}));
    EXPECT_EQ(ReadAll("user:save.dat"), "new");
}

TEST_F(FileHandle, DiskModesCreateTruncateAppendAndUpdate)
{
    EXPECT_TRUE(WriteFile("user:log.txt", "first"));
    EXPECT_TRUE(WriteFile("user:log.txt", "+more", kFileAppend));
    EXPECT_EQ(ReadAll("user:log.txt"), "first+more");
    // Update starts at the first byte and does not truncate: "FI" replaces two bytes and
    // "rst+more" stays.
    EXPECT_TRUE(WriteFile("user:log.txt", "FI", kFileUpdate));
    EXPECT_EQ(ReadAll("user:log.txt"), "FIrst+more");
    EXPECT_TRUE(WriteFile("user:log.txt", "new"));
    EXPECT_EQ(ReadAll("user:log.txt"), "new");
    EXPECT_FALSE(WriteFile("user:missing.txt", "x", kFileUpdate));
    EXPECT_EQ(TFile::Create("user:missing.txt", kFileRead), nullptr);
    EXPECT_NE(TFile::Create("user:log.txt", kFileRead), nullptr);
}

// The relative paths are found because SetUp made the game folder the current directory. Letter
// case and backslashes do not have to match the spelling on disk.
TEST_F(FileHandle, ReadingAPlainPathNeedsNoIndex)
{
    Write("Loose/Plain.TXT", "plain");
    EXPECT_EQ(ReadAll("::loose/plain.txt"), "plain");
    EXPECT_EQ(ReadAll(str("::") + Game("LOOSE/plain.txt").c_str()), "plain");
    EXPECT_EQ(ReadAll("::loose\\Plain.txt"), "plain");
    EXPECT_EQ(ReadAll("::loose/missing.txt"), "<closed>");
}

} // namespace
} // namespace QL50
