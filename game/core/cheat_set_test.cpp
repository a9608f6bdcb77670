/*
 * Checks that a cheat file loaded through CheatSet::Load yields a set whose cheats can be found
 * and run by name. Before a test runs, the fixture stores a Lua helper script that turns a failing
 * or non-table file into an empty table; the test then adds its own cheat file and loads it.
 * Results are read back from the game's Lua globals, the set itself or the last fatal message.
 */
#include "game/core/cheat_set.h"

#include "game/core/game_test_support.h"

#include <gtest/gtest.h>

namespace zandor_interactive {
namespace {

class CheatSetTest : public test::GameCoreTest
{
protected:
    void SetUp() override
    {
        test::GameCoreTest::SetUp();
        AddFile("scripts/functions.lua", R"(
function LoadOptionalScriptTable(path)
    local ok, result = pcall(dofile, path)
    if ok and type(result) == "table" then return result end
    return {}
end)");
    }
};

TEST_F(CheatSetTest, CheatsLoadRunAndAreFoundInAnyCase)
{
    AddFile("root/cheats.lua", R"lua(
gSecret = "loaders see no game globals"
return {
    {name = "Win", callback = "gRan = 'Win' .. tostring(gGameGlobal)"},
    {name = "win", callback = "gRan = 'win'"},
    {name = "empty"},
})lua");
    // The callback appends this global, so the expected "Win1" shows both which cheat ran and
    // whose globals it saw.
    ASSERT_TRUE(Lua("gGameGlobal = 1"));
    std::unique_ptr<CheatSet> set = CheatSet::Load("root/cheats.lua");
    ASSERT_EQ(set->GetCheats().size(), 3u) << "names that differ in case are two cheats";
    EXPECT_EQ(LuaString("gSecret"), "nil") << "the file runs apart from the game";

    EXPECT_TRUE(set->RunCheat("WIN"));
    EXPECT_EQ(LuaString("gRan"), "Win1") << "the first in name order runs, in the game's script";
    EXPECT_TRUE(set->RunCheat("empty")) << "an empty callback runs and counts";
    EXPECT_FALSE(set->RunCheat("lose"));
    ASSERT_NE(set->FindCheat("EMPTY"), nullptr);
    EXPECT_EQ(set->FindCheat("EMPTY")->GetCallback(), "");
}

TEST_F(CheatSetTest, AMissingFileGivesAnEmptySetAndADuplicateIsFatal)
{
    EXPECT_TRUE(CheatSet::Load("nowhere/cheats.lua")->GetCheats().empty());
    EXPECT_TRUE(CheatSet::Load("it's ]] odd/cheats.lua")->GetCheats().empty())
        << "paths are values, not code";

    // The names match exactly here, while the first test's "Win" and "win" load side by side.
    AddFile("twice/cheats.lua", "return {{name = 'a', callback = ''}, {name = 'a', callback = ''}}");
    EXPECT_THROW(CheatSet::Load("twice/cheats.lua"), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Current cheat set already contains cheat with name 'a'");
}

} // namespace
} // namespace zandor_interactive
