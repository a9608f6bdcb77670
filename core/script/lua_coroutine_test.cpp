/*
 * Checks the coroutines of LuaNewCoroutine from both sides: through LuaResume and LuaYield's
 * script face in C++, and through the coroutine table in Lua text. Most tests build a thread with
 * NewCoroutine, resume it, read the waited values off its stack and resume it again; the others
 * run one chunk and read its globals back through Global. The three C functions at the top stand
 * in for engine code that calls into Lua on the same state, on the main state or on a given
 * thread, which decides whether a wait below them may park. Memory is checked by counting mapped
 * fiber stacks around full collections, so it matters there what still refers to a thread.
 */
#include "core/script/lua_coroutine.h"

#include "core/script/lua_libraries.h"
#include "core/script/script_test_support.h"
#include "host/fiber/fiber.h"

#include <gtest/gtest.h>

#include <string>

using namespace QL50;

namespace {

// An engine function that calls back into Lua: CallBack(f, ...) returns f(...).
int CallBack(lua_State* L)
{
    // Opened before the call, so that L's call depth is one higher for as long as the callback
    // runs, and also while the callback is parked in a wait.
    TLuaCallScope scope(L);
    // The function lies at index 1 with its arguments above it, hence one less than the stack
    // height. The call removes them all, so what is left on the stack afterwards is exactly the
    // results.
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// CallOnMain(f): runs f on the main state, a call of another state on the
// caller's stack; errors travel back.
int CallOnMain(lua_State* L)
{
    // The main state comes from the upvalue that SetUp binds, because L is the calling coroutine's
    // thread here.
    auto* main = static_cast<lua_State*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushvalue(L, 1);
    lua_xmove(L, main, 1);
    int status;
    {
        // The block closes the scope before the error is passed on below, since lua_error does not
        // return to this function.
        TLuaCallScope scope(main);
        status = lua_pcall(main, 0, 0, 0);
    }
    if (status != 0) {
        // Moving the error value also takes it off main's stack, which is left as it was found.
        lua_xmove(main, L, 1);
        return lua_error(L);
    }
    return 0;
}

// CallOnThread(co, f): runs f on the thread co.
int CallOnThread(lua_State* L)
{
    // The thread may be one that is itself in the middle of a call, as in the refused case where a
    // coroutine is called back from the main state; the function is then run on top of that open
    // call.
    lua_State* co = lua_tothread(L, 1);
    lua_pushvalue(L, 2);
    lua_xmove(L, co, 1);
    int status;
    {
        TLuaCallScope scope(co);
        status = lua_pcall(co, 0, 0, 0);
    }
    if (status != 0) {
        lua_xmove(co, L, 1);
        return lua_error(L);
    }
    return 0;
}

// Opens no TLuaCallScope itself, so it reports the depth without adding to it: 0 straight from a
// body, 1 from within one CallBack.
int CallDepth(lua_State* L)
{
    lua_pushnumber(L, LuaCallDepth(L));
    return 1;
}

// Gives each test a fresh main state with the script libraries and the helper functions above as
// globals. Threads made by a test belong to this state and end with it at the latest.
class LuaCoroutineTest : public ScriptTestBase
{
protected:
    void SetUp() override
    {
        ScriptTestBase::SetUp();
        L = luaL_newstate();
        OpenScriptLibraries(L, true);
        lua_register(L, "CallBack", CallBack);
        // Bound as an upvalue so that the function finds the main state from whichever coroutine
        // calls it.
        lua_pushlightuserdata(L, L);
        lua_pushcclosure(L, CallOnMain, 1);
        lua_setglobal(L, "CallOnMain");
        lua_register(L, "CallOnThread", CallOnThread);
        lua_register(L, "CallDepth", CallDepth);
        // Needs the package table, so it follows OpenScriptLibraries. With the one template,
        // require('wait_module') looks for wait_module.lua.
        luaL_dostring(L, "package.path = '?.lua'");
    }

    void TearDown() override
    {
        lua_close(L);
        ScriptTestBase::TearDown();
    }

    // A coroutine of the given C stack size on the function that the Lua text
    // returns; the thread stays on L's stack.
    lua_State* NewCoroutine(const std::string& source, int cstackSize = 0)
    {
        // The new thread is held only by its place on L's stack; a test that pops it or moves it
        // into a global decides how long it lives.
        lua_State* co = LuaNewCoroutine(L, cstackSize);
        EXPECT_EQ(luaL_loadstring(co, source.c_str()), 0) << lua_tostring(co, -1);
        // Runs the chunk on the coroutine's own stack, outside any resume. Its single result, the
        // body function, stays there, where the first LuaResume expects it below the arguments.
        EXPECT_EQ(lua_pcall(co, 0, 1, 0), 0);
        return co;
    }

    // Goes through Lua's tostring so that nil and booleans can be compared as text too;
    // lua_tostring gives null for them. The text is copied before the pop, after which Lua may
    // free it.
    std::string Global(const char* name)
    {
        lua_getglobal(L, "tostring");
        lua_getglobal(L, name);
        lua_call(L, 1, 1);
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
};

// One place to wait from; the statement is pasted into a body that then returns 'done'.
struct WaitCase
{
    const char* where;
    const char* statement; // waits once with "waiting" and stores what it got in `got`
};

// Except for the first, each case has a C function or a metamethod between the body and the wait,
// where a stock Lua 5.1 coroutine cannot yield.
const WaitCase kWaitCases[] = {
    {"directly in the body", "got = coroutine.yield('waiting')"},
    {"inside pcall",
     "local ok, value = pcall(function() return coroutine.yield('waiting') end) assert(ok) got = value"},
    {"inside dofile", "got = dofile('wait.lua')"},
    {"inside require", "got = require('wait_module')"},
    {"inside a table.foreach callback",
     "table.foreach({1}, function() got = coroutine.yield('waiting') end)"},
    {"inside an engine function that calls back into Lua",
     "got = CallBack(function() return coroutine.yield('waiting') end)"},
    {"inside a metamethod",
     "got = setmetatable({}, {__index = function() return coroutine.yield('waiting') end}).x"},
    {"two engine calls deep inside pcall",
     "got = CallBack(pcall, CallBack, function() return coroutine.yield('waiting') end) and got"},
};

TEST_F(LuaCoroutineTest, WaitsAcrossCallsAndResumesWithTheCollectorRunningInBetween)
{
    AddFile("wait.lua", "return coroutine.yield('waiting')");
    AddFile("wait_module.lua", "return coroutine.yield('waiting')");
    for (const WaitCase& c : kWaitCases) {
        SCOPED_TRACE(c.where);
        // Cleared so that the 42 of the case before cannot pass for a result of this one.
        lua_pushnil(L);
        lua_setglobal(L, "got");
        lua_State* co = NewCoroutine(std::string("return function() ") + c.statement + " return 'done' end");
        ASSERT_TRUE(LuaHasCStack(co));

        ASSERT_EQ(LuaResume(co, 0), LUA_YIELD) << lua_tostring(co, -1);
        EXPECT_TRUE(LuaIsYielded(co));
        ASSERT_EQ(LuaYieldCount(co), 1);
        EXPECT_STREQ(lua_tostring(co, -1), "waiting");
        // The resumer takes the waited value off before it pushes its own, so that the stack holds
        // only the argument of the next resume.
        lua_pop(co, 1);

        // Collects while C frames are parked on the fiber. The thread is still on L's stack and
        // must survive both rounds; the second one frees what the first only finalised.
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCCOLLECT, 0);

        lua_pushnumber(co, 42);
        ASSERT_EQ(LuaResume(co, 1), 0) << lua_tostring(co, -1);
        EXPECT_FALSE(LuaIsYielded(co));
        EXPECT_STREQ(lua_tostring(co, -1), "done");
        // In that case CallBack returns true and 42, but "and" keeps only the true and then yields
        // the old value of got, which is nil. The 'done' above is what shows that the wait came
        // back.
        if (std::string(c.where) != "two engine calls deep inside pcall") {
            EXPECT_EQ(Global("got"), "42");
        }
        lua_pop(L, 1);
    }
}

// A signal that comes while a wait looks whether it may park (the quit
// signal, the time limit's timer) sets its own hook over the one the wait
// looks with; the wait looks again and parks.
TEST_F(LuaCoroutineTest, AHookASignalSetsWhileAWaitLooksWhetherItMayParkDoesNotFailTheWait)
{
    // Static because the function set below is a plain pointer and its lambda cannot capture a
    // local; reset for when the test runs more than once in a process.
    static int interrupts;
    interrupts = 0;
    SetWaitProbeInterruptForTests([](lua_State* co) {
        // Only the first look is disturbed. The hook put over the wait's own does nothing, so a
        // wait that took its silence for a refusal would fail here.
        if (interrupts++ == 0)
            lua_sethook(
                co, [](lua_State*, lua_Debug*) {}, LUA_MASKCOUNT, 1000000);
    });
    lua_State* co = NewCoroutine("return function() got = CallBack(function() return "
                                 "coroutine.yield('waiting') end) return 'done' end");
    const int status = LuaResume(co, 0);
    // Cleared before the first ASSERT, which leaves the test when it fails and would otherwise
    // keep the function set for the tests after it.
    SetWaitProbeInterruptForTests(nullptr);
    ASSERT_EQ(status, LUA_YIELD) << lua_tostring(co, -1);
    EXPECT_EQ(interrupts, 2) << "the wait looked again";
    EXPECT_STREQ(lua_tostring(co, -1), "waiting");
    lua_pop(co, 1);
    lua_pushstring(co, "resumed");
    ASSERT_EQ(LuaResume(co, 1), 0) << lua_tostring(co, -1);
    EXPECT_EQ(Global("got"), "resumed");
}

// Each level of down adds one CallBack and so one nested C call. 150 levels stay below Lua's limit
// of 200 and park at the bottom; 10000 run into the limit long before the wait.
TEST_F(LuaCoroutineTest, DeepEngineRecursionFitsTheStackOrFailsAsALuaError)
{
    const char* source = "return function(depth) "
                         "local function down(n) if n == 0 then return coroutine.yield('bottom') end "
                         "return CallBack(down, n - 1) end "
                         "return down(depth) end";
    lua_State* fits = NewCoroutine(source);
    lua_pushnumber(fits, 150);
    ASSERT_EQ(LuaResume(fits, 1), LUA_YIELD) << lua_tostring(fits, -1);
    lua_pop(fits, 1);
    lua_pushstring(fits, "up");
    ASSERT_EQ(LuaResume(fits, 1), 0);
    // The resumed value travels up through all 150 CallBack frames, each handing on the results of
    // the one below.
    EXPECT_STREQ(lua_tostring(fits, -1), "up");

    lua_State* tooDeep = NewCoroutine(source);
    lua_pushnumber(tooDeep, 10000);
    // The status must be an error and not a wait: the recursion ends before it reaches n == 0.
    ASSERT_EQ(LuaResume(tooDeep, 1), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(tooDeep, -1)).find("stack overflow"), std::string::npos);
}

} // namespace

// Hostile scripts that once took the process down from inside a coroutine.
// The window script's tests run them in its dialog coroutine too.
const HostileCoroutineCase QL50::kHostileCoroutineCases[3] = {
    {"library callbacks nested until the C-call limit",
     "local function nest() return (string.gsub('x', 'x', function() return nest() end)) end "
     "local ok, message = pcall(nest) "
     "outcome = tostring(ok) .. ' ' .. (message:find('stack overflow') and 'stack overflow' or message)",
     "false stack overflow"},
    {"coroutines nested without end",
     "local a = function(a) coroutine.wrap(a)(a) end "
     "local ok, message = pcall(a, a) "
     "outcome = tostring(ok) .. ' ' .. (message:find('C stack overflow') and #message < 20000 and 'bounded' "
     "or message:sub(1, 200))",
     "false bounded"},
    {"a wait inside a finaliser",
     "local p = newproxy(true) "
     "getmetatable(p).__gc = function() coroutine.yield('from the finaliser') end "
     "p = nil "
     "local ok, message = pcall(collectgarbage, 'collect') "
     "outcome = tostring(ok) .. ' ' .. (message:find('attempt to yield') and 'refused' or message)",
     "false refused"},
};

namespace {

TEST_F(LuaCoroutineTest, HostileScriptsEndInLuaErrorsInsideACoroutine)
{
    for (const HostileCoroutineCase& c : kHostileCoroutineCases) {
        SCOPED_TRACE(c.label);
        lua_pushnil(L);
        lua_setglobal(L, "outcome");
        // Each script catches its own error with pcall and describes it in outcome, so the
        // coroutine itself must end normally; the assert turns a failed resume into a failure of
        // the whole chunk.
        const std::string script = std::string("local co = coroutine.create(function() ") + c.script +
                                   " end) assert(coroutine.resume(co)) finished = coroutine.status(co)";
        ASSERT_EQ(luaL_dostring(L, script.c_str()), 0) << lua_tostring(L, -1);
        EXPECT_EQ(Global("outcome"), c.expected);
        EXPECT_EQ(Global("finished"), "dead");
    }
    lua_gc(L, LUA_GCCOLLECT, 0); // the threads go
    lua_gc(L, LUA_GCCOLLECT, 0); // then their records with the stacks
    // The coroutines were locals of the finished chunk, so nothing refers to them any more. The
    // count is compared with zero and not with an earlier one, so any other stack still mapped
    // fails it as well.
    EXPECT_EQ(host::fiber::Fiber::MappedStacks(), 0u);
}

// Two coroutines are suspended at once, the inner one within the outer. The outer passes on what
// the inner waits with: 1 gives 2, the resume with 10 gives 11, and the one with 20 ends the inner
// with 21. The second inner wait sits inside pcall, so C frames are parked there too.
TEST_F(LuaCoroutineTest, NestedCoroutinesEachWaitBackToTheirOwnResumer)
{
    lua_State* co = NewCoroutine(R"lua(
        return function()
            local inner = coroutine.create(function(a)
                local b = coroutine.yield(a + 1)
                local ok, c = pcall(coroutine.yield, b + 1)
                return c + 1
            end)
            local _, x = coroutine.resume(inner, 1)
            local y = coroutine.yield(x)
            local _, z = coroutine.resume(inner, y)
            local w = coroutine.yield(z)
            local _, v = coroutine.resume(inner, w)
            return v, coroutine.status(inner)
        end)lua");

    ASSERT_EQ(LuaResume(co, 0), LUA_YIELD);
    EXPECT_EQ(lua_tonumber(co, -1), 2);
    lua_pop(co, 1);
    lua_pushnumber(co, 10);
    ASSERT_EQ(LuaResume(co, 1), LUA_YIELD);
    EXPECT_EQ(lua_tonumber(co, -1), 11);
    lua_pop(co, 1);
    lua_pushnumber(co, 20);
    ASSERT_EQ(LuaResume(co, 1), 0) << lua_tostring(co, -1);
    EXPECT_EQ(lua_tonumber(co, -2), 21);
    EXPECT_STREQ(lua_tostring(co, -1), "dead");
}

// A wait that must raise an error instead of parking. An empty body stands for a wait on the main
// state, which needs no coroutine.
struct RefusedWaitCase
{
    const char* where;
    const char* body; // returns the error of a wait that may not park
    int cstackSize;
};

// The bodies catch the error with pcall and return only its message through select(2, ...). In the
// third case the wait is on the fiber's own thread, yet the main state's call lies open between it
// and the body, and parking would suspend that call as well.
const RefusedWaitCase kRefusedWaitCases[] = {
    {"on the main state", "", 0},
    {"on another state whose call is open on the fiber",
     "return select(2, pcall(CallOnMain, function() coroutine.yield() end))", 0},
    {"on the fiber's own thread called back from another state",
     "local me = coroutine.running() "
     "return select(2, pcall(CallOnMain, function() CallOnThread(me, function() coroutine.yield() end) end))",
     0},
    {"inside pcall of a plain coroutine", "return select(2, pcall(coroutine.yield))", kPlainCoroutine},
};

TEST_F(LuaCoroutineTest, AWaitThatMayNotParkFailsWithTheYieldError)
{
    for (const RefusedWaitCase& c : kRefusedWaitCases) {
        SCOPED_TRACE(c.where);
        std::string message;
        if (*c.body == '\0') {
            ASSERT_NE(luaL_dostring(L, "coroutine.yield()"), 0);
            message = lua_tostring(L, -1);
        } else {
            lua_State* co = NewCoroutine(std::string("return function() ") + c.body + " end", c.cstackSize);
            // The resume succeeds although the wait fails, because the refusal is an ordinary Lua
            // error that the body has caught.
            ASSERT_EQ(LuaResume(co, 0), 0) << lua_tostring(co, -1);
            message = lua_tostring(co, -1);
        }
        // Drops the thread or the error message that the case left on L; the message has been
        // copied by then.
        lua_settop(L, 0);
        EXPECT_NE(message.find("attempt to yield"), std::string::npos) << message;
    }
}

// The pcall covers only the wait. After the second resume it returns, and the error comes from the
// body outside it, so it ends the coroutine and becomes the status of that resume.
TEST_F(LuaCoroutineTest, AnErrorInsideAParkedCoroutineIsTheResumeStatus)
{
    lua_State* co = NewCoroutine("return function() CallBack(pcall, coroutine.yield) error('boom') end");
    ASSERT_EQ(LuaResume(co, 0), LUA_YIELD);
    lua_gc(L, LUA_GCCOLLECT, 0);
    ASSERT_EQ(LuaResume(co, 0), LUA_ERRRUN);
    EXPECT_NE(std::string(lua_tostring(co, -1)).find("boom"), std::string::npos);
    EXPECT_FALSE(LuaIsYielded(co));
    lua_pop(co, 1);

    // A refused resume returns the same status as a failed body, so the message has to tell the
    // two apart.
    ASSERT_EQ(LuaResume(co, 0), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(co, -1), "cannot resume dead coroutine");
}

TEST_F(LuaCoroutineTest, ACollectedSuspendedCoroutineFreesItsStack)
{
    // Taken before the coroutine exists, so the checks below see only what its stack adds.
    const std::size_t mapped = host::fiber::Fiber::MappedStacks();
    lua_State* co = NewCoroutine("return function() CallBack(pcall, CallBack, coroutine.yield) end");
    // Takes the thread off L's stack, which leaves the global as its only reference; clearing that
    // global later is then enough to make it garbage.
    lua_setglobal(L, "keep"); // the thread, referenced from Lua
    ASSERT_EQ(LuaResume(co, 0), LUA_YIELD);
    EXPECT_EQ(host::fiber::Fiber::MappedStacks(), mapped + 1);

    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(host::fiber::Fiber::MappedStacks(), mapped + 1) << "still referenced";

    // From here on co may point to a freed thread and must not be used. The coroutine is still
    // parked two CallBack calls deep, so its stack has to go without the body ever finishing.
    lua_pushnil(L);
    lua_setglobal(L, "keep");
    lua_gc(L, LUA_GCCOLLECT, 0); // the thread goes
    lua_gc(L, LUA_GCCOLLECT, 0); // then its record with the stack
    EXPECT_EQ(host::fiber::Fiber::MappedStacks(), mapped);
}

TEST_F(LuaCoroutineTest, CallDepthCountsEngineCallsOpenOnTheThread)
{
    lua_State* co = NewCoroutine("return function() direct = CallDepth() CallBack(function() nested = "
                                 "CallDepth() coroutine.yield() end) end");
    ASSERT_EQ(LuaResume(co, 0), LUA_YIELD);
    EXPECT_EQ(Global("direct"), "0");
    EXPECT_EQ(Global("nested"), "1");
    EXPECT_EQ(LuaCallDepth(co), 1) << "the engine call stays open while the coroutine waits";
    {
        // Stands for engine code calling onto the suspended thread from outside, on top of the
        // parked CallBack: 1 + 1 = 2. It must be closed before the resume below, since the wait
        // was made at depth 1 and can only be continued by a caller that sees that depth.
        TLuaCallScope scope(co);
        EXPECT_EQ(LuaCallDepth(co), 2);
    }
    EXPECT_EQ(LuaResume(co, 0), 0);
    EXPECT_EQ(LuaCallDepth(co), 0);
}

TEST_F(LuaCoroutineTest, TheCoroutineLibraryMakesCStackCoroutinesForScripts)
{
    // The first resume passes 1 and 2 and gets their sum 3 from the wait; the second passes 5,
    // which becomes c, and gets 10. The booleans go through tostring because table.concat takes
    // only strings and numbers.
    ASSERT_EQ(luaL_dostring(L, R"lua(
        coco = coroutine.coco
        local co = coroutine.create(function(a, b)
            local c = CallBack(coroutine.yield, a + b)
            return c * 2
        end)
        created = coroutine.status(co)
        local ok1, sum = coroutine.resume(co, 1, 2)
        waiting = coroutine.status(co)
        local ok2, double = coroutine.resume(co, 5)
        ended = coroutine.status(co)
        local ok3, refusal = coroutine.resume(co)
        results = table.concat({tostring(ok1), sum, tostring(ok2), double, tostring(ok3), refusal}, ",")
        running = coroutine.running()
    )lua"),
              0)
        << lua_tostring(L, -1);
    EXPECT_EQ(Global("coco"), "true");
    EXPECT_EQ(Global("created"), "suspended");
    EXPECT_EQ(Global("waiting"), "suspended");
    EXPECT_EQ(Global("ended"), "dead");
    EXPECT_EQ(Global("results"), "true,3,true,10,false,cannot resume dead coroutine");
    // On the main state coroutine.running gives nil, as in Lua 5.1.
    EXPECT_EQ(Global("running"), "nil");
}

TEST_F(LuaCoroutineTest, StatusTellsRunningFromNormal)
{
    // The variable outer is declared before it is assigned so that the inner function can refer to
    // it. While inner runs, outer is neither running nor suspended but waiting for its own resume
    // call to return, which is "normal".
    ASSERT_EQ(luaL_dostring(L, R"lua(
        local outer
        outer = coroutine.create(function()
            local inner = coroutine.create(function()
                return coroutine.status(outer)
            end)
            local _, seen = coroutine.resume(inner)
            return coroutine.status(coroutine.running()), seen
        end)
        local _, self, fromInner = coroutine.resume(outer)
        statuses = self .. "," .. fromInner
    )lua"),
              0)
        << lua_tostring(L, -1);
    EXPECT_EQ(Global("statuses"), "running,normal");
}

TEST_F(LuaCoroutineTest, WrapRaisesTheCoroutinesErrorWithItsPosition)
{
    // Level 0 keeps error from adding a position, so the ":1:" looked for below can only have been
    // added when wrap raised the error again in its caller.
    EXPECT_NE(luaL_dostring(L, "local f = coroutine.wrap(function() error('inner', 0) end) f()"), 0);
    const std::string message = lua_tostring(L, -1);
    EXPECT_NE(message.find("inner"), std::string::npos);
    EXPECT_NE(message.find(":1:"), std::string::npos) << message;
}

TEST_F(LuaCoroutineTest, ASizeMinusOneCoroutineIsAPlainLuaCoroutine)
{
    // The wait gives 1 + 1 = 2 and the end 4 * 3 = 12, as with a C stack; the global keeps the
    // thread so that its kind can be asked from C++ afterwards.
    ASSERT_EQ(luaL_dostring(L, R"lua(
        local co = coroutine.create(function(x) local y = coroutine.yield(x + 1) return y * 3 end, -1)
        local _, a = coroutine.resume(co, 1)
        local _, b = coroutine.resume(co, 4)
        plain = a .. "," .. b .. "," .. coroutine.status(co)
        keep = co
    )lua"),
              0)
        << lua_tostring(L, -1);
    EXPECT_EQ(Global("plain"), "2,12,dead");
    lua_getglobal(L, "keep");
    EXPECT_FALSE(LuaHasCStack(lua_tothread(L, -1)));
}

TEST_F(LuaCoroutineTest, ResumingARunningCoroutineIsRefused)
{
    // The outer resume succeeds and its first result is dropped; ok and message are what the inner
    // resume, the refused one, returned to the body.
    ASSERT_EQ(luaL_dostring(L, R"lua(
        local co
        co = coroutine.create(function() return coroutine.resume(co) end)
        local _, ok, message = coroutine.resume(co)
        refused = tostring(ok) .. "," .. message
    )lua"),
              0)
        << lua_tostring(L, -1);
    EXPECT_EQ(Global("refused"), "false,cannot resume running coroutine");
}

} // namespace
