/*
 * Runs the start file check on a temporary folder that is first absent, then complete, then
 * damaged, and compares the message shown for it.
 */
#include "game/core/start_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zandor_interactive {
namespace {

TEST(StartFilesTest, AFolderLackingAnyStartFileIsReportedWithTheFilesItLacks)
{
    // mkdtemp writes the chosen name over the X signs, so this must be a writable array.
    char pattern[] = "/tmp/start_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    const std::string assets = root + "/assets/";
    EXPECT_EQ(MissingStartFiles(assets), StartFileNames()) << "no folder at all";

    std::filesystem::create_directories(assets + "scripts");
    for (const std::string& name : StartFileNames())
        std::ofstream(assets + name) << "-- present\n";
    EXPECT_TRUE(MissingStartFiles(assets).empty());
    EXPECT_TRUE(MissingStartFiles(root + "/assets").empty()) << "without the trailing slash";

    // A folder where a file should be counts as missing.
    std::filesystem::remove(assets + "scripts/mainloop.lua");
    std::filesystem::create_directory(assets + "scripts/mainloop.lua");
    std::filesystem::remove(assets + "strings.xml");
    // The result follows the order of StartFileNames, not the order in which the files were
    // removed above.
    EXPECT_EQ(MissingStartFiles(assets), (std::vector<std::string>{"strings.xml", "scripts/mainloop.lua"}));

    // The folder was given with a trailing slash, which the message must leave out.
    EXPECT_EQ(MissingAssetsMessage(assets),
              "the game's assets folder " + root +
                  "/assets is missing or incomplete; ./tools/play.sh builds it");
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace zandor_interactive
