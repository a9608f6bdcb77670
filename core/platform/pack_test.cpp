/*
 * Exercises pack reading from end to end: packs are built as byte strings, written into the test
 * game's folders, indexed with BuildFileIndex and read back by name, while some tests call
 * OpenFlatFilePack, TFlatFileMap or TFileMapHandler directly. A pack has to be on disk before the
 * index is built, because that is when its directory is read. A ReadAll result of "<closed>" marks
 * a name that could not be opened. Together the tests pin down lookup and precedence, broken
 * directories, end-of-file behaviour and mappings that outlive the pack table's own share.
 */
#include "core/platform/pack.h"

#include "core/platform/file_test_support.h"
#include "core/platform/pack_writer_for_tests.h"
#include "host/os/path_info.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace QL50 {
namespace {

using testing::BuildPack;
using testing::PackDirectory;
using testing::PackDirectoryEntry;
using testing::WriteBytes;

using FlatFilePack = testing::FileLayerTest;

TEST_F(FlatFilePack, EntriesAreFoundByTheirLowerCaseNames)
{
    WriteBytes(Game("assets/data.vnp"),
               BuildPack({{"Images/Logo.PNG", "logo"}, {"scripts/a.lua", "return 1"}, {"Empty.txt", ""}}));
    BuildFileIndex();
    EXPECT_EQ(ReadAll("images/logo.png"), "logo");
    EXPECT_EQ(ReadAll("IMAGES/LOGO.png"), "logo");
    EXPECT_EQ(ReadAll("assets/scripts/a.lua"), "return 1");
    EXPECT_EQ(ReadAll("empty.txt"), "");
}

TEST_F(FlatFilePack, APackWithoutEntriesMapsAndAddsNothing)
{
    // Eight bytes in all, the magic and a zero count: the smallest file that still counts as a
    // pack.
    WriteBytes(Game("assets/empty.vnp"), PackDirectory(0, {}));
    TFileIndexMap index;
    EXPECT_TRUE(OpenFlatFilePack(str("::") + Game("assets/empty.vnp").c_str(), index));
    EXPECT_TRUE(index.empty());
}

// Packs open in the byte order B, a, c. The two shared names differ in case and collide only
// because the index ignores case; Loose.txt beats even c, the last pack opened.
TEST_F(FlatFilePack, LaterPacksWinAndLooseFilesWinOverPacks)
{
    WriteBytes(Game("assets/a.vnp"), BuildPack({{"shared.txt", "from a"}, {"only-a.txt", "a"}}));
    WriteBytes(Game("assets/B.vnp"), BuildPack({{"Shared.txt", "from B"}}));
    WriteBytes(Game("assets/c.vnp"), BuildPack({{"loose.txt", "from c"}}));
    Write("assets/Loose.txt", "loose");
    BuildFileIndex();
    // "B.vnp" sorts before "a.vnp" by bytes, so a's entry is the later one.
    EXPECT_EQ(ReadAll("shared.txt"), "from a");
    EXPECT_EQ(ReadAll("only-a.txt"), "a");
    EXPECT_EQ(ReadAll("loose.txt"), "loose");
}

// The match ignores case and may fall anywhere in the name, so a suffix after ".vnp" does no harm.
// Only the asset folder itself is searched: a pack in a subfolder is not opened.
TEST_F(FlatFilePack, AnyNameContainingVnpIsAPackAndOthersAreNot)
{
    WriteBytes(Game("assets/content.vnp.bak"), BuildPack({{"backup.txt", "b"}}));
    WriteBytes(Game("assets/UPPER.VNP"), BuildPack({{"upper.txt", "u"}}));
    WriteBytes(Game("assets/other.pak"), BuildPack({{"other.txt", "o"}}));
    WriteBytes(Game("assets/sub/inner.vnp"), BuildPack({{"inner.txt", "i"}}));
    BuildFileIndex();
    EXPECT_EQ(ReadAll("backup.txt"), "b");
    EXPECT_EQ(ReadAll("upper.txt"), "u");
    EXPECT_EQ(ReadAll("other.txt"), "<closed>");
    EXPECT_EQ(ReadAll("inner.txt"), "<closed>");
}

TEST_F(FlatFilePack, MalformedPacksNeverReadOutsideTheFile)
{
    const std::string good = "GOOD";
    // Directory entries point at offsets measured from the start of the file.
    auto withTail = [&good](int32_t count, std::vector<PackDirectoryEntry> entries) {
        std::string directory = PackDirectory(count, entries);
        return directory + good;
    };
    // 22 bytes: 8 for magic and count, then 1 + 5 + 8 for the entry "g.txt". The offsets given
    // here are dummies, since only the size is wanted; the contents start right behind the
    // directory.
    const int32_t headerOnly = static_cast<int32_t>(PackDirectory(1, {{"g.txt", 0, 0}}).size());
    const int32_t twoEntries =
        static_cast<int32_t>(PackDirectory(2, {{"g.txt", 0, 0}, {"b.txt", 0, 0}}).size());
    // A second entry of the same shape makes 36 bytes; without the five letters of "b.txt" the
    // directory is 31 bytes long, which is where GOOD then starts.
    const int32_t withEmptyName = twoEntries - 5;
    struct Case
    {
        const char* what;
        std::string bytes;
        bool read;
        const char* goodContent;
    };
    // With two named entries the file is 36 + 4 = 40 bytes, so a length of 5 at offset 36 ends one
    // byte too far. The two 0x7fffffff values add up to -2 in wrapped 32-bit arithmetic, which
    // would pass a plain comparison with the file size. A bad entry costs only itself and g.txt
    // stays readable, whereas a bad count or a cut directory refuses the whole pack. With a count
    // of 3, the G of GOOD is taken as a name length of 71 with three bytes left; the cut at 14
    // falls between name and offset.
    const Case cases[] = {
        {"well formed", withTail(1, {{"g.txt", headerOnly, 4}}), true, "GOOD"},
        {"offset beyond the end", withTail(2, {{"g.txt", twoEntries, 4}, {"b.txt", 1000, 4}}), true, "GOOD"},
        {"length beyond the end", withTail(2, {{"g.txt", twoEntries, 4}, {"b.txt", twoEntries, 5}}), true,
         "GOOD"},
        {"negative offset", withTail(2, {{"g.txt", twoEntries, 4}, {"b.txt", -4, 4}}), true, "GOOD"},
        {"negative length", withTail(2, {{"g.txt", twoEntries, 4}, {"b.txt", twoEntries, -1}}), true, "GOOD"},
        {"sum past 2^31", withTail(2, {{"g.txt", twoEntries, 4}, {"b.txt", 0x7fffffff, 0x7fffffff}}), true,
         "GOOD"},
        {"empty name", withTail(2, {{"g.txt", withEmptyName, 4}, {"", withEmptyName, 4}}), true, "GOOD"},
        {"negative count", withTail(-1, {{"g.txt", headerOnly, 4}}), false, "<closed>"},
        {"count beyond the directory", withTail(3, {{"g.txt", twoEntries, 4}, {"b.txt", twoEntries, 4}}),
         false, "<closed>"},
        {"directory cut inside an entry", PackDirectory(1, {{"g.txt", 0, 0}}).substr(0, 14), false,
         "<closed>"},
        {"no count", std::string("VNPK\x01\x00", 6), false, "<closed>"},
        {"wrong magic", "VNPX" + withTail(1, {{"g.txt", headerOnly, 4}}).substr(4), false, "<closed>"},
        {"shorter than the magic", "VNP", false, "<closed>"},
    };
    for (const Case& c : cases) {
        // Rebuilding the index does not by itself drop old names, so without this a g.txt from the
        // case before could answer for a pack that should have been refused.
        ClearFileIndex();
        WriteBytes(Game("assets/test.vnp"), c.bytes);
        // A separate index shows what this one pack adds, before the same file goes through the
        // normal build below.
        TFileIndexMap index;
        EXPECT_EQ(OpenFlatFilePack(str("::") + Game("assets/test.vnp").c_str(), index), c.read) << c.what;
        EXPECT_EQ(index.count("b.txt"), 0u) << c.what;
        EXPECT_EQ(index.count(""), 0u) << c.what;
        BuildFileIndex();
        EXPECT_EQ(ReadAll("g.txt"), c.goodContent) << c.what;
        EXPECT_EQ(ReadAll("b.txt"), "<closed>") << c.what;
    }
}

// Reading exactly up to the end does not raise the flag; a read that comes back short does, even
// if it delivered something. Seek and Unget both clear it.
TEST_F(FlatFilePack, AnEntryReportsItsEndOnlyAfterAReadFindsNothing)
{
    WriteBytes(Game("assets/p.vnp"), BuildPack({{"four.bin", "1234"}}));
    BuildFileIndex();
    TFile file;
    ASSERT_TRUE(file.Open("four.bin", kFileRead));
    char bytes[8] = {};
    EXPECT_EQ(file.Read(bytes, 4), 4u);
    EXPECT_FALSE(file.IsEOF());
    EXPECT_EQ(file.Read(bytes, 1), 0u);
    EXPECT_TRUE(file.IsEOF());
    file.Seek(-1, kSeekEnd);
    EXPECT_FALSE(file.IsEOF());
    // The seek left one byte, so asking for eight returns one and raises the flag. Unget then
    // steps from position 4 back to 3.
    EXPECT_EQ(file.Read(bytes, 8), 1u);
    EXPECT_TRUE(file.IsEOF());
    file.Unget();
    EXPECT_FALSE(file.IsEOF());
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.GetBuffer(), nullptr);
}

// Opening for writing succeeds and must not empty the entry as it would a loose file; the bytes
// are the same afterwards.
TEST_F(FlatFilePack, EntriesOpenForWritingButWriteNothing)
{
    WriteBytes(Game("assets/p.vnp"), BuildPack({{"entry.txt", "entry"}}));
    BuildFileIndex();
    TFile file;
    ASSERT_TRUE(file.Open("entry.txt", kFileWrite));
    EXPECT_EQ(file.Write("xx", 2), 0u);
    file.Close();
    EXPECT_EQ(ReadAll("entry.txt"), "entry");
}

TEST_F(FlatFilePack, ReopeningAPackKeepsOpenEntriesReadable)
{
    const std::string path = Game("assets/live.vnp");
    WriteBytes(path, BuildPack({{"old.txt", "old bytes"}}));
    BuildFileIndex();
    TFile old;
    ASSERT_TRUE(old.Open("old.txt", kFileRead));
    // The pack's place in the pack table. Index entries refer to a pack by this number, so it has
    // to stay the same when the path is opened again.
    const int number = ResolvePath("old.txt", true).pack;

    // The pack is replaced on disk and opened again under the same path.
    host::os::RemoveFile(path);
    // Removing the file first makes this a new one, so the mapping held by old keeps its bytes;
    // truncating in place would pull them away from under it. The new pack is 24 + 5 = 29 bytes,
    // while the stale entry for old.txt asks for 9 bytes at offset 24 and would end at 33.
    WriteBytes(path, BuildPack({{"new.txt", "fresh"}}));
    BuildFileIndex();
    EXPECT_EQ(ResolvePath("new.txt", true).pack, number);
    EXPECT_EQ(ReadAll("new.txt"), "fresh");

    char bytes[16] = {};
    EXPECT_EQ(old.Read(bytes, sizeof bytes), 9u);
    EXPECT_STREQ(bytes, "old bytes");
    // The stale name still points into the new, smaller pack: refused.
    EXPECT_EQ(ReadAll("old.txt"), "<closed>");
}

// Open checks the pack number on both sides, the range against the mapped size (23 bytes here) and
// the kind of location. It does not ask whether the range matches a directory entry, which is why
// the first four bytes, the magic, can be read.
TEST_F(FlatFilePack, LocationsOutsideThePackTableAreRefused)
{
    WriteBytes(Game("assets/p.vnp"), BuildPack({{"a.txt", "a"}}));
    BuildFileIndex();
    TFlatFileMap entry;
    EXPECT_FALSE(entry.Open(TFileLocation::PackEntry(-1, 0, 1), kFileRead));
    EXPECT_FALSE(entry.Open(TFileLocation::PackEntry(1, 0, 1), kFileRead));
    EXPECT_FALSE(entry.Open(TFileLocation::PackEntry(0, 0, 1000), kFileRead));
    EXPECT_FALSE(entry.Open(TFileLocation::Memory("a", 1), kFileRead));
    EXPECT_TRUE(entry.Open(TFileLocation::PackEntry(0, 0, 4), kFileRead));
    char magic[5] = {};
    EXPECT_EQ(entry.Read(magic, 4), 4u);
    EXPECT_STREQ(magic, "VNPK");
}

TEST_F(FlatFilePack, AHandlerSharesItsMappingWithWhoeverHoldsIt)
{
    // The length is passed because the zero bytes of the count would otherwise end the string
    // after the magic.
    WriteBytes(Game("shared.vnp"), std::string("VNPK\0\0\0\0", 8));
    TFileMapHandler handler;
    ASSERT_TRUE(handler.Open("::SHARED.vnp"));
    const std::shared_ptr<const TFileMapData> held = handler.Mapping();
    ASSERT_NE(handler.GetData(), nullptr);
    // Gives up only the handler's share; held still owns the mapping, so its bytes remain readable
    // below.
    handler.Unmap();
    EXPECT_EQ(handler.GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(held->Data()), 4), "VNPK");

    // A failed open still records the path as it was given, prefix included.
    TFileMapHandler missing;
    EXPECT_FALSE(missing.Open("::missing.vnp"));
    EXPECT_EQ(missing.GetData(), nullptr);
    EXPECT_STREQ(missing.Path().c_str(), "::missing.vnp");
}

// Each round opens the entry anew, so that readers keep taking shares of the mapping while the
// main thread replaces it 50 times. An open that fails is tolerated; a short read or wrong bytes
// are not.
TEST_F(FlatFilePack, ReadersOnOtherThreadsSurviveReopening)
{
    std::string content(4096, 'z');
    WriteBytes(Game("assets/busy.vnp"), BuildPack({{"busy.bin", content}}));
    BuildFileIndex();
    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                TFile file;
                if (!file.Open("busy.bin", kFileRead))
                    continue;
                std::string read(4096, '\0');
                if (file.Read(&read[0], 4096) != 4096 || read != content)
                    ++mismatches;
            }
        });
    }
    for (int i = 0; i < 50; ++i)
        BuildFileIndex();
    // The readers use stop, content and mismatches by reference, so they must be joined before the
    // count is checked and these locals go away.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace QL50
