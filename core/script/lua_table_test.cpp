/*
 * Runs the table getters, the traversal and the wrapper's lifetime rules against a live script
 * state. The fixture fills Lua globals from a chunk and wraps the table "t", which most cases
 * read; the others build their own values on the same state. Several tests record the stack top
 * first and compare it afterwards, because a getter that leaves a value behind would still return
 * the right result.
 */
#include "core/script/lua_table.h"

#include "core/script/lua_thread.h"
#include "core/script/script.h"
#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <string>

using namespace QL50;

namespace {

class LuaTableTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        // The fields cover one value of each kind the getters convert, plus two tables with
        // metatables: one whose lookups raise an error and one that inherits a field.
        ASSERT_EQ(m_script.DoLuaString(R"lua(
            t = {
                number = 7, numeric_text = "12", text = "hello", word = "abc", yes = true, no = false,
                zero = 0, table = {1, 2}, half_color = {1, 0.5}, color = {0.1, 0.2, 0.3, 0.4},
                [1] = "first", [2] = 2.5, [3] = {x = 1},
            }
            failing = setmetatable({}, {__index = function(_, key) error("no field " .. key) end})
            inherited = setmetatable({}, {__index = {fallback = "from the metatable"}})
        )lua"),
                  0);
        L = m_script.GetState();
        m_table = m_script.GetGlobalTable("t");
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use
        // m_table without checking it again.
        ASSERT_NE(m_table, nullptr);
    }

    // Wraps whatever the global holds, table or not. The constructor pops the pushed value, so the
    // stack keeps its height.
    std::unique_ptr<TLuaTable> Wrap(const char* global)
    {
        lua_getglobal(L, global);
        return std::make_unique<TLuaTable>(L);
    }

    // Declared before m_table and so destroyed after it: a wrapper's destructor still writes to
    // the registry of its state.
    TScript m_script;
    lua_State* L = nullptr;
    std::unique_ptr<TLuaTable> m_table;
};

TEST_F(LuaTableTest, GettersConvertLikeLuaAndFallBackOnNil)
{
    struct Case
    {
        const char* key;
        double number;    // GetNumber with default 5
        const char* text; // GetString with default "default"
        bool truth;       // GetBool with default true
    };
    // The default stands in for nil alone. "word" is present but not numeric, so it gives 0 and
    // not 5, and the number 0 is true as in Lua.
    const Case cases[] = {
        {"number", 7, "7", true}, {"numeric_text", 12, "12", true},
        {"word", 0, "abc", true}, {"yes", 0, "", true},
        {"no", 0, "", false},     {"zero", 0, "0", true},
        {"table", 0, "", true},   {"missing", 5, "default", true},
    };
    const int top = lua_gettop(L);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(m_table->GetNumber(c.key, 5), c.number);
        EXPECT_STREQ(m_table->GetString(c.key, "default").c_str(), c.text);
        EXPECT_EQ(m_table->GetBool(c.key, true), c.truth);
        EXPECT_EQ(lua_gettop(L), top);
    }
    // With a default of true, a missing field looks the same as a true one; asking again with
    // false shows that the default itself comes back.
    EXPECT_FALSE(m_table->GetBool("missing", false));
}

// The cases tell truncation from rounding down, which would turn -2.75 into -3, and put both huge
// values far outside int32_t. 0/0 yields NaN, which takes the default 9, and the text "41.9" is
// first converted to a number and then cut to 41.
TEST_F(LuaTableTest, IntegersAreTruncatedAndHeldToTheirRange)
{
    ASSERT_EQ(m_script.DoLuaString(R"lua(
        n = {half = 2.75, negative = -2.75, huge = 2e108, tiny = -2e108, nan = 0/0, text = "41.9"}
    )lua"),
              0);
    std::unique_ptr<TLuaTable> n = m_script.GetGlobalTable("n");
    ASSERT_NE(n, nullptr);
    const std::pair<const char*, int32_t> cases[] = {
        {"half", 2},
        {"negative", -2},
        {"huge", std::numeric_limits<int32_t>::max()},
        {"tiny", std::numeric_limits<int32_t>::min()},
        {"nan", 9},
        {"text", 41},
        {"missing", 9},
    };
    for (const auto& [key, expected] : cases)
        EXPECT_EQ(n->GetInteger(key, 9), expected) << key;
}

TEST_F(LuaTableTest, IndexedGettersReadTheArrayPart)
{
    EXPECT_STREQ(m_table->GetStringAt(1, "").c_str(), "first");
    EXPECT_EQ(m_table->GetNumberAt(2, 0), 2.5);
    // Nothing is stored at 9, so the default -1 comes back; the last check below finds the string
    // "first" at 1, which yields no handle.
    EXPECT_EQ(m_table->GetNumberAt(9, -1), -1);
    auto third = m_table->GetTableAt(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetNumber("x", 0), 1);
    EXPECT_EQ(m_table->GetTableAt(1), nullptr);
}

TEST_F(LuaTableTest, GetTableGivesNullForAnythingButATable)
{
    EXPECT_NE(m_table->GetTable("table"), nullptr);
    EXPECT_NE(m_table->GetTable(str("table")), nullptr);
    EXPECT_EQ(m_table->GetTable("number"), nullptr);
    EXPECT_EQ(m_table->GetTable("missing"), nullptr);
}

TEST_F(LuaTableTest, ColorsTakeMissingChannelsFromTheDefault)
{
    const TColor fallback(0.0f, 0.0f, 0.0f, 1.0f);
    // The sub-table holds only red and green, so blue 0 and alpha 1 come from the fallback.
    EXPECT_EQ(m_table->GetColor("half_color", fallback), TColor(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(m_table->GetColor("color", fallback), TColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(m_table->GetColor("missing", fallback), fallback);
    // A field that is present but holds a number counts as no sub-table, and the whole fallback is
    // returned.
    EXPECT_EQ(m_table->GetColor("number", fallback), fallback);
}

TEST_F(LuaTableTest, PushFieldPushesOnlyWhatIsThere)
{
    const int top = lua_gettop(L);
    ASSERT_TRUE(m_table->PushField("text"));
    EXPECT_STREQ(lua_tostring(L, -1), "hello");
    // After a true answer the value belongs to the caller, who must pop it; the two failed pushes
    // below leave nothing to remove.
    lua_pop(L, 1);
    EXPECT_FALSE(m_table->PushField("missing"));
    EXPECT_FALSE(m_table->PushIndex(42));
    EXPECT_EQ(lua_gettop(L), top);
}

// The __index function raises an error for each key. The lookup catches it, logs the message and
// reads nil, so the getters give their defaults. The second table shows that a working __index is
// still followed.
TEST_F(LuaTableTest, AMetatableThatErrorsGivesTheDefaultAndALogLine)
{
    auto failing = Wrap("failing");
    const int top = lua_gettop(L);
    EXPECT_EQ(failing->GetNumber("size", 3), 3);
    EXPECT_STREQ(failing->GetString("name", "fallback").c_str(), "fallback");
    EXPECT_EQ(failing->GetTable("child"), nullptr);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_TRUE(Logged("no field size"));

    auto inherited = Wrap("inherited");
    EXPECT_STREQ(inherited->GetString("fallback", "").c_str(), "from the metatable");
}

TEST_F(LuaTableTest, AValueThatIsNoTableReadsAsEmpty)
{
    for (const char* source : {"return 42", "return 'text'", "return nil", "return print"}) {
        SCOPED_TRACE(source);
        // The chunk's single result stays on the stack until the wrapper below takes it, which is
        // why the top is recorded only after that.
        luaL_dostring(L, source);
        TLuaTable notATable(L);
        const int top = lua_gettop(L);
        // Ordinary Lua indexing would find the string library's "len" function on the text value,
        // and GetNumber would turn that into 0. Getting 8 shows that strings are not indexed at
        // all.
        EXPECT_EQ(notATable.GetNumber("len", 8), 8);
        EXPECT_STREQ(notATable.GetString("x", "d").c_str(), "d");
        std::unique_ptr<TLuaObjectWrapper> key;
        EXPECT_EQ(notATable.Next(key), nullptr);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(notATable.GetLength(), 0u);
        EXPECT_EQ(lua_gettop(L), top);
    }
}

// Named keys do not count: "t" has many of them but only the elements 1 to 3, and "e" has no
// elements and gives 0. "s" is filled by assignment instead of a constructor.
TEST_F(LuaTableTest, TheLengthIsThatOfTheArrayPartAlone)
{
    ASSERT_EQ(m_script.DoLuaString("a = {'x', 'y', 'z', key = 1} e = {key = 1} s = {} s[1] = 1 s[2] = 2"), 0);
    const int top = lua_gettop(L);
    EXPECT_EQ(m_table->GetLength(), 3u);
    EXPECT_EQ(m_script.GetGlobalTable("a")->GetLength(), 3u);
    EXPECT_EQ(m_script.GetGlobalTable("e")->GetLength(), 0u);
    EXPECT_EQ(m_script.GetGlobalTable("s")->GetLength(), 2u);
    EXPECT_EQ(lua_gettop(L), top);
}

// Lua promises no order of traversal, so the keys are gathered in a set and the values are added
// up: 1 + 2 + 3 = 6.
TEST_F(LuaTableTest, NextVisitsEveryPairOnceAndEndsWithANullKey)
{
    luaL_dostring(L, "return {a = 1, b = 2, c = 3}");
    TLuaTable table(L);
    std::set<std::string> keys;
    double sum = 0;
    std::unique_ptr<TLuaObjectWrapper> key;
    while (std::unique_ptr<TLuaObjectWrapper> value = table.Next(key)) {
        ASSERT_NE(key, nullptr);
        key->Push();
        keys.insert(lua_tostring(L, -1));
        value->Push();
        sum += lua_tonumber(L, -1);
        lua_pop(L, 2);
    }
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(keys, (std::set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(sum, 6);
}

TEST_F(LuaTableTest, ACopyKeepsTheValueAfterTheOriginalGoes)
{
    auto original = m_table->GetTable("table");
    TLuaTable copy(*original);
    // The copy holds the value in the registry under its own address, so this clears only the
    // original's entry.
    original.reset();
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(copy.GetNumberAt(2, 0), 2);
}

TEST_F(LuaTableTest, AWrapperMadeOnACoroutineKeepsItsThreadAlive)
{
    TLuaThread* thread = m_script.NewThread(0);
    lua_State* co = thread->GetState();
    lua_getglobal(co, "t");
    // Takes the table off the coroutine's stack and anchors the coroutine's thread, which this
    // handle uses for its later reads.
    TLuaTable onCoroutine(co);
    delete thread; // drops the coroutine's anchor
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // GetNumber pushes onto the coroutine's stack, so the thread must have survived both
    // collections.
    EXPECT_EQ(onCoroutine.GetNumber("number", 0), 7);
}

} // namespace
