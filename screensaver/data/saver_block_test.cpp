/*
 * Tests the block reader with composed blocks, blocks written by hand and composed blocks altered
 * afterwards. The fixture writes each block behind a tiny ELF image and reads it back through one
 * SaverBlock that serves the whole test. Offsets in the hand-written blocks are worked out for an
 * image of 128 bytes, so their payload begins at 128 + 15 = 143. Tests of damage compare the
 * status and some or all of the message, so a new wording in the reader can break them. Two tests
 * without the fixture check Quoted and IsSafeFileName alone.
 */
#include "screensaver/data/saver_block.h"

#include "host/digest/digest.h"
#include "host/os/folder_test_support.h"
#include "screensaver/data/saver_pieces.h"
#include "screensaver/data/saver_test_support.h"
#include "screensaver/data/scramble.h"

#include <gtest/gtest.h>

namespace saver {
namespace {

using Status = SaverBlock::Status;

// Gives digests in the form the reader compares, so the result can go straight into an index
// entry.
std::string Digest(const std::string& bytes)
{
    return host::digest::Md5DigestToHex(host::digest::Md5Bytes(bytes.data(), bytes.size()));
}

// A block written by hand: the header, the payload after it, then the
// index scrambled; offsets in the index count from the file's start.
std::string HandBlock(const std::string& header, const std::string& payload, const std::string& index)
{
    // Nothing is checked or corrected here, so a test can combine a header, a payload and offsets
    // that do not fit together.
    return header + payload + ScrambleText(index);
}

// 42 settings entries over one scrambled item text at the payload's start.
std::string ItemEntries(uint64_t start, uint64_t end)
{
    std::string index;
    // All items may share one range, because the reader checks each range against the block and
    // not against the others. It does not compare the labels either.
    for (int i = 1; i <= 42; ++i)
        index += "S" + std::to_string(i) + ">" + std::to_string(start) + ";" + std::to_string(end) + "|";
    return index;
}

// Holds a temporary folder, one path in it and one reader. A test may call ReadFile repeatedly:
// each call writes the same path, and Read drops the previous file's state before it starts.
class SaverBlockTest : public ::testing::Test
{
protected:
    Status ReadFile(const std::string& block)
    {
        EXPECT_TRUE(testing::WriteBytes(m_path, testing::TinyElf() + block));
        // The block was written directly behind the image, so the image's size is the block's
        // offset.
        return m_block.Read(m_path, testing::kTinyElfSize);
    }

    host::os::testing::TempFolder m_folder;
    // Initialised from m_folder, which therefore has to be declared before it.
    std::string m_path = m_folder.Path() + "/saver.scr";
    SaverBlock m_block;
};

TEST_F(SaverBlockTest, ComposedBlockReadsBackWithItsItemsAndEntries)
{
    const SaverContent content = testing::TestContent();
    ASSERT_EQ(ReadFile(testing::TestBlock(content)), Status::kRead) << m_block.Problem();
    // Item numbers start at 1, the content's array at 0.
    for (int i = 1; i <= 42; ++i)
        EXPECT_EQ(m_block.Item(i), content.items[std::size_t(i - 1)]);
    EXPECT_EQ(m_block.Item(0), "");
    EXPECT_EQ(m_block.Item(43), "");
    EXPECT_EQ(m_block.FolderName(), "Test Saver");

    for (const SaverContent::NamedFile& file : content.files) {
        const FileEntry* entry = m_block.Find(file.name);
        ASSERT_NE(entry, nullptr) << file.name;
        EXPECT_EQ(entry->digest, Digest(file.bytes));
        std::string bytes, problem;
        ASSERT_TRUE(m_block.ReadEntry(*entry, bytes, problem)) << problem;
        EXPECT_EQ(bytes, file.bytes);
    }
    // FindAdditional builds the name, here AddFl2, and looks it up like any other entry.
    ASSERT_NE(m_block.FindAdditional(2), nullptr);
    EXPECT_EQ(m_block.FindAdditional(2)->fileName, "notes.txt");
    EXPECT_EQ(m_block.FindAdditional(3), nullptr);
    EXPECT_EQ(m_block.Find("AltSWF2"), nullptr);
}

// The index ends each entry at "|": a further file's name with one is no
// block to make, rather than one that reads back as damaged.
TEST_F(SaverBlockTest, AFurtherFileNameWithABarIsNotComposed)
{
    SaverContent content = testing::TestContent();
    content.additional[1].fileName = "a|b.xml";
    SaverPieces pieces;
    std::string problem;
    EXPECT_FALSE(ComposePieces(content, testing::kTinyElfSize, pieces, problem));
    EXPECT_EQ(problem, "the further file name \"a|b.xml\" holds \"|\"");
}

TEST_F(SaverBlockTest, FileEndingAtItsImageCarriesNoBlock)
{
    EXPECT_EQ(ReadFile(""), Status::kNoBlock);
    // The offset plays no part here, since opening the file fails first.
    EXPECT_EQ(m_block.Read(m_folder.Path() + "/missing", 128), Status::kUnreadable);
}

TEST_F(SaverBlockTest, HeaderPaddedWithZerosOrSpacesReads)
{
    // The payload is one scrambled item text; the index follows it.
    const std::string item = ScrambleText("x");
    // The end has to be 146, the index offset in the headers below, which holds as long as the
    // scrambled item is three bytes long.
    const uint64_t start = 128 + 15, end = start + item.size();
    std::string index = ItemEntries(start, end);
    // Each header fills its 15 bytes exactly; a shorter one would shift the payload and the index.
    for (const char* header : {"000000000000146", "            146", "146            "}) {
        ASSERT_EQ(ReadFile(HandBlock(header, item, index)), Status::kRead)
            << header << ": " << m_block.Problem();
        EXPECT_EQ(m_block.Item(42), "x");
    }
}

TEST_F(SaverBlockTest, DamagedBlocksAreRefusedWithWhatIsWrong)
{
    const std::string item = ScrambleText("x");
    const uint64_t start = 128 + 15, end = start + item.size(); // 143, 146
    const std::string header = "000000000000146";
    const std::string items = ItemEntries(start, end);
    const std::string movie = "movie";
    const std::string withMovie = "000000000000151";
    // Puts one file entry after 42 sound items, so a bad value in it is met once the settings have
    // been read.
    auto movieEntry = [&](const std::string& range, const std::string& digest) {
        return items + "MainSWF>" + range + "<" + digest + "|";
    };
    // The item takes 143 to 146 and the movie 146 to 151, where the index starts. This block is
    // read after the cases, to show that they fail through their own change and not through the
    // base they share.
    const std::string good = HandBlock(withMovie, item + movie, movieEntry("146;151", Digest(movie)));

    // An entry put in front of the 42 is read as settings item 1, because the reader goes by
    // position. The oversized item takes 65,683 - 143 = 65,540 bytes, just over the 65,536
    // allowed. Cutting the good block to 20 bytes leaves a file of 148, which ends before the
    // index offset of 151.
    const struct
    {
        const char* name;
        std::string block;
        const char* problem; // a part of the message
    } cases[] = {
        {"cut within the header", "00000000", "ends within the block's header"},
        {"cut within the index", good.substr(0, good.size() - 60), "index ends within an entry"},
        {"cut before the index", good.substr(0, 20), "index offset 151 lies outside"},
        {"letters in the header", HandBlock("00000000000014x", item, items), "header \"00000000000014x\""},
        {"huge index offset", HandBlock("999999999999999", item, items), "lies outside the block"},
        {"index offset inside the header", HandBlock("000000000000130", item, items), "lies outside"},
        {"index of 17 MiB", HandBlock(header, item, "") + std::string(17u << 20, '1'), "larger than 16 MiB"},
        {"index not scrambled", HandBlock(header, item, "") + "1a2", "not scrambled text"},
        {"fewer than 42 items", HandBlock(header, item, ItemEntries(start, end).substr(0, 200)),
         "index ends before settings item"},
        {"negative start", HandBlock(header, item, "S1>-5;146|" + items), "is negative"},
        {"letters in an end", HandBlock(header, item, "S1>143;14b|" + items), "not a decimal number"},
        {"reversed offsets", HandBlock(header, item, "S1>146;143|" + items), "runs from 146 to 143"},
        {"end past the index", HandBlock(header, item, "S1>143;900|" + items), "runs from 143 to 900"},
        {"start in the program", HandBlock(header, item, "S1>10;143|" + items), "runs from 10 to 143"},
        {"huge end", HandBlock(header, item, "S1>143;99999999999999|" + items), "runs from 143"},
        {"item over 64 KiB",
         HandBlock("000000000065683", item + std::string(65537, '1'), "S1>143;65683|" + items),
         "larger than 64 KiB"},
        {"item not scrambled", HandBlock("000000000000146", "abc", items),
         "settings item 1 is not scrambled"},
        {"movie past the index", HandBlock(withMovie, item + movie, movieEntry("146;152", Digest(movie))),
         "runs from 146 to 152"},
        {"movie without digest", HandBlock(withMovie, item + movie, movieEntry("146;151", "1234")),
         "no digest"},
        {"entry without offsets", HandBlock(withMovie, item + movie, items + "MainSWF|"), "not a file entry"},
        {"additional file without name",
         HandBlock(withMovie, item + movie, items + "AddFl1>146;151<" + Digest(movie) + "|"),
         "names no file"},
        {"no folder name", "", "folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string block = c.block;
        // This case needs a well-formed block with two empty items, so it is composed here. Places
        // 14 and 30 of the array are items 15 and 31.
        if (std::string(c.name) == "no folder name") {
            SaverContent content = testing::TestContent();
            content.items[14].clear();
            content.items[30].clear();
            block = testing::TestBlock(content);
        }
        // Expectations and not assertions, so that one failing case does not hide those after it.
        EXPECT_EQ(ReadFile(block), Status::kDamaged);
        EXPECT_NE(m_block.Problem().find(c.problem), std::string::npos) << m_block.Problem();
    }
    ASSERT_EQ(ReadFile(good), Status::kRead) << m_block.Problem();
}

TEST_F(SaverBlockTest, IndexOfMoreThan65536AdditionalFilesIsRefused)
{
    // A million entries cannot fit in the index's 16 MiB at all; 65,537
    // short ones do, and are one too many.
    const std::string item = ScrambleText("x");
    std::string index = ItemEntries(143, 146);
    // Each entry is an empty range at 146, where the item ends and the index starts, so the files
    // need no payload. The last entry raises the reader's count to 65,537, one over its limit.
    for (int i = 1; i <= 65537; ++i)
        index += "AddFl" + std::to_string(i) + ">146;146<D41D8CD98F00B204E9800998ECF8427E:a|";
    EXPECT_EQ(ReadFile(HandBlock("000000000000146", item, index)), Status::kDamaged);
    EXPECT_NE(m_block.Problem().find("more than 65,536 additional files"), std::string::npos)
        << m_block.Problem();
}

TEST_F(SaverBlockTest, EntryWhoseBytesChangedFailsItsDigest)
{
    std::string block = testing::TestBlock(testing::TestContent());
    // The movie's bytes lie in the block unscrambled, so its text can be found and changed in
    // place.
    const std::size_t at = block.find("main movie");
    ASSERT_NE(at, std::string::npos);
    block[at] = 'M';
    // Read still succeeds, because it does not look at the bytes of the files; ReadEntry and
    // CheckFiles do.
    ASSERT_EQ(ReadFile(block), Status::kRead);
    std::string bytes, problem;
    EXPECT_FALSE(m_block.ReadEntry(*m_block.Find("MainSWF"), bytes, problem));
    EXPECT_EQ(problem, "MainSWF does not match its digest");
}

// Whatever bit of the block changes, the reader or the check of the files
// notices: the settings items and the index are covered by the index's own
// digest, the files by theirs.
TEST_F(SaverBlockTest, EveryChangedBitOfTheBlockIsNoticed)
{
    const std::string block = testing::TestBlock(testing::TestContent());
    ASSERT_EQ(ReadFile(block), Status::kRead) << m_block.Problem();
    std::string problem;
    // The unchanged block has to pass both checks, or the loop below would prove nothing.
    ASSERT_TRUE(m_block.CheckFiles(problem)) << problem;
    int unnoticed = 0;
    // The digits of the header, the items and the index stay digits under
    // their low four bits, so those are the ones flipped.
    for (std::size_t at = 0; at < block.size(); ++at) {
        std::string changed = block;
        // Flips one bit in each byte, chosen by the byte's position: byte 6 has bit 2 flipped, an
        // XOR with 4.
        changed[at] = char(changed[at] ^ (1 << (at % 4)));
        // A change counts as unnoticed only if both steps accept the block. CheckFiles is run only
        // after kRead, as it needs the parsed entries.
        if (ReadFile(changed) == Status::kRead && m_block.CheckFiles(problem)) {
            ADD_FAILURE() << "a change at byte " << at << " of " << block.size() << " goes unnoticed";
            // Ends the loop at the sixth unnoticed change.
            if (++unnoticed > 5)
                break;
        }
    }
}

TEST_F(SaverBlockTest, TheIndexsOwnEntryMustComeLastAndMatch)
{
    SaverPieces pieces;
    std::string problem;
    ASSERT_TRUE(ComposePieces(testing::TestContent(), testing::kTinyElfSize, pieces, problem)) << problem;
    // A file entry after it is covered by no digest of the index.
    SaverPieces late = pieces;
    // Adding 1 keeps the bar, which closes the entry before.
    const std::size_t index = late.bl2.find("|Index>") + 1;
    const std::string own = late.bl2.substr(index);
    late.bl2.erase(index);
    const std::size_t dtc = late.bl2.find("DTC>");
    const std::string dtcEntry = late.bl2.substr(dtc);
    // Moves the index's own entry in front of the DTC entry. Its digest no longer fits the shorter
    // text before it, but the reader tests the position first, which gives the message expected
    // below.
    late.bl2 = late.bl2.substr(0, dtc) + own + dtcEntry;
    EXPECT_EQ(ReadFile(ComposeBlock(late)), Status::kDamaged);
    EXPECT_EQ(m_block.Problem(), "entries follow the index's own entry");

    // A block made by hand without it reads as before.
    SaverPieces without = pieces;
    without.bl2.erase(without.bl2.find("|Index>") + 1);
    ASSERT_EQ(ReadFile(ComposeBlock(without)), Status::kRead) << m_block.Problem();
    ASSERT_EQ(ReadFile(ComposeBlock(pieces)), Status::kRead) << m_block.Problem();
    // The reader returns on this entry before storing it, so it is not found among the files.
    EXPECT_EQ(m_block.Find("Index"), nullptr);
}

// A header that begins with a byte of no text.
const std::string kRawHeader = std::string(1, '\xff') + "00000000654716";

// A damaged block's message shows its texts as text: what is no text is
// escaped, so that no raw byte reaches the terminal, and text in any
// language stays readable.
TEST(SaverBlockMessages, QuotedTextsEscapeWhatIsNoText)
{
    // The limit of 40 counts bytes: 41 digits lose the last one and gain dots, while 39 digits and
    // a two-byte letter stay whole, as the letter starts within the limit. A backslash already in
    // the text is escaped too, so it cannot be taken for an escape that Quoted wrote.
    const struct
    {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"000000000000146", "\"000000000000146\""},
        {kRawHeader, "\"\\xFF00000000654716\""},
        {"tab\there\x7f", "\"tab\\x09here\\x7F\""},
        {"Gr\xc3\xbc\xc3\x9f\xe2\x82\xac\xf0\x9f\x8e\xac",
         "\"Gr\xc3\xbc\xc3\x9f\xe2\x82\xac\xf0\x9f\x8e\xac\""},
        {"\x80lone", "\"\\x80lone\""},
        {"\xc0\xafoverlong", "\"\\xC0\\xAFoverlong\""},
        {"\xed\xa0\x80surrogate", "\"\\xED\\xA0\\x80surrogate\""},
        {"cut\xe2\x82", "\"cut\\xE2\\x82\""},
        {"\xf4\x90\x80\x80past", "\"\\xF4\\x90\\x80\\x80past\""},
        {"say \"\\x41\"", "\"say \\x22\\x5Cx41\\x22\""},
        {std::string(41, '7'), "\"" + std::string(40, '7') + "...\""},
        {std::string(39, '7') + "\xc3\xbc", "\"" + std::string(39, '7') + "\xc3\xbc\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quoted(c.text), c.quoted) << c.text;
}

TEST_F(SaverBlockTest, AHeaderOfRawBytesIsReportedEscaped)
{
    const std::string item = ScrambleText("x");
    // Fails on the header alone, before the index or an item is read.
    EXPECT_EQ(ReadFile(HandBlock(kRawHeader, item, ItemEntries(143, 146))), Status::kDamaged);
    EXPECT_EQ(m_block.Problem(), "the header \"\\xFF00000000654716\" is not a decimal number");
}

TEST(SaverFileNames, OnlyPlainNamesAreSafe)
{
    // Three dots are an ordinary file name; one and two stand for the folder itself and its
    // parent.
    for (const char* name : {"readme.txt", "a b", ".hidden", "...", "ümlaut"})
        EXPECT_TRUE(IsSafeFileName(name)) << name;
    // Held as std::string, not const char*, so that the name with a NUL keeps all three of its
    // bytes. The 256-byte name here and the 255-byte one below mark both sides of the limit.
    for (const std::string& name :
         {std::string(""), std::string("."), std::string(".."), std::string("../x"), std::string("/etc/x"),
          std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3), std::string(256, 'n')})
        EXPECT_FALSE(IsSafeFileName(name)) << name;
    EXPECT_TRUE(IsSafeFileName(std::string(255, 'n')));
}

} // namespace
} // namespace saver
