#pragma once

#include "core/platform/str.h"

#include <lua.hpp>

// Coroutines whose bodies run on C stacks of their own, so that a script can
// wait from anywhere below its coroutine: inside pcall, dofile, a
// table.foreach callback, or an engine function that calls back into Lua.
//
// Such a coroutine is an ordinary Lua thread whose body runs on a fiber
// (host/fiber). The first resume switches to the fiber, which calls the body
// under lua_pcall on the thread; a wait switches back from whatever C depth
// it is called at, and the next resume switches in again, so the wait simply
// returns. The conventions of lua_resume and lua_yield hold: arguments are
// pushed on the coroutine's own stack before resuming, the values of a wait
// are left on the top of that stack for the resumer, and a failed body
// leaves its error value there.
//
// A coroutine made with a negative C stack size is a plain Lua coroutine and
// behaves exactly as stock Lua's.
//
// Hostile scripts meet the limits stock Lua sets, as Lua errors: coroutines
// resumed within one another nest at most 200 deep ("C stack overflow"), a
// C stack holds Lua's whole C-call limit of the library's deepest frames, and
// a wait inside a finaliser or a debug hook is refused with the yield error
// instead of parking the collector's call.
//
// The engine's call depth of a coroutine is the number of calls that engine
// code has open into Lua on the coroutine's thread (each TLuaCallScope on it),
// not counting the coroutine's own body. A wait at some depth can only be
// continued by a caller that sees the same depth: a higher one means that
// engine code is running on the suspended thread from outside, and resuming
// it there would tear that call apart. It stands in for Lua's internal count
// of nested C calls, which a C-stack coroutine does not keep meaningfully.
//
// The fiber rules (host/fiber/fiber.h) bind every engine function that Lua
// may call: no lock held across a call into Lua, no exception across a
// switch, and nothing owned by a frame that may be parked.
namespace QL50 {

struct TLuaCoroutineRecord;

// The C stack size that asks for a plain Lua coroutine.
constexpr int kPlainCoroutine = -1;

// Makes a coroutine in L's Lua universe, pushes it on L's stack and returns
// its state. Size 0 gives the default C stack; smaller sizes are raised to
// the platform minimum; a negative size makes a plain coroutine (as does a
// C stack that cannot be mapped, with a log line; the script library's
// create and wrap raise a Lua error instead).
lua_State* LuaNewCoroutine(lua_State* L, int cstackSize);

// lua_resume for both kinds. Returns 0 when the body returned (its results on
// co's stack), LUA_YIELD when it waits (LuaYieldCount values on the top of
// co's stack), or an error status with the error value on the top of co's
// stack. A running or dead coroutine is refused like stock Lua refuses it,
// and so is a resume nested too deep within others.
int LuaResume(lua_State* co, int nargs);

// How many values the last wait of a suspended coroutine left for its
// resumer (for a plain coroutine, the whole of its stack).
int LuaYieldCount(lua_State* co);

// The wait. Call it as `return LuaYield(L, n);` from a C function that Lua
// called, with the n values to hand to the resumer on the top of L's stack.
// On a C-stack coroutine it may also be called at any depth below the body:
// it parks there and, when resumed, returns the number of values the resumer
// passed, which lie on the top of L's stack (a C function returns them as its
// results). On a plain coroutine it is lua_yield: the result is negative and
// must be returned at once. A wait parks only when L is the running C-stack
// coroutine's own thread and no other Lua state has a call open on its
// fiber; otherwise it raises Lua's "attempt to yield" error.
int LuaYield(lua_State* L, int nresults);

// For tests: a function that a wait calls right after setting the hook with
// which it looks whether it may park, where a signal's handler may set its own
// hook over it (null: none).
void SetWaitProbeInterruptForTests(void (*interrupt)(lua_State* L));

// True while the coroutine waits: what the engine reads as "yielded".
bool LuaIsYielded(lua_State* L);
// Where the error that ended the coroutine was raised, as ScriptTraceback
// (script_watchdog.h) gives it; "" when that is not known.
str LuaErrorTraceback(lua_State* co);
// True for a coroutine made with a C stack of its own.
bool LuaHasCStack(lua_State* L);
// The engine's call depth of the coroutine (see above); 0 for a state that
// is no coroutine of LuaNewCoroutine.
int LuaCallDepth(lua_State* L);

// Marks an engine call into Lua on L for as long as it lives: it counts
// towards L's call depth, and towards the calls that keep the running
// C-stack coroutine from parking when L is another state. Every engine call
// into a script state goes through one.
class TLuaCallScope
{
public:
    explicit TLuaCallScope(lua_State* L);
    ~TLuaCallScope();

    TLuaCallScope(const TLuaCallScope&) = delete;
    TLuaCallScope& operator=(const TLuaCallScope&) = delete;

private:
    TLuaCoroutineRecord* m_target;
    TLuaCoroutineRecord* m_outer;
    bool m_fromMainStack; // counts towards the script watchdog's time
    int m_running;        // the script watchdog's record of running threads
};

// Replaces the functions of the "coroutine" table on the globals of L with
// ones that make and run C-stack coroutines (create and wrap take the C stack
// size as an optional second argument: 0 by default, -1 for a plain
// coroutine), and sets coroutine.coco to true.
void OpenCoroutineLibrary(lua_State* L);

} // namespace QL50
