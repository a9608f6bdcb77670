/*
 * Checks the style lookup against small Lua scripts run in a real script state. Each case hands
 * StyleOf the code that sets up the globals, reads keys through the getters and compares the
 * results. Several cases end by asking for an empty Lua stack, which shows that neither a hit, a
 * miss nor a failed conversion leaves a value behind.
 */
#include "core/script/window_style.h"

#include "core/script/script.h"
#include "core/script/script_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace QL50;

namespace {

class WindowStyleTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        m_script = std::make_unique<TScript>();
        L = m_script->GetState();
    }

    void TearDown() override
    {
        // The wrapper refers to a value in the script's Lua state, so it goes before the script
        // does.
        m_definition.reset();
        m_script.reset();
        ScriptTestBase::TearDown();
    }

    // Runs the set-up code, then makes a style on the value of "w".
    TWindowStyle StyleOf(const char* code)
    {
        // On failure the error message is on the top of the stack and becomes the text of the test
        // failure; the next line clears it.
        EXPECT_EQ(luaL_dostring(L, code), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
        lua_getglobal(L, "w");
        // The style keeps only a pointer, so the fixture holds the wrapper. A second call in one
        // test would leave the first style pointing to a deleted wrapper.
        m_definition = std::make_unique<TLuaObjectWrapper>(L);
        return TWindowStyle(m_definition.get());
    }

    std::unique_ptr<TScript> m_script;
    std::unique_ptr<TLuaObjectWrapper> m_definition;
    lua_State* L = nullptr;
};

TEST_F(WindowStyleTest, KeysAreFoundInTheTableTheDefaultStyleAndItsParentsOnly)
{
    const TWindowStyle style = StyleOf("base = { font = 'serif', size = 12 }"
                                       "gCurrentDefaultStyle = { colour = 'red', parent = base }"
                                       "own = { hidden = 'yes' }"
                                       "w = { name = 'ok', parent = own }");
    struct Case
    {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"name", "ok"},       // the window's own table
        {"colour", "red"},    // the current default style
        {"font", "serif"},    // the default style's parent
        {"size", "12"},       // numbers read as text
        {"hidden", "absent"}, // the window table's own parent is never followed
        {"nothing", "absent"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(style.GetString(c.key, "absent").c_str()), c.expected) << c.key;
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WindowStyleTest, FalseInTheWindowTableIsFoundBeforeTheStyle)
{
    // The style and the caller's default both say true, so false can come only from the window
    // table.
    const TWindowStyle style = StyleOf("gCurrentDefaultStyle = { fit = true } w = { fit = false }");
    EXPECT_FALSE(style.GetBool("fit", true));
}

TEST_F(WindowStyleTest, NumbersAndBooleansConvertAsLuaAndPopBoolSay)
{
    // Conversions cut toward zero, so 7.99 gives 7 and -2.9 gives -2. The text 'x' is found but is
    // no number, which gives 0 and not the default 3; '12' converts to 12. The type 5 in the log
    // is Lua's number for a table.
    const TWindowStyle style =
        StyleOf("w = { a = 7.99, b = -2.9, c = 'x', d = 0, e = 'true', f = {}, g = 1, h = '12' }");
    EXPECT_EQ(style.GetInt("a", 0), 7);
    EXPECT_EQ(style.GetInt("b", 0), -2);
    EXPECT_EQ(style.GetInt("missing", 5), 5);
    EXPECT_DOUBLE_EQ(style.GetNumber("c", 3.0), 0.0);
    EXPECT_DOUBLE_EQ(style.GetNumber("h", 3.0), 12.0);
    EXPECT_FALSE(style.GetBool("d", true));
    EXPECT_TRUE(style.GetBool("g", false));
    EXPECT_FALSE(style.GetBool("e", true));
    EXPECT_TRUE(Logged("PopBool used on lua string true"));
    EXPECT_FALSE(style.GetBool("f", true));
    EXPECT_TRUE(Logged("PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WindowStyleTest, WithoutADefaultStyleOnlyTheWindowTableIsSearched)
{
    // A default style that is a string ends the search at once, so y falls back to -1.
    const TWindowStyle style = StyleOf("gCurrentDefaultStyle = 'plain' w = { x = 3 }");
    EXPECT_EQ(style.GetInt("x", 0), 3);
    EXPECT_EQ(style.GetInt("y", -1), -1);
}

TEST_F(WindowStyleTest, TablesAndFunctionsComeAsNewHandles)
{
    // The colour comes from the style and the function from the window table, so both places yield
    // handles.
    const TWindowStyle style = StyleOf("gCurrentDefaultStyle = { colour = { 1, 0.5 } } w = { act = print }");
    std::unique_ptr<TLuaTable> colour = style.GetTable("colour");
    ASSERT_NE(colour, nullptr);
    EXPECT_DOUBLE_EQ(colour->GetNumberAt(2, 0.0), 0.5);
    EXPECT_NE(style.GetFunction("act"), nullptr);
    EXPECT_EQ(style.GetTable("none"), nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WindowStyleTest, AStyleThatIsItsOwnParentEndsTheSearch)
{
    // The key a is found on the first visit to s. The key b is in no table, so the search goes
    // round s until the depth limit stops it and logs the key.
    const TWindowStyle style = StyleOf("s = { a = 1 } s.parent = s gCurrentDefaultStyle = s w = {}");
    EXPECT_EQ(style.GetInt("a", 0), 1);
    EXPECT_EQ(style.GetInt("b", 9), 9);
    EXPECT_TRUE(Logged("the style chain searched for 'b' is too deep"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(WindowStyleTest, AFailingIndexMetamethodReadsAsNotFound)
{
    // The error raised while reading w counts as a nil, so the search goes on to the default style
    // and finds 2 there.
    const TWindowStyle style = StyleOf(
        "w = setmetatable({}, { __index = function() error('broken') end }) gCurrentDefaultStyle = {z=2}");
    EXPECT_EQ(style.GetInt("z", 0), 2);
    EXPECT_EQ(lua_gettop(L), 0);
}

} // namespace
