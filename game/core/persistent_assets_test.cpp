/*
 * Drives the persistent assets through their public functions, with script text supplied by each
 * test: the fatal messages, the naming and replacing of managers, and the skipping of entries. The
 * header only declares the manager class, so a small one is defined here that records what it was
 * made from. A test supplies its script, and a creator if it wants managers, before it calls
 * CreatePersistentAssets.
 */
#include "game/core/persistent_assets.h"

#include "game/core/persistence_test_support.h"

#include "core/script/lua_table.h"

#include <gtest/gtest.h>

namespace zandor_interactive {

// The surfaces library's manager, as far as these tests need one.
class VisualItemManager
{
public:
    std::string directory;
    // Stays 0 when the entry has no items, and otherwise tells which entry made the manager.
    double firstItem = 0;
};

namespace {

using namespace QL50;
using testing::FatalMessageOf;

class PersistentAssetsTest : public testing::PersistenceTest
{
protected:
    void TearDown() override
    {
        // The assets and the creator are globals that outlast a test: a creator left installed
        // would make managers in the test that expects every entry to be skipped.
        DestroyPersistentAssets();
        SetPersistentItemManagerCreator(nullptr);
        testing::PersistenceTest::TearDown();
    }
};

TEST_F(PersistentAssetsTest, AScriptThatDoesNotRunOrLacksItsTablesIsFatal)
{
    struct Case
    {
        const char* script; // null: no file
        const char* message;
    };
    // The cases follow the order of the constructor's checks: script, outer table, inner table. A
    // value of the wrong type, such as 3, is reported like a missing table.
    const Case cases[] = {
        {nullptr, "Can not execute persistent script"},
        {"error('broken')", "Can not execute persistent script"},
        {"x = 1", "Table 'PersistentAssets' is missing from scripts/persistents.lua"},
        {"PersistentAssets = 3", "Table 'PersistentAssets' is missing from scripts/persistents.lua"},
        {"PersistentAssets = {}",
         "Table 'PersistentAssets.ManagerMap' is missing from scripts/persistents.lua"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no file");
        // Clears what an earlier case set, so that a script such as "x = 1" can not pass on a
        // table left behind.
        ASSERT_EQ(Script().DoLuaString("PersistentAssets = nil"), 0);
        if (c.script != nullptr)
            AddContentFile("scripts/persistents.lua", c.script);
        else
            RegisterMemoryFile("scripts/persistents.lua", nullptr, 0);
        EXPECT_EQ(FatalMessageOf([] { CreatePersistentAssets(); }), c.message);
        DestroyPersistentAssets();
    }
}

TEST_F(PersistentAssetsTest, ManagersAreMadeByNameAndFoundWithoutAddingNames)
{
    // Four entries give two managers: the first and last share a name, and the string is skipped.
    AddContentFile("scripts/persistents.lua", R"lua(
        PersistentAssets = {ManagerMap = {
            {name = "auxilary", directory = "gui/auxilary/", items = {{x = 1}}},
            {name = "other", directory = "gui/other/"},
            "not a table",
            {name = "auxilary", directory = "gui/again/", items = {{x = 2}}},
        }}
    )lua");
    // The items table lives only for the loop turn that makes the call, so the creator copies what
    // it needs.
    SetPersistentItemManagerCreator([](TLuaTable* items, const str& directory) {
        auto manager = std::make_shared<VisualItemManager>();
        manager->directory = directory.c_str();
        if (items != nullptr)
            if (auto first = items->GetTableAt(1))
                manager->firstItem = first->GetNumber("x", 0);
        return manager;
    });
    CreatePersistentAssets();
    PersistentAssets& assets = *GetPersistentAssets();
    ASSERT_NE(assets.Find("auxilary"), nullptr);
    EXPECT_EQ(assets.Find("auxilary")->directory, "gui/again/") << "a later entry takes the name";
    // 2 is the x of the last entry; 1 would mean that the first manager was kept.
    EXPECT_EQ(assets.Find("auxilary")->firstItem, 2);
    ASSERT_NE(assets.Find("other"), nullptr);
    EXPECT_EQ(assets.Find("other")->firstItem, 0);
    EXPECT_EQ(assets.Find("missing"), nullptr);
    EXPECT_EQ(assets.GetCount(), 2u) << "looking up a missing name adds nothing";
    EXPECT_EQ(LogLinesWith("WARNING").size(), 1u) << "the entry that is no table";
}

TEST_F(PersistentAssetsTest, WithoutAManagerMakerEveryEntryIsSkippedWithAWarning)
{
    AddContentFile("scripts/persistents.lua",
                   "PersistentAssets = {ManagerMap = {{name = 'auxilary'}, {name = 'other'}}}");
    // Both entries are tables, so each reaches the check for a creator and is warned of by name,
    // in the order of the map.
    CreatePersistentAssets();
    EXPECT_EQ(GetPersistentAssets()->Find("auxilary"), nullptr);
    EXPECT_EQ(GetPersistentAssets()->GetCount(), 0u);
    const std::vector<std::string> warnings = LogLinesWith("WARNING");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("auxilary"), std::string::npos) << warnings[0];

    // An empty map, as the sample has it, is quiet.
    DestroyPersistentAssets();
    AddContentFile("scripts/persistents.lua", "PersistentAssets = {ManagerMap = {}}");
    // With a length of 0 the loop body does not run, so the lack of a creator goes unmentioned.
    CreatePersistentAssets();
    EXPECT_EQ(GetPersistentAssets()->GetCount(), 0u);
    EXPECT_TRUE(LogLinesWith("").empty());
}

} // namespace
} // namespace zandor_interactive
