#include "core/platform/collate_handler.h"

#include "host/os/program_location.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace QL50 {
namespace {

// The build places stand-in modules (which order text in reverse) under the
// test program's folder.
str FixtureFolder(const char* name)
{
    return str((host::os::ProgramDirectory() + "collate_fixtures/" + name + "/").c_str());
}

// Linux lists the path of each mapped file in this table, so a library counts as loaded while its
// path appears in some line.
bool IsMapped(const str& path)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(path.c_str()) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(CollateHandler, FoundInTheProgramFolder)
{
    const auto handler = CreateCollateHandler(FixtureFolder("program"));
    ASSERT_NE(nullptr, handler);
    EXPECT_GT(handler->Collate("a", "b"), 0);
    EXPECT_LT(handler->Collate("b", "a"), 0);
    EXPECT_EQ(0, handler->Collate("same", "same"));
}

TEST(CollateHandler, FoundInTheAssetsFolder)
{
    const auto handler = CreateCollateHandler(FixtureFolder("assets_only"));
    ASSERT_NE(nullptr, handler);
    EXPECT_GT(handler->Collate("a", "b"), 0);
}

TEST(CollateHandler, ModuleWithoutTheExportIsUnloaded)
{
    const str folder = FixtureFolder("without_export");
    EXPECT_EQ(nullptr, CreateCollateHandler(folder));
    EXPECT_FALSE(IsMapped(folder + "vnlocale.so"));
}

TEST(CollateHandler, NoModuleMeansByteComparison)
{
    EXPECT_EQ(nullptr, CreateCollateHandler(FixtureFolder("missing")));
    // The test program's own folder has no module, so strings compare bytes.
    EXPECT_EQ(nullptr, CreateCollateHandler());
    EXPECT_LT(str("a").Compare(str("b")), 0);
}

TEST(CollateHandler, MovingTransfersTheModule)
{
    const str module = FixtureFolder("program") + "vnlocale.so";
    auto handler = CreateCollateHandler(FixtureFolder("program"));
    ASSERT_NE(nullptr, handler);
    TDllCollateHandler moved(std::move(*handler));
    // Destroys the moved-from handler while the new one lives; the library must stay mapped
    // because its ownership has moved.
    handler.reset();
    EXPECT_TRUE(IsMapped(module));
    EXPECT_GT(moved.Collate("a", "b"), 0);
}

TEST(CollateHandler, DestructionUnloadsTheModule)
{
    const str module = FixtureFolder("assets_only") + "assets/vnlocale.so";
    {
        // The inner scope ends the handler's life before the final check.
        const auto handler = CreateCollateHandler(FixtureFolder("assets_only"));
        ASSERT_NE(nullptr, handler);
        EXPECT_TRUE(IsMapped(module));
    }
    EXPECT_FALSE(IsMapped(module));
}

} // namespace
} // namespace QL50
