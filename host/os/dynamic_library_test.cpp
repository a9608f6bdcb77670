/*
 * Covers refused paths, failed loads and moves, without needing a real module to load.
 */
#include "host/os/dynamic_library.h"

#include <gtest/gtest.h>

namespace host::os {
namespace {

TEST(DynamicLibrary, RefusesRelativePaths)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.Open("libm.so.6"));
    // A slash keeps dlopen from searching, but the path still depends on the current directory, so
    // it is refused as well.
    EXPECT_FALSE(library.Open("./libm.so.6"));
    EXPECT_FALSE(library.Open(""));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_NE(std::string::npos, library.Error().find("absolute"));
}

TEST(DynamicLibrary, MissingFileReportsWhy)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.Open("/nonexistent/folder/module.so"));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_FALSE(library.Error().empty());
    EXPECT_EQ(nullptr, library.Symbol("anything"));
}

TEST(DynamicLibrary, MovingTransfersOwnership)
{
    DynamicLibrary first;
    // Moving from an empty object must leave the new one empty and usable.
    DynamicLibrary second(std::move(first));
    EXPECT_FALSE(second.IsOpen());
    second.Close(); // harmless when nothing is held
    EXPECT_EQ(nullptr, second.Symbol("anything"));
}

} // namespace
} // namespace host::os
