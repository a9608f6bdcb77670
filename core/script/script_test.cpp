/*
 * Drives TScript from outside: the tests run Lua text or files, then look at the returned status,
 * the stack height, the globals and the log. The first part covers compiling, caching, error
 * reports and the library functions; the next covers coroutines, which start when a chunk returns
 * a function and go on with each Run. The last part covers the watchdog, which ends calls by time
 * limit or quit signal. Tests whose outcome is a process exit, or that change settings for a
 * script of their own, mostly run in a child process.
 */
#include "core/script/script.h"

#include "core/assets/asset_manager.h"
#include "core/platform/fatal_exit.h"
#include "core/platform/settings.h"
#include "core/platform/task_list.h"
#include "core/platform/timer.h"
#include "core/script/lua_coroutine.h"
#include "core/script/lua_thread.h"
#include "core/script/script_code.h"
#include "core/script/script_export.h"
#include "core/script/script_test_support.h"
#include "core/script/script_watchdog.h"
#include "host/fiber/fiber.h"
#include "host/os/quit_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace QL50;

namespace {

// No test changes this, so for tests on the ScriptTest fixture the platform timer stands still at
// 1000.
unsigned gNow = 1000;

unsigned FakeTimer()
{
    return gNow;
}

class ScriptTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        // Set before the script is built, so that the script sees the fake timer from its first
        // moment.
        SetPlatformTimerSource(FakeTimer);
        m_script = std::make_unique<TScript>();
        L = m_script->GetState();
    }

    void TearDown() override
    {
        // The script goes first, while the timer source and the base fixture it ran under are
        // still in place. Tests that already reset it pass through here harmlessly.
        m_script.reset();
        SetPlatformTimerSource(nullptr);
        ScriptTestBase::TearDown();
    }

    std::string Global(const char* name)
    {
        // Asks for the current state each time: while a coroutine waits this is the coroutine's,
        // not L, and both see the same globals.
        lua_State* state = m_script->GetState();
        lua_getglobal(state, "tostring");
        lua_getglobal(state, name);
        lua_call(state, 1, 1);
        // Copied out before the pop, after which Lua may collect the string.
        std::string value = lua_tostring(state, -1);
        lua_pop(state, 1);
        return value;
    }

    std::unique_ptr<TScript> m_script;
    // The main state, remembered because GetState answers with the coroutine's state while one
    // waits.
    lua_State* L = nullptr;
};

TEST_F(ScriptTest, RunScriptAnswersAndLogsByOutcome)
{
    AddFile("good.lua", "ran = 'good'");
    AddFile("syntax.lua", "this is not lua");
    AddFile("failing.lua", "error('main chunk fails')");
    struct Case
    {
        const char* name;
        bool result;
        const char* logged; // "" when nothing may be logged
    };
    // A missing file fails without a log line, unlike one that does not compile or fails as it
    // runs. The 2 in the failing row is LUA_ERRRUN.
    const Case cases[] = {
        {"", false, ""},
        {"missing.lua", false, ""},
        {"syntax.lua", false, "Lua error: "},
        {"failing.lua", false, "Failed to run script failing.lua: 2"},
        {"good.lua", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadLog();
        const int top = lua_gettop(L);
        EXPECT_EQ(m_script->RunScript(c.name), c.result);
        EXPECT_EQ(lua_gettop(L), top);
        // The log grows from row to row, so only the text added by this run is judged.
        const std::string added = ReadLog().substr(before.size());
        if (*c.logged == '\0') {
            EXPECT_EQ(added, "");
        } else {
            EXPECT_NE(added.find(c.logged), std::string::npos) << added;
        }
    }
    // The failing row checks only the summary line; the script's own message must be in the log as
    // well.
    EXPECT_TRUE(Logged("main chunk fails"));
    EXPECT_EQ(Global("ran"), "good");
}

TEST_F(ScriptTest, AScriptIsCompiledOnceAndCachedAsAnAsset)
{
    TAssetManager manager;
    AddFile("once.lua", "count = (count or 0) + 1");
    ASSERT_TRUE(m_script->RunScript("once.lua"));
    // Finding the chunk here shows that the run reached this manager, though nothing passed it to
    // the script.
    std::shared_ptr<TAsset> cached = manager.FindAsset("once.lua");
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->IsKindOf(TScriptCode::GetClassId()));
    EXPECT_STREQ(cached->GetClassName(), "TScriptCode");

    // New bytes under the same name: the cached chunk still runs.
    AddFile("once.lua", "count = 100");
    ASSERT_TRUE(m_script->RunScript("once.lua"));
    // The first run makes count 1 and the cached chunk adds 1 again; compiling the new bytes would
    // have given 100.
    EXPECT_EQ(Global("count"), "2");
    // The very same object comes back, not an equal one compiled anew.
    EXPECT_EQ(GetScriptCode("once.lua", str(), nullptr), cached);
}

TEST_F(ScriptTest, CompiledChunksKeepTheirLineNumbers)
{
    AddFile("lines.lua", "local a = 1\nlocal b = 2\nerror('on line three')\n");
    EXPECT_FALSE(m_script->RunScript("lines.lua"));
    // The line number survives only because the chunk is dumped with its debug information.
    EXPECT_TRUE(Logged("lines.lua:3: on line three"));
}

TEST_F(ScriptTest, GetScriptCodeReportsWhyAFileDoesNotCompile)
{
    AddFile("broken.lua", "x = = 1");
    str error;
    EXPECT_EQ(GetScriptCode("broken.lua", str(), &error), nullptr);
    // Lua names the file and line in its message, which shows that the compiler's own text was
    // handed out.
    EXPECT_NE(std::string(error.c_str()).find("broken.lua:1:"), std::string::npos) << error.c_str();
    // An empty name returns before anything is compiled, so error is not written.
    EXPECT_EQ(GetScriptCode("", str(), &error), nullptr);
}

TEST_F(ScriptTest, DoLuaStringReportsSyntaxErrorsThroughLuaErrorMessage)
{
    // Defines the global that the script calls with the text of a syntax error, so the test can
    // see what it was told.
    ASSERT_EQ(m_script->DoLuaString("function LuaErrorMessage(message) reported = message end"), 0);
    const int top = lua_gettop(L);
    EXPECT_NE(m_script->DoLuaString("x = = 1"), 0);
    EXPECT_EQ(lua_gettop(L), top + 1) << "the error value stays";
    // The caller has to drop the error value; putting the old height back does so whatever was
    // left.
    lua_settop(L, top);
    EXPECT_TRUE(Logged("DoLuaString Lua Error: "));
    EXPECT_TRUE(Logged("when parsing x = = 1"));
    EXPECT_NE(Global("reported").find("when parsing"), std::string::npos);
}

TEST_F(ScriptTest, DoLuaStringLogsRuntimeErrorsOnlyThroughAlert)
{
    ASSERT_EQ(m_script->DoLuaString("function LuaErrorMessage(message) reported = message end"), 0);
    const int top = lua_gettop(L);
    EXPECT_EQ(m_script->DoLuaString("error('at run time')"), LUA_ERRRUN);
    ASSERT_EQ(lua_gettop(L), top + 1);
    // The value left behind is nil: the message has already gone to the log through the error
    // handler.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, top);
    EXPECT_TRUE(Logged("Lua error: [string \"error('at run time')\"]:1: at run time"));
    EXPECT_FALSE(Logged("DoLuaString"));
    // The reporter was defined but not called, so the global was never set and reads as nil.
    EXPECT_EQ(Global("reported"), "nil");
}

TEST_F(ScriptTest, FailingErrorReportersAreCalledProtected)
{
    AddFile("syntax.lua", "this is not lua");
    // A reporter that raises an error itself must not carry that error out to the engine, where no
    // protected call would catch it.
    ASSERT_EQ(m_script->DoLuaString("function LuaErrorMessage() error('reporter fails') end"), 0);
    const int top = lua_gettop(L);
    EXPECT_NE(m_script->DoLuaString("x = = 1"), 0);
    lua_settop(L, top);
    EXPECT_TRUE(Logged("reporter fails"));

    // The same for _ALERT, the other function that scripts can replace: RunScript must still
    // answer false and leave the stack level.
    ASSERT_EQ(m_script->DoLuaString("_ALERT = function() error('alert fails') end"), 0);
    EXPECT_FALSE(m_script->RunScript("syntax.lua"));
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptTest, RunFunctionLogsFailuresThatAskForSeveralResults)
{
    luaL_loadstring(L, "error('x')");
    // The function is already on the stack. It is called with no arguments and two wanted results,
    // but a failure leaves one error value instead, and the log line names both the 2 asked for
    // and the status.
    EXPECT_EQ(m_script->RunFunction(0, 2), LUA_ERRRUN);
    lua_settop(L, 0);
    EXPECT_TRUE(Logged("TScript::RunFunction failure. Too many return results? (2, FAILURE CODE 2)"));
}

TEST_F(ScriptTest, BuiltInGlobalsBehaveAsDocumented)
{
    // The table has a hole at 2, so toparams must count up to 3 and pass the nil on. The two
    // closures are called in reverse order, which would show if they shared their bound arguments.
    ASSERT_EQ(m_script->DoLuaString(R"lua(
        local t = {1, nil, 3}
        local count = select('#', toparams(t))
        local a, b, c = toparams(t)
        params = count .. "," .. a .. "," .. tostring(b) .. "," .. c
        local first = GetClosure(function(x, y) return x + y end, 1, 2)
        local second = GetClosure(function(x, y) return x * y end, 3, 4)
        closures = second() .. "," .. first()
        Dumptable({a = 1, b = {c = 2}})
        same = tostring(DumpTable == Dumptable)
        DebugOut("discarded")
        script = type(_SCRIPT)
        jitState = type(jit) .. "," .. select('#', jit.on()) .. "," .. select('#', jit.off())
    )lua"),
              0);
    EXPECT_EQ(Global("params"), "3,1,nil,3");
    // The second closure gives 3 * 4 = 12 and the first 1 + 2 = 3.
    EXPECT_EQ(Global("closures"), "12,3");
    EXPECT_EQ(Global("same"), "true");
    EXPECT_EQ(Global("script"), "userdata");
    // jit.on and jit.off must return no values at all, not one nil each.
    EXPECT_EQ(Global("jitState"), "table,0,0");
    EXPECT_EQ(TScript::FromState(L), m_script.get());
}

TEST_F(ScriptTest, AFinaliserThatFailsAsTheScriptGoesIsLoggedNotFatal)
{
    // newproxy(true) makes a userdata with a metatable of its own, since Lua 5.1 runs __gc for
    // userdata but not for tables. Setting keep to nil leaves it as garbage for the next full
    // collection.
    ASSERT_EQ(luaL_dostring(
                  L,
                  "keep = newproxy(true) getmetatable(keep).__gc = function() error('finaliser failed') end "
                  "keep = nil"),
              0);
    m_script.reset(); // the full collection of the destructor runs the finaliser
    EXPECT_TRUE(Logged("finaliser failed"));
}

TEST_F(ScriptTest, AnAdoptedStateIsNeitherMarkedNorClosed)
{
    lua_State* own = luaL_newstate();
    {
        TScript adopted(own);
        // Only a state that the script made itself leads back to it.
        EXPECT_EQ(TScript::FromState(own), nullptr);
        EXPECT_EQ(adopted.DoLuaString("x = 1"), 0);
    }
    // Reading x after the script is gone shows that the state outlived it; the test made the state
    // and so closes it.
    lua_getglobal(own, "x");
    EXPECT_EQ(lua_tonumber(own, -1), 1);
    lua_close(own);
}

TEST_F(ScriptTest, RequireDofileAndLoadfileReadThroughTheFileLayer)
{
    AddFile("scripts/module.lua", "return {name = 'module'}");
    AddFile("exec.lua", "#!/usr/bin/env lua\nerror('line two')");
    // The pcalls keep the expected failures inside the chunk, so that the run as a whole ends with
    // 0 and the messages stay in globals.
    ASSERT_EQ(m_script->DoLuaString(R"lua(
        loaded = require("module").name
        local ok, message = pcall(dofile, "exec.lua")
        dofileError = message
        local f, loadError = loadfile("absent.lua")
        missing = tostring(f) .. "," .. loadError
        local found, requireError = pcall(require, "absent")
        notFound = requireError
        loadlib = tostring(package.loadlib)
        searchers = #package.loaders
    )lua"),
              0);
    EXPECT_EQ(Global("loaded"), "module");
    EXPECT_NE(Global("dofileError").find("exec.lua:2: line two"), std::string::npos) << Global("dofileError");
    EXPECT_EQ(Global("missing"), "nil,cannot open absent.lua");
    // The message lists the names that were tried, which shows that the scripts folder of the
    // package path was searched.
    EXPECT_NE(Global("notFound").find("no file 'scripts/absent.lua'"), std::string::npos)
        << Global("notFound");
    EXPECT_EQ(Global("loadlib"), "nil");
    EXPECT_EQ(Global("searchers"), "2");
}

TEST_F(ScriptTest, ThePackagePathIsSetAsDataAndReachesNewCoroutines)
{
    EXPECT_STREQ(m_script->GetPackagePath().c_str(), "?.lua;scripts/?.lua;../?.lua;../../?.lua");
    // This looks for one global whose name contains a dot; it does not follow the dot into the
    // package table.
    EXPECT_EQ(Global("package.path"), "nil");
    // The quote and the backslash would break or change the path if it were pasted into Lua
    // source, so they show that it is passed as a value.
    m_script->SetPackagePath("fx/?.lua;it's\\?.lua");
    ASSERT_EQ(m_script->DoLuaString("path = package.path"), 0);
    EXPECT_EQ(Global("path"), "fx/?.lua;it's\\?.lua");

    // The caller owns the thread. Making it must leave the path as it was set.
    std::unique_ptr<TLuaThread> thread(m_script->NewThread(0));
    ASSERT_EQ(m_script->DoLuaString("path = package.path"), 0);
    EXPECT_EQ(Global("path"), "fx/?.lua;it's\\?.lua");
}

TEST_F(ScriptTest, GlobalAccessorsConvertAndLeaveTheStackAlone)
{
    m_script->SetGlobalString("name", "value");
    ASSERT_EQ(m_script->DoLuaString("number = 12.5 table = {x = 1}"), 0);
    const int top = lua_gettop(L);
    EXPECT_STREQ(m_script->GetGlobalString("name").c_str(), "value");
    EXPECT_STREQ(m_script->GetGlobalString("number").c_str(), "12.5");
    EXPECT_STREQ(m_script->GetGlobalString("absent").c_str(), "");
    EXPECT_EQ(m_script->GetGlobalNumber("number"), 12.5);
    EXPECT_EQ(m_script->GetGlobalNumber("absent"), 0);
    // A global that is not a table gives a null pointer, as the next line checks with a number.
    ASSERT_NE(m_script->GetGlobalTable("table"), nullptr);
    EXPECT_EQ(m_script->GetGlobalTable("number"), nullptr);
    EXPECT_EQ(lua_gettop(L), top);

    lua_pushnumber(L, 3);
    lua_pushstring(L, "7");
    // Values come off in reverse order of pushing, the string first, and each pop also converts:
    // the 3 comes back as a number.
    EXPECT_STREQ(m_script->PopString().c_str(), "7");
    EXPECT_EQ(m_script->PopNumber(), 3);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptTest, AReturnedFunctionBecomesACoroutineThatTheTaskListResumes)
{
    TaskList tasks;
    // Kept as a plain pointer because the task list takes one; the task is removed again at the
    // end, before the fixture deletes the script.
    TScript* script = m_script.get();
    tasks.AddTask(script);
    // With no coroutine waiting the task has nothing to do and reports itself as stopped.
    EXPECT_EQ(script->GetOverdue(), TAnimTask::kStopped);
    const int top = lua_gettop(L);
    ASSERT_EQ(script->DoLuaString(
                  "steps = 0 return function() for i = 1, 3 do steps = i coroutine.yield() end end"),
              0);
    EXPECT_EQ(lua_gettop(L), top) << "the function went to the coroutine and nothing else left the stack";
    EXPECT_TRUE(script->IsYielded());
    EXPECT_NE(script->GetState(), L);
    EXPECT_TRUE(LuaHasCStack(script->GetState()));
    // Returning the function has already started it: the first step runs inside DoLuaString, up to
    // the first yield.
    EXPECT_EQ(Global("steps"), "1");
    EXPECT_NE(script->GetOverdue(), TAnimTask::kStopped);

    tasks.Run(1); // not in the draw pass
    EXPECT_EQ(Global("steps"), "1");
    tasks.Run(0);
    EXPECT_EQ(Global("steps"), "2");
    // These two runs set steps to 3 and then leave the loop, which takes a resume of its own
    // because the last yield comes after the third step.
    tasks.Run(0);
    tasks.Run(0);
    EXPECT_FALSE(script->IsYielded());
    EXPECT_EQ(script->GetState(), L);
    EXPECT_EQ(script->GetOverdue(), TAnimTask::kStopped);
    // True shows that the end of the coroutine did not take the task off the list.
    EXPECT_TRUE(tasks.RemoveTask(script));
}

TEST_F(ScriptTest, CallsWhileACoroutineWaitsRunAsClosuresWhenNotInjected)
{
    ASSERT_EQ(m_script->DoLuaString("return function() coroutine.yield() end"), 0);
    ASSERT_TRUE(m_script->IsYielded());
    lua_State* waiting = m_script->GetState();
    // Fetches string.rep and removes the string table beneath it, so that the function stands
    // directly below its two arguments.
    lua_getglobal(waiting, "string");
    lua_getfield(waiting, -1, "rep");
    lua_remove(waiting, -2);
    lua_pushstring(waiting, "ab");
    lua_pushnumber(waiting, 3);
    // The height under the function and its two arguments. The call must replace these three with
    // one result.
    const int below = lua_gettop(waiting) - 3;
    // The waiting coroutine must not be resumed by this call, even though the function and its
    // arguments lie on its stack.
    ASSERT_EQ(m_script->RunFunction(2, 1), 0);
    EXPECT_STREQ(lua_tostring(waiting, -1), "ababab");
    EXPECT_EQ(lua_gettop(waiting), below + 1);
    // The waiting coroutine gets its stack back as it was before the call.
    lua_settop(waiting, below);
    EXPECT_TRUE(m_script->IsYielded());
}

TEST_F(ScriptTest, ResumingWithoutACoroutineIsRefusedAndTouchesNothing)
{
    // A value that must not be taken for an argument of the refused resume.
    lua_pushstring(L, "keep");
    const int top = lua_gettop(L);
    EXPECT_EQ(m_script->Resume(0), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_STREQ(lua_tostring(L, -1), "keep");
}

TEST_F(ScriptTest, AnErrorInTheCoroutineEndsItAndStopsTheTask)
{
    ASSERT_EQ(m_script->DoLuaString("return function() coroutine.yield() error('late failure') end"), 0);
    ASSERT_TRUE(m_script->IsYielded());
    // Run answers true even though the coroutine fails in it; the failure shows in the state that
    // follows.
    EXPECT_TRUE(m_script->Run());
    EXPECT_FALSE(m_script->IsYielded());
    EXPECT_EQ(m_script->GetOverdue(), TAnimTask::kStopped);
    EXPECT_EQ(m_script->GetState(), L);
}

// Engine code called from inside the running coroutine starts a new one.
class Restarter
{
public:
    explicit Restarter(TScript* script) : m_script(script) {}
    void Restart()
    {
        // Called by the coroutine that is running, so a second one becomes the script's own before
        // the first has yielded.
        m_script->DoLuaString(
            "return function() log = log .. ' B1' coroutine.yield() log = log .. ' B2' end");
    }

private:
    TScript* m_script;
};

TEST_F(ScriptTest, StartingACoroutineFromInsideTheRunningOneKeepsItUntilItsResumeReturns)
{
    Restarter restarter(m_script.get());
    RegisterScriptFunction(L, "Restart", &restarter, &Restarter::Restart);
    // Taken as a baseline, because the count covers every stack in the process and not just this
    // script's.
    const std::size_t mapped = host::fiber::Fiber::MappedStacks();

    ASSERT_EQ(
        m_script->DoLuaString(
            "log = '' return function() log = log .. 'A1' Restart() log = log .. ' A2' coroutine.yield() "
            "log = log .. ' A3' end"),
        0);
    // A1 calls Restart, which runs the new coroutine to its yield after B1; control then returns
    // to the old one, which logs A2 and yields.
    EXPECT_EQ(Global("log"), "A1 B1 A2");
    ASSERT_TRUE(m_script->IsYielded()) << "the new coroutine is the script's";

    m_script->Run();
    // Run resumes the new coroutine, so B2 follows. The old one is never resumed, and A3 does not
    // appear.
    EXPECT_EQ(Global("log"), "A1 B1 A2 B2");
    EXPECT_FALSE(m_script->IsYielded());

    // The replaced coroutine was let go while parked; Lua frees its stack.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // A second full collection, since objects that the first one only finalised can be freed no
    // earlier than the next.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(host::fiber::Fiber::MappedStacks(), mapped);
}

TEST_F(ScriptTest, DeletingTheScriptFreesTheStacksOfWaitingCoroutines)
{
    const std::size_t mapped = host::fiber::Fiber::MappedStacks();
    // The coroutine yields from within a pcall, so it waits with a protected call still open when
    // the script is deleted.
    ASSERT_EQ(m_script->DoLuaString("return function() pcall(coroutine.yield) end"), 0);
    ASSERT_TRUE(m_script->IsYielded());
    // The waiting coroutine accounts for exactly one mapped stack.
    EXPECT_EQ(host::fiber::Fiber::MappedStacks(), mapped + 1);
    m_script.reset();
    EXPECT_EQ(host::fiber::Fiber::MappedStacks(), mapped);
}

TEST(ScriptNoJitDeathTest, WithNoJitThereIsNoJitTableAndCoroutinesHaveNoCStack)
{
    // This style starts the test program afresh for the child, so the setting changed there does
    // not reach the other tests. The child reports through its exit code: 0 only if the jit table
    // is absent and the waiting coroutine has no C stack.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetSetting("nojit", "1");
            TScript script;
            lua_State* L = script.GetState();
            lua_getglobal(L, "jit");
            const bool noJitTable = lua_isnil(L, -1);
            lua_pop(L, 1);
            script.DoLuaString("return function() coroutine.yield() end");
            const bool plain = script.IsYielded() && !LuaHasCStack(script.GetState());
            std::exit(noJitTable && plain ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

TEST_F(ScriptTest, AnErrorThatEndsACoroutineIsLoggedWithItsTracebackAndHandedOn)
{
    AddFile("flow.lua", "local function inner()\n  local t = nil\n  return t.x\nend\n"
                        "return function()\n  coroutine.yield()\n  inner()\nend\n");
    std::vector<std::string> handed;
    m_script->SetCoroutineErrorHandler([&](const str& error) { handed.emplace_back(error.c_str()); });
    ASSERT_TRUE(m_script->RunScript("flow.lua"));
    ASSERT_TRUE(m_script->IsYielded());
    EXPECT_TRUE(handed.empty());
    const std::string before = ReadLog();
    // The first run stopped at the yield, so the error happens in this resume and its log text
    // starts after "before".
    EXPECT_TRUE(m_script->Run());
    EXPECT_FALSE(m_script->IsYielded());
    const std::string added = ReadLog().substr(before.size());
    EXPECT_NE(added.find("Lua error: flow.lua:3: attempt to index local 't' (a nil value)"),
              std::string::npos)
        << added;
    EXPECT_NE(added.find("flow.lua:3: in function 'inner'"), std::string::npos) << added;
    EXPECT_NE(added.find("flow.lua:7:"), std::string::npos) << added;
    ASSERT_EQ(handed.size(), 1u);
    // The handler gets the bare message: no "Lua error: " in front and no traceback behind.
    EXPECT_EQ(handed[0], "flow.lua:3: attempt to index local 't' (a nil value)");
    EXPECT_EQ(m_script->GetLastCoroutineError(), str(handed[0].c_str()));
}

TEST_F(ScriptTest, AnErrorCaughtInsideTheCoroutineIsNeitherLoggedNorHandedOn)
{
    int handed = 0;
    m_script->SetCoroutineErrorHandler([&](const str&) { ++handed; });
    // The error is raised and caught before the yield, so the later Run only lets the coroutine
    // finish.
    ASSERT_EQ(m_script->DoLuaString("return function() ok = pcall(error, 'caught') coroutine.yield() end"),
              0);
    EXPECT_TRUE(m_script->Run());
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_EQ(handed, 0);
    EXPECT_FALSE(Logged("caught"));
}

// Runs the text as an engine call and reports how it ended: the fatal
// message on stderr and exit code 3, or "returned <status>".
void RunTimed(const char* limit, const char* text)
{
    // Set before the script is made, so that its watchdog starts out with this limit.
    SetSetting("scripttimelimit", limit);
    // The death test matches its pattern against stderr, so the fatal message is written there
    // instead of being shown some other way.
    SetFatalExitHooks(
        [](const str& message, const str&) { std::fprintf(stderr, "FATAL %s\n", message.c_str()); }, nullptr);
    TScript script;
    const int status = script.DoLuaString(text);
    std::fprintf(stderr, "returned %d\n", status);
    // Code 0 tells a call that came back from one stopped by the limit, which leaves with
    // kFatalExitCode.
    std::exit(0);
}

TEST(ScriptWatchdogDeathTest, ACallThatRunsPastTheLimitIsFatalAndNamesScriptAndFunction)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        RunTimed("0.3", "function Spin() local n = 0 while true do n = n + 1 end end Spin()"),
        testing::ExitedWithCode(kFatalExitCode),
        "FATAL The script .*: main chunk did not return within 0.3 s \\(running in 'Spin' at .*:1\\)");
    // Work that is long but ends well within its second must not be cut off.
    EXPECT_EXIT(RunTimed("1", "local t = {} for i = 1, 100000 do t[i] = i end"), testing::ExitedWithCode(0),
                "returned 0");
    // A loop in a coroutine the engine resumes is the same call as far as
    // the player sees.
    EXPECT_EXIT(RunTimed("0.3", "return function() while true do end end"),
                testing::ExitedWithCode(kFatalExitCode),
                "FATAL The script .*: function <.*:1> did not return within 0.3 s");
}

TEST(ScriptWatchdogDeathTest, TimeBetweenCallsAndInLongEngineWorkDoesNotCount)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetSetting("scripttimelimit", "0.2");
            TScript script;
            script.DoLuaString("return function() while true do coroutine.yield() end end");
            for (int frame = 0; frame < 5; ++frame) {
                // Five pauses of 0.1 s add up to more than the limit of 0.2 s. They fall between
                // the calls, so no single call comes near it.
                usleep(100000);
                script.Run();
                script.DoLuaString("local n = 0 for i = 1, 400000 do n = n + i end");
            }
            std::fprintf(stderr, "all calls returned\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "all calls returned");
    // Nor does long engine work that a script calls, such as a scene loaded.
    EXPECT_EXIT(
        {
            SetSetting("scripttimelimit", "0.2");
            TScript script;
            lua_register(script.GetState(), "LoadSomethingBig", [](lua_State*) {
                // One such call takes 0.6 s, three times the limit, but the time passes in C++
                // where no Lua instructions run.
                usleep(600000);
                return 0;
            });
            const int status = script.DoLuaString(
                "for i = 1, 3 do LoadSomethingBig() local n = 0 for j = 1, 300000 do n = n + j end end");
            std::fprintf(stderr, "returned %d\n", status);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "returned 0");
}

TEST(ScriptWatchdogDeathTest, ALimitOfNothingLetsALongCallRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Thirty million rounds with the limit set to 0, which turns the time limit off.
    EXPECT_EXIT(RunTimed("0", "local stop = os and 0 or 0 for i = 1, 30000000 do stop = stop + 1 end"),
                testing::ExitedWithCode(0), "returned 0");
}

TEST_F(ScriptTest, AQuitSignalEndsARunawayCallThroughAnError)
{
    host::os::InstallQuitSignals();
    // Raised before the script starts, so the request is already pending when the endless loop
    // begins.
    std::raise(SIGTERM);
    ASSERT_TRUE(host::os::QuitRequested());
    const int status = m_script->DoLuaString("while true do end");
    EXPECT_NE(status, 0);
    // Tells an end by the quit from an ordinary script error, since the nonzero status alone would
    // fit both.
    EXPECT_TRUE(WatchdogQuitCutAScript());
    // The quit's own error is no fault of the script's: the error handler
    // does not log it as one.
    EXPECT_FALSE(Logged("the program is quitting")) << ReadLog();
    // Left standing, the request would end the next call too.
    host::os::ClearQuitRequest();
    // Enough rounds that a count hook still set would get to run.
    EXPECT_EQ(m_script->DoLuaString("for i = 1, 300000 do end"), 0) << "once the quit is taken, scripts run";
    host::os::RestoreQuitSignals();
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searches on from one character after the last match, so the loop always moves forward.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Set once a script has read its hook mask.
std::atomic<bool> g_hookMaskRead{false};

// What the running script sees of the count hook on its own thread.
int HookMask(lua_State* L)
{
    // Releases the signalling thread, which waits for this flag before it counts down to the
    // signal.
    g_hookMaskRead.store(true);
    lua_pushnumber(L, lua_gethookmask(L));
    return 1;
}

int Seconds(lua_State* L)
{
    timespec now;
    // The monotonic clock is read directly, because the platform timer is frozen in the fixture
    // and wall time can jump.
    clock_gettime(CLOCK_MONOTONIC, &now);
    lua_pushnumber(L, double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
    return 1;
}

TEST_F(ScriptTest, AQuitSignalThatComesWhileALoopRunsEndsItWhereverItRuns)
{
    host::os::InstallQuitSignals();
    lua_register(L, "HookMask", HookMask);
    struct Case
    {
        const char* where;
        // Each text first notes whether the hook was off, then loops for ever in a different kind
        // of Lua thread. The -1 given to coroutine.wrap asks for a coroutine without a C stack.
        const char* text;
    } cases[] = {
        {"the call itself", "unhooked = HookMask() == 0 while true do end"},
        {"a coroutine with a C stack",
         "unhooked = HookMask() == 0 coroutine.wrap(function() while true do end end)()"},
        {"a plain coroutine",
         "unhooked = HookMask() == 0 coroutine.wrap(function() while true do end end, -1)()"},
        {"a coroutine the engine resumes",
         "unhooked = HookMask() == 0 return function() while true do end end"},
        {"a coroutine within one the engine resumes",
         "unhooked = HookMask() == 0 return function() coroutine.wrap(function() while true do end end)() "
         "end"},
    };
    for (const Case& c : cases) {
        host::os::ClearQuitRequest();
        // The case before may have left its hook in place; without this the next loop would not
        // begin unhooked.
        lua_sethook(L, nullptr, 0, 0);
        const size_t before = Occurrences(ReadLog(), "the program is quitting");
        // The signal goes to the process, as a terminal's or a session's
        // does: the handler may run on either thread. It comes once the
        // script has begun, however late a loaded machine starts it.
        g_hookMaskRead.store(false);
        std::thread signaller([] {
            // Waits up to 30000 steps of a millisecond, about half a minute. After that the signal
            // is sent anyway, so a script that never set the flag cannot hang the test.
            for (int waited = 0; !g_hookMaskRead.load() && waited < 30000; ++waited)
                usleep(1000);
            // A tenth of a second more, so that the script is well inside its loop when the signal
            // arrives.
            usleep(100000);
            kill(getpid(), SIGTERM);
        });
        // Does not return until the signal has ended the loop. The status is not checked, because
        // the cases differ in where the error is caught.
        m_script->DoLuaString(c.text);
        // Joined before the checks, so that no signal can still arrive while the next case is set
        // up.
        signaller.join();
        EXPECT_EQ(Global("unhooked"), "true") << c.where << ": the loop began without a count hook";
        // The loop ended, and by the quit: what logs of it is the engine's
        // own line for a coroutine it resumed, never the error handler's.
        EXPECT_TRUE(WatchdogQuitCutAScript()) << c.where;
        EXPECT_LE(Occurrences(ReadLog(), "the program is quitting"), before + 1) << c.where << "\n"
                                                                                 << ReadLog();
    }
    host::os::ClearQuitRequest();
    EXPECT_EQ(m_script->DoLuaString("for i = 1, 300000 do end"), 0);
    // The short loop above gave the hook a chance to run, find no request and remove itself.
    EXPECT_EQ(lua_gethookmask(L), 0) << "once the quit is taken, the hook takes itself off";
    host::os::RestoreQuitSignals();
}

TEST_F(ScriptTest, TheTimeLimitsHookComesOnlyOnceACallHasRunForAWhile)
{
    // A limit of 2 s sets the hook half a second into a call.
    SetSetting("scripttimelimit", "2");
    // The fixture made this script before the limit was set, so the watchdog is installed again to
    // take it up.
    InstallScriptWatchdog(L);
    lua_register(L, "HookMask", HookMask);
    lua_register(L, "Seconds", Seconds);
    // This call is over long before half a second has passed, so it must see no hook.
    ASSERT_EQ(m_script->DoLuaString("local n = 0 for i = 1, 300000 do n = n + i end first = HookMask()"), 0);
    EXPECT_EQ(Global("first"), "0");
    // Spins until the hook appears and measures how long that took from within the same call.
    ASSERT_EQ(m_script->DoLuaString(
                  "local start = Seconds() repeat until HookMask() ~= 0 after = Seconds() - start"),
              0);
    const double after = std::stod(Global("after"));
    // A little less than the half second due, to leave room for timer grain; the upper bound is
    // wide so that a loaded machine passes.
    EXPECT_GE(after, 0.45);
    EXPECT_LT(after, 5.0);
    // The next call is young: the hook takes itself off at its first run.
    ASSERT_EQ(m_script->DoLuaString("for i = 1, 300000 do end"), 0);
    EXPECT_EQ(lua_gethookmask(L), 0);
    SetSetting("scripttimelimit", "");
    InstallScriptWatchdog(L);
}

// The threads of the process, as the system lists them.
int ThreadCount()
{
    int count = 0;
    // On Linux this directory holds one entry for each thread of the process.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

class ScriptWatchdogTimerTest : public ScriptTestBase
{
};

// A thread left running at the process's exit is still there when the leak
// checker stops the program, and tests open and close states by the
// hundred: the watchdog keeps its time with the kernel's timer instead.
TEST_F(ScriptWatchdogTimerTest, TheTimeLimitsHookComesWithoutAThreadOfTheWatchdogsOwn)
{
    // Counted before a script exists, so that any thread the watchdog added would show as a
    // difference.
    const int threads = ThreadCount();
    // A limit of 0.4 s sets the hook a tenth of a second into a call.
    SetSetting("scripttimelimit", "0.4");
    // The second round shows that the timer works again after the first state has been closed.
    for (int state = 0; state < 2; ++state) {
        TScript script;
        lua_register(script.GetState(), "HookMask", HookMask);
        lua_register(script.GetState(), "Seconds", Seconds);
        // The loop also gives up after 5 s, so a hook that never comes fails the check below
        // instead of hanging the test.
        EXPECT_EQ(
            script.DoLuaString("local start = Seconds() repeat until HookMask() ~= 0 or Seconds() - start "
                               "> 5 after = Seconds() - start"),
            0);
        lua_getglobal(script.GetState(), "after");
        const double after = lua_tonumber(script.GetState(), -1);
        // A quarter of 0.4 s is 0.1 s; the bound leaves a little room below it.
        EXPECT_GE(after, 0.09) << "state " << state;
        EXPECT_LT(after, 2.0) << "state " << state;
        EXPECT_EQ(ThreadCount(), threads) << "state " << state;
    }
    SetSetting("scripttimelimit", "");
}

// The hook comes late, set by the timer once the loop has run for a while;
// from then on a quit signal and the limit each still end the loop.
void RunEndlessLoop(const char* limit, bool signal)
{
    SetSetting("scripttimelimit", limit);
    SetFatalExitHooks(
        [](const str& message, const str&) {
            std::fprintf(stderr, "FATAL %s\n", message.c_str());
            std::fflush(stderr);
        },
        nullptr);
    host::os::InstallQuitSignals();
    TScript script;
    lua_register(script.GetState(), "HookMask", HookMask);
    const auto start = std::chrono::steady_clock::now();
    std::thread signaller;
    if (signal) {
        signaller = std::thread([] {
            // Sleeps 1.5 s, long enough for the timer to have set the hook under the limit of 4 s
            // that goes with the signal.
            usleep(1500000);
            kill(getpid(), SIGTERM);
        });
    }
    // If the hook were already there the script would return at once with status 0, which the
    // caller's pattern does not accept.
    const int status = script.DoLuaString("if HookMask() ~= 0 then return end while true do end");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The thread exists only when a signal was asked for. One that was started must be joined, or
    // its destructor would end the program.
    if (signaller.joinable())
        signaller.join();
    std::fprintf(stderr, "returned %d after %s s\n", status, took < 5.0 ? "under 5" : "over 5");
    std::exit(0);
}

TEST(ScriptWatchdogDeathTest, AnEndlessLoopArmedLateEndsOnAQuitSignalAndAtTheLimit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The limit of 4 s sets the hook a second into the loop, before the
    // signal comes at a second and a half.
    EXPECT_EXIT(RunEndlessLoop("4", true), testing::ExitedWithCode(0),
                "returned [1-9][0-9]* after under 5 s");
    // No signal here, so only the limit can end the loop, and it does so through the fatal exit
    // rather than a return.
    EXPECT_EXIT(RunEndlessLoop("1.5", false), testing::ExitedWithCode(kFatalExitCode),
                "FATAL The script .*: main chunk did not return within 1.5 s");
}

} // namespace
