/*
 * Checks how C++ functions behave as Lua globals: how arguments and results are converted, how
 * names are claimed and freed, and which state the calls act on. Most tests register a small
 * function, call it from Lua text and read the outcome from g_received, a Counter or the text of a
 * Lua expression. The last two cover lifetimes: a global passed from one owner to another, and a
 * script whose coroutine is waiting.
 */
#include "game/core/lua_functions.h"

#include "game/core/game_start.h"
#include "game/core/game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace zandor_interactive {
namespace {

struct Received
{
    std::string text;
    int whole = 0;
    unsigned count = 0;
    bool truth = false;
    float real = 0.0f;
};

Received g_received;

// The dispatcher is built from this signature, so Lua's arguments 1 to 4 are read as a text, an
// int, a bool and a float.
void Take(const QL50::str& text, int whole, bool truth, float real)
{
    g_received.text = text.c_str();
    g_received.whole = whole;
    g_received.truth = truth;
    g_received.real = real;
}

unsigned Count(const QL50::str& text)
{
    return unsigned(text.ByteLength());
}

struct Counter
{
    int calls = 0;
    void Bump() { ++calls; }
    bool IsEven(int value) { return value % 2 == 0; }
};

using LuaFunctionsTest = test::GameCoreTest;

TEST_F(LuaFunctionsTest, ArgumentsArriveByLuasOwnConversions)
{
    RegisterLuaFunction("Take", &Take);
    struct Case
    {
        const char* call;
        std::string text;
        int whole;
        bool truth;
    };
    // Fractions are cut off toward zero: -3.9 arrives as -3, where rounding down would give -4.
    const Case cases[] = {
        {"Take('a', 3.9, 0, 1)", "a", 3, true},            // 0 is true in Lua
        {"Take(12, -3.9, nil, 1)", "12", -3, false},       // a number's text; nil is false
        {"Take({}, '7', false, 1)", "", 7, false},         // a table has no text; "7" converts
        {"Take(nil, 1e30, 'x', 1)", "", 2147483647, true}, // saturates instead of wrapping
    };
    for (const Case& c : cases) {
        // Cleared so that a call that never arrived cannot pass with the values of the row before.
        g_received = Received();
        ASSERT_TRUE(Lua(c.call)) << c.call;
        EXPECT_EQ(g_received.text, c.text) << c.call;
        EXPECT_EQ(g_received.whole, c.whole) << c.call;
        EXPECT_EQ(g_received.truth, c.truth) << c.call;
    }
}

TEST_F(LuaFunctionsTest, ResultsArePushedByTheirType)
{
    RegisterLuaFunction("Count", &Count);
    Counter counter;
    RegisterLuaFunction("IsEven", &counter, &Counter::IsEven);
    RegisterLuaFunction("Bump", &counter, &Counter::Bump);
    EXPECT_EQ(LuaString("Count('four')"), "4");
    EXPECT_EQ(LuaString("IsEven(4)"), "true");
    // The argument becomes the int 3 before the call, and 3 is odd.
    EXPECT_EQ(LuaString("IsEven(3.5)"), "false");
    // A void function returns no value at all; a returned nil would be counted as 1.
    EXPECT_EQ(LuaString("select('#', Bump())"), "0");
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(LuaFunctionsTest, CeilWorksInSinglePrecision)
{
    RegisterGameGlobals();
    EXPECT_EQ(LuaString("ceil(2.5)"), "3");
    EXPECT_EQ(LuaString("ceil(-2.5)"), "-2");
    // Neighbouring floats near 2 lie about 2.4e-7 apart, so 2 + 1e-8 becomes exactly 2 in single
    // precision. In double precision the sum would stay above 2 and give 3.
    EXPECT_EQ(LuaString("ceil(2 + 1e-8)"), "2");
    EXPECT_EQ(LuaString("EarlyQuit()"), "false");
    EXPECT_EQ(LuaString("select('#', set_cursor_visible(true))"), "0");
    UnregisterGameGlobals();
    EXPECT_EQ(LuaString("ceil"), "nil");
}

TEST_F(LuaFunctionsTest, ANameIsRegisteredOnceUntilItIsFreed)
{
    RegisterLuaFunction("Count", &Count);
    EXPECT_TRUE(IsRegisteredLuaFunction("Count"));
    // The fixture turns the fatal path into an exception, which lets the test go on and read the
    // message.
    EXPECT_THROW(RegisterLuaFunction("Count", &Count), test::FatalErrorRaised);
    EXPECT_EQ(test::LastFatalMessage(), "Lua function Count is registered twice");

    UnregisterLuaFunction("Count");
    EXPECT_FALSE(IsRegisteredLuaFunction("Count"));
    EXPECT_EQ(LuaString("Count"), "nil");
    RegisterLuaFunction("Count", &Count);
    EXPECT_EQ(LuaString("Count('ab')"), "2");
}

TEST_F(LuaFunctionsTest, GetLuaStringLeavesTheStackAsItWas)
{
    lua_pushnumber(L(), 2.5);
    lua_pushboolean(L(), 1);
    EXPECT_EQ(std::string(GetLuaString(L(), -2).c_str()), "2.5");
    EXPECT_EQ(std::string(GetLuaString(L(), -1).c_str()), "");
    // Calling lua_tolstring directly on this slot would have left a string there.
    EXPECT_EQ(lua_type(L(), -2), LUA_TNUMBER) << "the number stays a number";
    lua_pop(L(), 2);
}

// At namespace scope because PokeThunk, a plain C function, has no other way to reach it.
LuaFunctionBinding g_pokeBinding("Poke");

// GetOwner gives null when the closure's binding is no longer in force, and the call then does
// nothing.
int PokeThunk(lua_State* L)
{
    if (auto* counter = static_cast<Counter*>(g_pokeBinding.GetOwner(L)))
        counter->Bump();
    return 0;
}

TEST_F(LuaFunctionsTest, ABoundGlobalReachesTheNewestOwnerAndGoesOnlyWithIt)
{
    Counter older, newer;
    const int olderBinding = g_pokeBinding.Bind(&older, &PokeThunk);
    // `kept` holds the closure that carries the older binding's number, and it outlives the change
    // of the global.
    ASSERT_TRUE(Lua("Poke() kept = Poke"));
    const int newerBinding = g_pokeBinding.Bind(&newer, &PokeThunk);
    ASSERT_TRUE(Lua("Poke() kept()"));
    EXPECT_EQ(older.calls, 1) << "an old copy reaches nobody";
    EXPECT_EQ(newer.calls, 1);

    // The older owner going leaves the newer one's global.
    g_pokeBinding.Release(olderBinding);
    // The release above carried an outdated number and changed nothing, so this call raises the
    // newer counter from 1 to 2.
    ASSERT_TRUE(Lua("Poke()"));
    EXPECT_EQ(newer.calls, 2);
    g_pokeBinding.Release(newerBinding);
    EXPECT_EQ(LuaString("Poke"), "nil");
    EXPECT_FALSE(IsRegisteredLuaFunction("Poke"));
    // The copy can still be called after the global is gone, but no binding is in force and the
    // count stays at 2.
    ASSERT_TRUE(Lua("kept()"));
    EXPECT_EQ(newer.calls, 2);
}

// Stands for engine code that Lua calls and that runs text in the script in its turn.
void RunTextInTheScript()
{
    GetGameScript()->DoLuaString("gReached = (gReached or 0) + 1");
}

TEST_F(LuaFunctionsTest, TheGameStateIsTheScriptsOwnWhileItsCoroutineWaits)
{
    // The text returns a function, and the script is then parked at that function's yield, with
    // gSteps at 1.
    ASSERT_EQ(m_script->DoLuaString("return function() gSteps = 1 coroutine.yield() gSteps = gSteps + 1 end"),
              0);
    ASSERT_TRUE(m_script->IsYielded());
    lua_State* waiting = m_script->GetState();
    EXPECT_EQ(GetGameLuaState(), m_script->GetOwnState());
    EXPECT_NE(GetGameLuaState(), waiting) << "the parked thread is no place for raw calls";

    // Raw Lua run on the game state from outside the coroutine, calling engine
    // code that runs text in the script, leaves the parked thread as it was.
    RegisterLuaFunction("RunTextInTheScript", &RunTextInTheScript);
    lua_State* game = GetGameLuaState();
    // Both stack heights are noted, because the raw calls below may leave results on the game
    // state but must not touch the parked thread.
    const int gameTop = lua_gettop(game);
    const int waitingTop = lua_gettop(waiting);
    ASSERT_EQ(luaL_dostring(game, "RunTextInTheScript() return gSteps"), 0) << lua_tostring(game, -1);
    // Still 1: running other text has not moved the coroutine past its yield.
    EXPECT_EQ(lua_tonumber(game, -1), 1);
    lua_settop(game, gameTop);
    EXPECT_EQ(lua_gettop(waiting), waitingTop);
    lua_getglobal(game, "gReached");
    EXPECT_EQ(lua_tonumber(game, -1), 1);
    lua_settop(game, gameTop);

    EXPECT_EQ(m_script->Resume(0), 0) << "the coroutine goes on where it waited";
    lua_getglobal(game, "gSteps");
    // The step after the yield ran once, taking gSteps from 1 to 2.
    EXPECT_EQ(lua_tonumber(game, -1), 2);
    lua_settop(game, gameTop);
    EXPECT_FALSE(m_script->IsYielded());
}

} // namespace
} // namespace zandor_interactive
