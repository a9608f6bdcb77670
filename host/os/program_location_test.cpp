/*
 * Checks the program's path and folder against the running test binary itself.
 */
#include "host/os/program_location.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace host::os {
namespace {

TEST(ProgramLocation, PathNamesThisProgram)
{
    const std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path.front());
    EXPECT_EQ(0, access(path.c_str(), X_OK));
    EXPECT_NE(std::string::npos, path.find("ql_host_os_tests"));
}

TEST(ProgramLocation, DirectoryEndsWithASlashAndHoldsTheProgram)
{
    const std::string directory = ProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ('/', directory.back());
    // Searching backwards from position 0 can only match at the start, so 0 means the path begins
    // with the folder; no further slash may follow it.
    EXPECT_EQ(0u, ProgramPath().rfind(directory, 0));
    EXPECT_EQ(std::string::npos, ProgramPath().find('/', directory.size()));
}

} // namespace
} // namespace host::os
