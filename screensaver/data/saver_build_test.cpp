/*
 * Tests the build mode by writing a tiny ELF program and a set of pieces into a temporary folder,
 * running BuildScreensaver on them and reading the result back with SaverBlock. The fixture
 * composes the pieces from a SaverContent, and the same content then serves as the expected value.
 * Pieces have to be written anew before another build, because a build replaces the plain index in
 * .bl2 with the scrambled one. The last test covers the name rule alone and needs no files.
 */
#include "screensaver/data/saver_build.h"

#include "host/os/folder_test_support.h"
#include "screensaver/data/saver_block.h"
#include "screensaver/data/saver_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <sstream>

namespace saver {
namespace {

class SaverBuildTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(testing::WriteBytes(m_base, testing::TinyElf())); }

    // Composes the pieces for a block that starts at blockOffset, which by default is right behind
    // the tiny ELF image. A failed ASSERT leaves just this helper, so the calling test goes on to
    // its next line.
    void WritePieces(const SaverContent& content, uint64_t blockOffset = testing::kTinyElfSize)
    {
        std::string problem;
        ASSERT_TRUE(ComposePieces(content, blockOffset, m_pieces, problem)) << problem;
        ASSERT_TRUE(testing::WriteBytes(m_base + ".c1", m_pieces.c1));
        ASSERT_TRUE(testing::WriteBytes(m_base + ".bl1", m_pieces.bl1));
        ASSERT_TRUE(testing::WriteBytes(m_base + ".bl2", m_pieces.bl2));
        for (const SaverPieces::Piece& piece : m_pieces.files)
            ASSERT_TRUE(testing::WriteBytes(m_base + piece.extension, piece.bytes));
    }

    int Build(const std::string& program)
    {
        // Clears the text of an earlier build, so that a message check sees the latest one alone.
        m_err.str("");
        return BuildScreensaver(program, m_err);
    }

    // Every entry of the built screensaver reads back with its digest.
    void ExpectBuilt(const SaverContent& content)
    {
        SaverBlock block;
        ASSERT_EQ(block.Read(m_base + ".scr", testing::kTinyElfSize), SaverBlock::Status::kRead)
            << block.Problem();
        // Items are numbered from 1 in the block and from 0 in the content, so Item(1) is compared
        // with items[0].
        for (int i = 1; i <= 42; ++i)
            EXPECT_EQ(block.Item(i), content.items[std::size_t(i - 1)]);
        for (const SaverContent::NamedFile& file : content.files) {
            const FileEntry* entry = block.Find(file.name);
            ASSERT_NE(entry, nullptr) << file.name;
            std::string bytes, problem;
            EXPECT_TRUE(block.ReadEntry(*entry, bytes, problem)) << problem;
            EXPECT_EQ(bytes, file.bytes);
        }
        // Additional files are numbered from 1 as well: additional[0] is looked up as number 1.
        for (std::size_t i = 0; i < content.additional.size(); ++i) {
            const FileEntry* entry = block.FindAdditional(unsigned(i + 1));
            ASSERT_NE(entry, nullptr);
            std::string bytes, problem;
            EXPECT_TRUE(block.ReadEntry(*entry, bytes, problem)) << problem;
            EXPECT_EQ(entry->fileName, content.additional[i].fileName);
        }
    }

    host::os::testing::TempFolder m_folder;
    // Initialised from m_folder, which must therefore stay declared above it.
    std::string m_base = m_folder.Path() + "/saver";
    SaverPieces m_pieces;
    std::ostringstream m_err;
};

TEST_F(SaverBuildTest, PiecesMakeAScreensaverThatReadsBack)
{
    const SaverContent content = testing::TestContent();
    WritePieces(content);
    ASSERT_EQ(Build(m_base), 0) << m_err.str();
    ExpectBuilt(content);
    // The pieces with their digests, and the index scrambled, stay behind.
    EXPECT_EQ(testing::ReadBytes(m_base + ".scr"),
              testing::TinyElf() + testing::ReadBytes(m_base + ".bl1") + testing::ReadBytes(m_base + ".tmp"));
    // BASE.tmp holds .c1, the other pieces and the scrambled index. The literals add up to the 60
    // bytes between .c1 and the index, so they must follow a change in the test content.
    EXPECT_EQ(testing::ReadBytes(m_base + ".tmp").size(),
              m_pieces.c1.size() + 10 + 10 + 14 + 14 + 7 + 5 + testing::ReadBytes(m_base + ".bl2").size());
    struct stat info;
    ASSERT_EQ(stat((m_base + ".scr").c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
}

TEST_F(SaverBuildTest, MissingPieceFailsTheBuild)
{
    // The pieces are written again in each round, so exactly one of the five is missing when the
    // build runs.
    for (const char* extension : {".c1", ".swf", ".dtc", ".bl1", ".bl2"}) {
        WritePieces(testing::TestContent());
        ASSERT_EQ(std::remove((m_base + extension).c_str()), 0);
        EXPECT_EQ(Build(m_base), 1) << extension;
        EXPECT_NE(m_err.str().find(m_base + extension + " is missing"), std::string::npos) << m_err.str();
    }
    // Pieces whose index does not fit them are refused, not written.
    std::remove((m_base + ".scr").c_str());
    WritePieces(testing::TestContent());
    // The movie is swapped after the index was composed. The build takes the digest from the
    // swapped file itself, so it is the length that no longer fits, and the refusal comes from
    // reading the result back.
    ASSERT_TRUE(testing::WriteBytes(m_base + ".swf", "a movie of another length"));
    EXPECT_EQ(Build(m_base), 1);
    EXPECT_NE(m_err.str().find("do not make a readable screensaver"), std::string::npos) << m_err.str();
    // The old target was removed above, so its absence shows that the refused file was not renamed
    // into place.
    EXPECT_NE(access((m_base + ".scr").c_str(), F_OK), 0);
}

TEST_F(SaverBuildTest, PictureWinsOverSettingsMovieAndPlaceholdersMatchInAnyCase)
{
    SaverContent content = testing::TestContent();
    // Puts a picture in place of the third file of the test content, so that the build finds a
    // .bmp piece.
    content.files[2] = {"SetBMP", "BM picture"};
    WritePieces(content);
    // A settings movie lying beside the picture is left out.
    ASSERT_TRUE(testing::WriteBytes(m_base + ".sws", "settings movie that must not be appended"));
    std::string index = m_pieces.bl2;
    for (const char* placeholder : {"?SWF", "?DTC", "?BMP", "?ADD1", "?ADD2", "?ALT1"}) {
        const std::size_t at = index.find(placeholder);
        ASSERT_NE(at, std::string::npos) << placeholder;
        // Lowers one letter inside the placeholder: "?SWF" becomes "?SwF" and "?ADD1" becomes
        // "?AdD1". The index keeps its length, and the build must still find them.
        index[at + 2] = char(std::tolower(index[at + 2]));
    }
    ASSERT_TRUE(testing::WriteBytes(m_base + ".bl2", index));
    ASSERT_EQ(Build(m_base), 0) << m_err.str();
    // Reading the content back also shows that the .sws bytes were left out, since they would have
    // shifted what follows them.
    ExpectBuilt(content);
}

TEST_F(SaverBuildTest, ScreensaverBuiltByAFinishedOneCarriesOneBlock)
{
    WritePieces(testing::TestContent());
    ASSERT_EQ(Build(m_base), 0) << m_err.str();

    // The finished screensaver builds the next one over itself.
    SaverContent next = testing::TestContent();
    next.items[0] = "the second";
    next.files[0].bytes = "another main movie";
    // The default block offset still holds although the program now carries a block, because the
    // build copies the program's image without it.
    WritePieces(next);
    // The program and the target are the same file here: the final ".scr" is stripped for the base
    // and added again for the target.
    ASSERT_EQ(Build(m_base + ".scr"), 0) << m_err.str();
    ExpectBuilt(next);
    // Equality of the whole file shows that nothing of the first block is left between the image
    // and the new one.
    EXPECT_EQ(testing::ReadBytes(m_base + ".scr"),
              testing::TinyElf() + testing::ReadBytes(m_base + ".bl1") + testing::ReadBytes(m_base + ".tmp"));
}

// The name must end in ".scr" in lower case; upper case, another extension, or ".scr" in the
// middle leaves it unchanged.
TEST(SaverBuildNames, OnlyAFinalScrIsStripped)
{
    EXPECT_EQ(ExeBaseName("/savers/abc.scr"), "/savers/abc");
    EXPECT_EQ(ExeBaseName("/savers/abc"), "/savers/abc");
    EXPECT_EQ(ExeBaseName("/savers/abc.exe"), "/savers/abc.exe");
    EXPECT_EQ(ExeBaseName("/savers/abc.SCR"), "/savers/abc.SCR");
    EXPECT_EQ(ExeBaseName("/savers/abc.scr.bak"), "/savers/abc.scr.bak");
}

} // namespace
} // namespace saver
