// The scene Lua functions: when they exist, how Lua arguments reach them,
// and that they are gone, and kept copies inert, once the sequence is.
#include "game/scene_logic/scene_script_arguments.h"
#include "game/scene_logic/sequence_scene_logic.h"
#include "game/scene_logic/sequence_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace zandor_interactive {
namespace {

class ScriptHelperTest : public test::SequenceTest
{
protected:
    // The global's value as text ("nil" when unset).
    std::string Global(const char* name)
    {
        // Nil and booleans are spelled out before the rest goes to GetLuaString. The text is
        // copied before the pop, and the one pushed value is taken off again, so the Lua stack
        // ends as it began.
        lua_getglobal(L(), name);
        std::string text = lua_isnil(L(), -1)       ? "nil"
                           : lua_isboolean(L(), -1) ? (lua_toboolean(L(), -1) ? "true" : "false")
                                                    : GetLuaString(L(), -1).c_str();
        lua_pop(L(), 1);
        return text;
    }

    // The item named '5' is there so that a test can pass the number 5 and see it reach an item by
    // name.
    void StartLamp()
    {
        Load("return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}, "
             "{item = 'lamp', states = {{state = 2000}}}, {item = '5', states = {{state = 2000}}}}}}");
        sequence->Start();
    }
};

TEST_F(ScriptHelperTest, TheScriptsTopLevelSeesOnlyDuringInitAndSpawnParticles)
{
    // The script's top level runs inside Load, before Start, so the types it records show what
    // exists at that moment. The names are joined into one global because the functions appear
    // later and would hide the difference.
    Load(R"(
        seen = {}
        for _, name in ipairs({'DuringInit', 'SpawnParticles', 'GetLOState', 'SetLOState', 'ShowGuide'}) do
            seen[#seen + 1] = name .. '=' .. type(_G[name])
        end
        seen = table.concat(seen, ' ')
        return {{LogicalItems = {{item = 'ui_menu', states = {{state = 3500}}}}}}
    )");
    EXPECT_EQ(Global("seen"), "DuringInit=function SpawnParticles=function GetLOState=nil SetLOState=nil "
                              "ShowGuide=nil");
    sequence->Start();
    EXPECT_EQ(Global("GetLOState") != "nil", true);
}

TEST_F(ScriptHelperTest, TheGameCoreReadsStatesAsTheScenesGetLOStateDoes)
{
    SequenceSceneLogic logic;
    // SetUp has dropped the ready-made sequence, so this asks with no sequence at all.
    EXPECT_EQ(logic.GetLOState("lamp"), 0) << "nothing loaded";
    StartLamp();
    ASSERT_TRUE(Lua("SetLOState('lamp', 2001)"));
    EXPECT_EQ(logic.GetLOState("lamp"), 2001);
    EXPECT_EQ(logic.GetLOState("nobody"), 0);
    EXPECT_EQ(LogCount("Logical item nobody not found!"), 0);
}

TEST_F(ScriptHelperTest, TheRegistryHoldsEveryNameOfTheTable)
{
    const std::vector<const char*> names = GetSceneFunctionNames();
    EXPECT_EQ(names.size(), 134u) << "133 scene functions and DuringInit";
    // A set drops duplicates, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Two fewer than the whole table, in line with the two names that the first test finds before
    // Start.
    EXPECT_EQ(GetSceneFunctionNames(SceneFunctionStage::Scene).size(), 132u);
    StartLamp();
    for (const char* name : names) {
        EXPECT_TRUE(IsRegisteredLuaFunction(name)) << name;
        lua_getglobal(L(), name);
        EXPECT_TRUE(lua_isfunction(L(), -1)) << name;
        lua_pop(L(), 1);
    }
}

TEST_F(ScriptHelperTest, LuaValuesBecomeArgumentsByTheConversionRules)
{
    StartLamp();
    // The rows run in order against the same items, and some lean on earlier ones: GetLOState('5')
    // reads the 2003 that the row before stored through the number 5. For unsigned arguments -1
    // wraps to 4294967295, while minus infinity gives 0 and plus infinity the largest value.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"SetLOState('lamp', '2000') r = GetLOState('lamp')", "2000"},
        {"SetLOState('lamp', -1) r = GetLOState('lamp')", "4294967295"},
        {"SetLOState('lamp', 2001.9) r = GetLOState('lamp')", "2001"},
        {"SetLOState('lamp', 0/0) r = GetLOState('lamp')", "0"},
        {"SetLOState('lamp', 1/0) r = GetLOState('lamp')", "4294967295"},
        {"SetLOState('lamp', -1/0) r = GetLOState('lamp')", "0"},
        {"SetLOState('lamp', 2002, 'surplus', 7) r = GetLOState('lamp')", "2002"},
        {"SetLOState(5, 2003) r = GetLOState(5)", "2003"},
        {"r = GetLOState('5')", "2003"},
        {"r = GetLOState(nil)", "0"},
        {"r = GetLOState()", "0"},
        {"r = GetLOState('nobody')", "0"},
        {"r = DuringInit()", "false"},
    };
    for (const auto& c : cases) {
        // Clearing r first keeps a call that returns nothing from passing on the result of the row
        // before.
        ASSERT_TRUE(Lua(std::string("r = nil ") + c.call)) << c.call;
        EXPECT_EQ(Global("r"), c.result) << c.call;
    }
    EXPECT_EQ(LogCount("Logical item nobody not found!"), 0) << "the lookups are silent";

    // The readers of the types no function here takes yet.
    ASSERT_TRUE(Lua("args = {0, false, nil, '', 3e9, -3e9, 0/0, 1e39, -1e39, '12'}"));
    lua_getglobal(L(), "args");
    const int table = lua_gettop(L());
    // Each call pushes one element and returns its absolute index, which stays good as more are
    // pushed. The values pile up until the lua_settop at the end drops them together with the
    // table.
    auto at = [&](int i) {
        lua_rawgeti(L(), table, i);
        return lua_gettop(L());
    };
    EXPECT_TRUE(scene_script::Read<bool>(L(), at(1))) << "0 is true in Lua";
    EXPECT_FALSE(scene_script::Read<bool>(L(), at(2)));
    EXPECT_FALSE(scene_script::Read<bool>(L(), at(3)));
    EXPECT_TRUE(scene_script::Read<bool>(L(), at(4)));
    // Out-of-range numbers stop at the limits of int: 3e9 becomes 2147483647 and -3e9 the lowest
    // value.
    EXPECT_EQ(scene_script::Read<int>(L(), at(5)), 2147483647);
    EXPECT_EQ(scene_script::Read<int>(L(), at(6)), -2147483647 - 1);
    EXPECT_EQ(scene_script::Read<int>(L(), at(7)), 0);
    EXPECT_EQ(scene_script::Read<float>(L(), at(7)), 0.0f);
    // 1e39 is beyond the largest float, about 3.4e38, so it reads as infinity rather than being
    // capped.
    EXPECT_EQ(scene_script::Read<float>(L(), at(8)), std::numeric_limits<float>::infinity());
    EXPECT_EQ(scene_script::Read<float>(L(), at(9)), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(scene_script::Read<unsigned>(L(), at(10)), 12u);
    EXPECT_EQ(scene_script::Read<QL50::str>(L(), at(5)), "3000000000");
    lua_settop(L(), table - 1);
}

TEST_F(ScriptHelperTest, EveryFunctionOfTheTableHasItsBehaviour)
{
    EXPECT_TRUE(GetUnavailableSceneFunctionNames().empty());
    StartLamp();
    // DoClearMovements gives no result, and Lua assigns nil for it. Modulo(7, 5) leaves 2.
    ASSERT_TRUE(Lua("a = HoSceneEmpty('lamp') c = Modulo(7, 5) d = DoClearMovements('x')"));
    EXPECT_EQ(Global("a"), "false");
    EXPECT_EQ(Global("c"), "2");
    EXPECT_EQ(Global("d"), "nil");
    EXPECT_EQ(LogCount("is not available"), 0);
}

TEST_F(ScriptHelperTest, AfterTeardownEveryNameIsNilAndKeptCopiesDoNothing)
{
    StartLamp();
    // Lua globals of the test's own keep the function values alive after the published names are
    // cleared.
    ASSERT_TRUE(Lua("keptSet = SetLOState keptGet = GetLOState keptInit = DuringInit"));
    sequence.reset();
    for (const char* name : GetSceneFunctionNames()) {
        EXPECT_EQ(Global(name), "nil") << name;
        EXPECT_FALSE(IsRegisteredLuaFunction(name)) << name;
    }
    // The calls must still run without a Lua error and give the null answers, 0 and false.
    ASSERT_TRUE(Lua("keptSet('lamp', 2001) r1 = keptGet('lamp') r2 = keptInit()"));
    EXPECT_EQ(Global("r1"), "0");
    EXPECT_EQ(Global("r2"), "false");

    // A new game window publishes them again, and the old copies reach it.
    StartLamp();
    // The copies were taken under the first sequence, yet the state they set and read is the new
    // one's. They must therefore find the sequence at the time of the call and not hold on to the
    // old one.
    ASSERT_TRUE(Lua("keptSet('lamp', 2001) r1 = keptGet('lamp')"));
    EXPECT_EQ(Global("r1"), "2001");
}

} // namespace
} // namespace zandor_interactive
