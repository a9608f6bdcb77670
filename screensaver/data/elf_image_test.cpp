/*
 * Checks the measured image end against real and hand-built files: the running test program, small
 * images of both widths and byte orders, and files that must give 0. Images are written to a
 * temporary folder, with trailing bytes where the end must differ from the file's size.
 */
#include "screensaver/data/elf_image.h"

#include "host/os/folder_test_support.h"
#include "screensaver/data/saver_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace saver {
namespace {

uint64_t FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

TEST(ElfImage, TheTestProgramEndsAtItsSizeAlsoWithBytesAppended)
{
    const std::string self = "/proc/self/exe";
    const uint64_t size = FileSize(self);
    // A failed stat and a failed ElfImageEnd both give 0, so without this the comparison below
    // could pass on two failures.
    ASSERT_GT(size, 0u);
    EXPECT_EQ(ElfImageEnd(self), size);

    host::os::testing::TempFolder folder;
    const std::string copy = folder.Path() + "/program";
    ASSERT_TRUE(testing::WriteBytes(copy, testing::ReadBytes(self) + std::string(5000, 'x')));
    EXPECT_EQ(ElfImageEnd(copy), size);
}

TEST(ElfImage, SmallImagesOfBothWidthsAndByteOrders)
{
    host::os::testing::TempFolder folder;
    const std::string path = folder.Path() + "/program";

    ASSERT_TRUE(testing::WriteBytes(path, testing::TinyElf() + "appended block"));
    EXPECT_EQ(ElfImageEnd(path), testing::kTinyElfSize);

    // A 32-bit big-endian image: a 52-byte header, then a section of 20
    // bytes at 60 and its 40-byte header table at 100.
    std::string elf32(140, '\0');
    const unsigned char ident[] = {0x7f, 'E', 'L', 'F', 1, 2, 1};
    for (std::size_t i = 0; i < sizeof ident; ++i)
        elf32[i] = char(ident[i]);
    // Each value goes into the last, lowest byte of its big-endian field: the table offset covers
    // bytes 32 to 35, so 100 is put at 35.
    elf32[35] = 100;      // e_shoff
    elf32[47] = 40;       // e_shentsize
    elf32[49] = 1;        // e_shnum
    elf32[100 + 7] = 1;   // section type: with content
    elf32[100 + 19] = 60; // offset
    elf32[100 + 23] = 20; // size
    ASSERT_TRUE(testing::WriteBytes(path, elf32 + "more"));
    // The section ends at 60 + 20 = 80 and the table at 100 + 40 = 140, so the table decides.
    EXPECT_EQ(ElfImageEnd(path), 140u);
    // The section reaching past the table moves the end.
    elf32[100 + 23] = 90;
    // The 20 extra bytes make the file 160 long, so the section's end at 60 + 90 = 150 still lies
    // inside it.
    ASSERT_TRUE(testing::WriteBytes(path, elf32 + std::string(20, 'x')));
    EXPECT_EQ(ElfImageEnd(path), 150u);
}

TEST(ElfImage, FilesThatAreNoReadableImageEndNowhere)
{
    host::os::testing::TempFolder folder;
    const std::string path = folder.Path() + "/program";
    std::string tablePastEnd = testing::TinyElf();
    tablePastEnd[40] = char(200);
    std::string wrongClass = testing::TinyElf();
    wrongClass[4] = 3;
    const struct
    {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"#!/bin/sh\necho hello\n" + std::string(100, ' '), "a script"},
        {testing::TinyElf().substr(0, 40), "a header cut short"},
        {tablePastEnd, "a section table past the end"},
        {wrongClass, "an unknown class"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(testing::WriteBytes(path, c.bytes));
        EXPECT_EQ(ElfImageEnd(path), 0u) << c.why;
    }
    EXPECT_EQ(ElfImageEnd(folder.Path() + "/missing"), 0u);
    // A folder can be opened for reading, but its mode is not that of a regular file.
    EXPECT_EQ(ElfImageEnd(folder.Path()), 0u);
}

} // namespace
} // namespace saver
