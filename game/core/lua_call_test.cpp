/*
 * Checks that stored Lua text is parsed into one call of a plain name with literal arguments, and
 * that running it reaches only functions a save may name. The tests of the accepted form hand text
 * to LuaCall::Parse and look at the name and arguments. The tests of running go through
 * RunSavedLuaCall and watch what it leaves behind: the Lua global `got`, written by a content
 * function, g_registeredGot, written by a registered C function, and the warnings in the log.
 * These outlast a call, so each table row resets the first two and compares the warning count with
 * that of the row before.
 */
#include "game/core/lua_call.h"

#include "game/core/game_test_support.h"
#include "game/core/lua_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>

namespace zandor_interactive {
namespace {

// Kept at namespace scope because a lua_CFunction has no access to the fixture. An empty string
// means that RegisteredShow was not reached.
std::string g_registeredGot;

// Records the first argument and the argument count, so ShowGuide('HudCharacterShow') leaves
// "HudCharacterShow|1".
int RegisteredShow(lua_State* L)
{
    // lua_tostring gives null for a value that is neither a string nor a number, and a std::string
    // must not be built from null.
    g_registeredGot = std::string(lua_tostring(L, 1) != nullptr ? lua_tostring(L, 1) : "?") + "|" +
                      std::to_string(lua_gettop(L));
    return 0;
}

class LuaCallTest : public test::GameCoreTest
{
protected:
    void SetUp() override
    {
        test::GameCoreTest::SetUp();
        g_registeredGot.clear();
        // A function of the content's own scripts records what it was given.
        ASSERT_TRUE(ContentLua("function Shown(...) local t = {} for i = 1, select('#', ...) do "
                               "t[#t + 1] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end "
                               "got = table.concat(t, ',') end "
                               "Guides = { Hud = { Character = 'HudCharacterShow' }, Count = 3, Fn = print } "
                               "got = 'never'"));
    }

    // Reads the whole log again on each call, so the result is a running total and callers compare
    // two counts. A log that does not exist counts as 0.
    int WarningsInLog()
    {
        std::ifstream in(m_logDir + "/logfile.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find("WARNING (#MOTION)") != std::string::npos)
                ++count;
        return count;
    }
};

TEST_F(LuaCallTest, AcceptsOneCallOfLiteralsAndConstants)
{
    struct Case
    {
        const char* code;
        // Empty for text that Parse must refuse; the call must then have no arguments either.
        const char* name;
        size_t arguments;
    };
    // The row with six arguments holds two booleans, nil and three numbers: a sign, an exponent, a
    // hexadecimal prefix or a leading point stays part of its number.
    const Case cases[] = {
        {"ShowGuide('HudCharacterShow')", "ShowGuide", 1},
        {"  ShowGuide ( \"a\" ,\n 2 ) ;  ", "ShowGuide", 2},
        {"f()", "f", 0},
        {"f(true, false, nil, -1.5e3, 0x1F, .5)", "f", 6},
        {"f(Guides.Hud.Character, Count)", "f", 2},
        {"f('it''s')", "", 0}, // two strings side by side
    };
    for (const Case& c : cases) {
        LuaCall call;
        const bool parsed = call.Parse(c.code);
        EXPECT_EQ(parsed, std::string(c.name) != "") << c.code;
        // Compared as std::string, since two const char pointers would be compared by address.
        EXPECT_EQ(std::string(call.GetName().c_str()), c.name) << c.code;
        EXPECT_EQ(call.GetArguments().size(), c.arguments) << c.code;
    }
}

TEST_F(LuaCallTest, RefusesEveryOtherForm)
{
    // The C++ compiler resolves its own escapes first. The parser therefore sees a real line break
    // inside 'line end', the unknown escape \z, and \300, a decimal byte code above the limit of
    // 255. The rows with `end` use a Lua keyword where a name is expected.
    const char* const refused[] = {
        "",
        "f",
        "f(1); g(2)",
        "f(1) g(2)",
        "f(g(1))",
        "f(1 + 2)",
        "f(a[1])",
        "f(a:b())",
        "f({})",
        "f(function() end)",
        "a.b(1)",
        "a:b(1)",
        "local x = 1",
        "return f(1)",
        "end(1)",
        "f(end.x)",
        "f('open)",
        "f('line\nend')",
        "f('\\z')",
        "f('\\300')",
        "f([[long]])",
        "f(1,)",
        "f(,1)",
        "f(1",
        "f(1x)",
        "f(0x)",
        "f(1e)",
        "f(a.)",
        "f(-x)",
        "f(1);;",
        "f(1) -- comment",
        "f\"text\"",
    };
    for (const char* code : refused) {
        LuaCall call;
        QL50::str reason;
        EXPECT_FALSE(call.Parse(code, &reason)) << code;
        // Every refusal has to explain itself, the empty text included, and must leave no name
        // behind that could be called.
        EXPECT_FALSE(reason.IsEmpty()) << code;
        EXPECT_TRUE(call.GetName().IsEmpty()) << code;
    }
}

TEST_F(LuaCallTest, StringsKeepLuasEscapes)
{
    LuaCall call;
    // After C++ has resolved its escapes, the last argument reads '\65\066'. Lua's numeric escapes
    // are decimal even with a leading zero, so 65 is A and 066 is 66, B; read as octal, 066 would
    // be 54, the digit 6.
    ASSERT_TRUE(call.Parse("f('a\\'b', \"q\\\"\\n\\t\\\\\", '\\65\\066')"));
    ASSERT_EQ(call.GetArguments().size(), 3u);
    EXPECT_STREQ(call.GetArguments()[0].text.c_str(), "a'b");
    EXPECT_STREQ(call.GetArguments()[1].text.c_str(), "q\"\n\t\\");
    EXPECT_STREQ(call.GetArguments()[2].text.c_str(), "AB");
}

TEST_F(LuaCallTest, SavedCodeRunsOnlyAllowedFunctionsWithTheirValues)
{
    RegisterLuaFunction("ShowGuide", &RegisteredShow);
    struct Case
    {
        const char* code;
        bool runs;
        const char* got;        // what the content's function saw
        const char* registered; // what the registered function saw
    };
    // Shown counts its arguments with select('#'), so a nil that is passed shows up as nil:nil and
    // one that is dropped would be missing. Guides.Missing is nil, and looking up Deeper in it
    // must also end as nil instead of raising an error. Some rows fail on their form, such as
    // Shown(Shown(1)); others, such as print('x'), have the accepted form and fail on the function
    // they name. Guides(1) names a table.
    const Case cases[] = {
        {"Shown('x', 2, true, nil)", true, "string:x,number:2,boolean:true,nil:nil", ""},
        {"Shown(Guides.Hud.Character, Guides.Count, Guides.Missing.Deeper)", true,
         "string:HudCharacterShow,number:3,nil:nil", ""},
        // A constant that is a function is not handed over.
        {"Shown(Guides.Fn)", true, "nil:nil", ""},
        {"  ShowGuide (\t'HudCharacterShow' ) ; ", true, "never", "HudCharacterShow|1"},
        {"Shown(1); Shown(2)", false, "never", ""},
        {"Shown(Shown(1))", false, "never", ""},
        {"dofile('scripts/evil.lua')", false, "never", ""},
        {"print('x')", false, "never", ""},
        {"setmetatable(Guides, nil)", false, "never", ""},
        {"GetClosure(1)", false, "never", ""}, // the engine's own helpers
        {"Dumptable(1)", false, "never", ""},
        {"Unknown(1)", false, "never", ""},
        {"Guides(1)", false, "never", ""},
    };
    // Makes sure both helpers exist; otherwise their rows would be refused merely as unknown
    // names, like Unknown(1).
    ASSERT_EQ(LuaString("type(GetClosure) .. type(Dumptable)"), "functionfunction");
    int warnings = WarningsInLog();
    for (const Case& c : cases) {
        // Without this reset, the value from an earlier row could pass for a result of this one.
        ASSERT_TRUE(Lua("got = 'never'"));
        g_registeredGot.clear();
        EXPECT_EQ(RunSavedLuaCall(c.code, "MOTION"), c.runs) << c.code;
        EXPECT_EQ(LuaString("got"), c.got) << c.code;
        EXPECT_EQ(g_registeredGot, c.registered) << c.code;
        const int now = WarningsInLog();
        // A refused text gives exactly one warning and a call that ran gives none. The baseline
        // moves on after each row, so the difference covers this row alone.
        EXPECT_EQ(now - warnings, c.runs ? 0 : 1) << c.code;
        warnings = now;
    }
}

// In the game's own window script the window library defines many Lua
// functions, some of which run files or take over the screen; a save may name
// none of them, nor anything compiled from a string.
TEST_F(LuaCallTest, InTheGameWindowScriptOnlyRegisteredAndContentFunctionsRun)
{
    // Comes first because RegisterLuaFunction sets its global in the script that is the game's at
    // that moment.
    UseWindowScript();
    RegisterLuaFunction("ShowGuide", &RegisteredShow);
    // Gives the refused calls a file that exists: if one of them ran it, `evil` would become
    // 'ran'.
    AddFile("scripts/evil.lua", "evil = 'ran'");
    ASSERT_TRUE(ContentLua("function Shown(x) got = tostring(x) end got = 'never' evil = 'no'"));
    ASSERT_EQ(m_windowScript->DoLuaString("function FromString() evil = 'string' end"), 0);
    // Chunks the engine or a test makes under names of their own.
    const std::pair<const char*, const char*> chunks[] = {
        {"function Made() evil = 'made' end", "scripts/made.lua"},
        {"function Rooted() evil = 'rooted' end", "@::/tmp/rooted.lua"},
        {"function Climbed() evil = 'climbed' end", "@scripts/../../x.lua"},
        {"function Owned() evil = 'owned' end", "@user:x.lua"},
    };
    for (const auto& chunk : chunks) {
        // Loading only compiles the chunk. The global function comes into being when lua_pcall
        // runs it.
        ASSERT_EQ(luaL_loadbuffer(L(), chunk.first, std::strlen(chunk.first), chunk.second), 0)
            << chunk.second;
        ASSERT_EQ(lua_pcall(L(), 0, 0, 0), 0) << chunk.second;
    }
    // These must exist in the window script, or their refusals below would show nothing about
    // where a function came from.
    for (const char* library : {"ReadFile", "SwapToModal", "DoMainWindow", "DoModal", "DisplayDialog",
                                "Yield", "WaitForCloseMessage", "Color"})
        ASSERT_EQ(LuaString("type(" + std::string(library) + ")"), "function") << library;

    struct Case
    {
        const char* code;
        bool runs;
        const char* got;
        const char* registered;
    };
    const Case cases[] = {
        {"Shown('content')", true, "content", ""},
        {"ShowGuide('HudCharacterShow')", true, "never", "HudCharacterShow|1"},
        {"ReadFile('scripts/evil.lua')", false, "never", ""},
        {"ReadFile('::/tmp/evil.lua')", false, "never", ""},
        {"SwapToModal('ui/evil.lua')", false, "never", ""},
        {"DoMainWindow('ui/evil.lua')", false, "never", ""},
        {"DoModal('ui/evil.lua')", false, "never", ""},
        {"DisplayDialog(Guides)", false, "never", ""},
        {"Yield()", false, "never", ""},
        {"WaitForCloseMessage('x')", false, "never", ""},
        {"Color(1,2,3,4)", false, "never", ""},
        {"dofile('scripts/evil.lua')", false, "never", ""},
        {"FromString()", false, "never", ""},
        {"Made()", false, "never", ""},
        {"Rooted()", false, "never", ""},
        {"Climbed()", false, "never", ""},
        {"Owned()", false, "never", ""},
    };
    int warnings = WarningsInLog();
    for (const Case& c : cases) {
        ASSERT_TRUE(Lua("got = 'never'"));
        g_registeredGot.clear();
        EXPECT_EQ(RunSavedLuaCall(c.code, "MOTION"), c.runs) << c.code;
        EXPECT_EQ(LuaString("got"), c.got) << c.code;
        EXPECT_EQ(g_registeredGot, c.registered) << c.code;
        // Each function made above writes a word of its own, so a failure here tells which one
        // ran: 'made' for Made, 'owned' for Owned.
        EXPECT_EQ(LuaString("evil"), "no") << c.code;
        const int now = WarningsInLog();
        EXPECT_EQ(now - warnings, c.runs ? 0 : 1) << c.code;
        warnings = now;
    }
}

TEST_F(LuaCallTest, AContentFunctionReplacedByALibraryOneIsRefused)
{
    // SetUp defined Shown as a content function, which may run. The same name now holds a library
    // function, so the decision has to follow the value of the global at the time of the call, not
    // its name.
    ASSERT_TRUE(Lua("Shown = tostring"));
    EXPECT_FALSE(RunSavedLuaCall("Shown(1)", "MOTION"));
}

TEST_F(LuaCallTest, AnErrorInsideTheCalledFunctionIsReportedNotRaised)
{
    // Broken comes from content and is therefore allowed, so the false below stems from the failed
    // call and not from a refusal.
    ASSERT_TRUE(ContentLua("function Broken() error('broken on purpose') end"));
    const int top = lua_gettop(L());
    EXPECT_FALSE(RunSavedLuaCall("Broken()", "MOTION"));
    // An equal height shows that neither the function nor the error message was left on the stack.
    EXPECT_EQ(lua_gettop(L()), top);
}

TEST_F(LuaCallTest, QueuedTextIsCheckedWithOneWarning)
{
    const int before = WarningsInLog();
    // ShowGuide is not registered in this test and the text still passes: queuing checks the form
    // alone. The next text fails because its name is dotted.
    EXPECT_TRUE(CheckLuaCallText("ShowGuide('a')", "MOTION"));
    EXPECT_FALSE(CheckLuaCallText("os.execute('rm -rf /')", "MOTION"));
    EXPECT_EQ(WarningsInLog() - before, 1);
}

} // namespace
} // namespace zandor_interactive
