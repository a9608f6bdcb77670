/*
 * Maps small temporary files and checks the bytes, the size and the state after release or
 * failure.
 */
#include "host/os/file_mapping.h"

#include "host/os/folder_test_support.h"
#include "host/os/path_info.h"

#include <cstring>
#include <gtest/gtest.h>

namespace host::os {
namespace {

using testing::TempFolder;

TEST(HostFileMapping, MapsTheWholeFileAndKeepsItAfterTheNameIsGone)
{
    TempFolder temp;
    temp.Write("pack.bin", "hello, mapping");
    MappedFile mapped;
    ASSERT_TRUE(mapped.Map(temp.Path() + "/pack.bin"));
    ASSERT_EQ(mapped.Size(), 14u);
    // Removing the name does not free the file's contents while a mapping still refers to them, so
    // the comparison below reads valid memory.
    ASSERT_TRUE(RemoveFile(temp.Path() + "/pack.bin"));
    EXPECT_EQ(std::memcmp(mapped.Data(), "hello, mapping", 14), 0);
}

TEST(HostFileMapping, RemappingReplacesTheEarlierView)
{
    TempFolder temp;
    temp.Write("a.bin", "aaaa");
    temp.Write("b.bin", "bb");
    MappedFile mapped;
    ASSERT_TRUE(mapped.Map(temp.Path() + "/a.bin"));
    ASSERT_TRUE(mapped.Map(temp.Path() + "/b.bin"));
    EXPECT_EQ(mapped.Size(), 2u);
    EXPECT_EQ(std::memcmp(mapped.Data(), "bb", 2), 0);
    mapped.Unmap();
    EXPECT_EQ(mapped.Data(), nullptr);
    EXPECT_EQ(mapped.Size(), 0u);
}

TEST(HostFileMapping, MissingEmptyAndFolderPathsDoNotMap)
{
    TempFolder temp;
    temp.Write("empty.bin", "");
    temp.Write("ok.bin", "x");
    MappedFile mapped;
    // Mapping a good file first shows that a failed Map also drops the earlier view.
    ASSERT_TRUE(mapped.Map(temp.Path() + "/ok.bin"));
    // The empty name leaves the temporary folder's own path, which can be opened for reading but
    // is not a regular file.
    for (const char* name : {"/missing.bin", "/empty.bin", ""}) {
        EXPECT_FALSE(mapped.Map(temp.Path() + name)) << name;
        EXPECT_EQ(mapped.Data(), nullptr) << name;
    }
}

} // namespace
} // namespace host::os
