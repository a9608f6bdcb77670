#pragma once

#include "core/platform/str.h"

#include <lua.hpp>

// Keeps content scripts from taking the program out of the player's hands.
//
// A count hook that runs every kWatchdogInstructions Lua instructions does
// the work, but it is set only when it is needed: Lua counts down every
// instruction while any count hook is set, a cost the ordinary short calls
// should not pay. Every Lua thread that runs for the engine (an engine call
// into Lua, a coroutine resumed) is on a record of running threads, and the
// hook is set on each of them
// - by the quit signal's handler, and on any thread that starts running
//   while a quit signal waits: the hook then raises a Lua error, so that the
//   call unwinds to the engine and the main loop reaches its normal quit (a
//   script that catches the error and loops on is met by the limit below);
// - by the handler of a timer signal (host/os/timer_signal.h: the kernel's
//   timer, no thread of the watchdog's own), on the threads of an engine
//   call that has been open for about a second (a quarter of the limit,
//   when that is shorter): the first call that opens while the timer is
//   idle starts it, and the handler starts it again while a call is open.
//   From then on the hook adds up the time the outermost such call spends
//   running Lua (long stretches of engine work that the script called, such
//   as loading a scene, do not count), and past the limit (the setting
//   "scripttimelimit" in seconds, 10 by default, 0 for none; never while a
//   debugger is attached) it takes the fatal path, naming the script and the
//   function that did not return.
// A hook that finds neither reason any more takes itself off.
namespace QL50 {

constexpr int kWatchdogInstructions = 100000;
constexpr double kDefaultScriptTimeLimit = 10.0;

// The error value of a call the watchdog ended because the program quits.
constexpr const char* kQuitInterruption = "the program is quitting";

// Readies the watchdog for scripts: the quit signal's listener and the limit
// from the settings. L gets the hook at once only when a quit signal waits.
void InstallScriptWatchdog(lua_State* L);

// Sets the count hook on L when a quit signal waits: for code that has put
// back a hook of its own and may have lost the one the handler set.
void ArmScriptWatchdogIfQuitting(lua_State* L);

// An engine call into Lua begins or ends. Only calls made from the main C
// stack count: those on a coroutine's own C stack lie within one of them,
// and a coroutine that parks leaves its calls open for as long as it waits.
void WatchdogEnter();
void WatchdogLeave();

// L runs Lua for the engine from now until WatchdogStopped with the token
// returned: it is on the record of running threads. A frame that makes the
// entry must not be parked (it would never end it): a coroutine's own C
// stack records only calls into other states, which keep it from parking.
int WatchdogRunning(lua_State* L);
void WatchdogStopped(int token);

// Whether a quit signal waits, so that a script's error may be the watchdog's.
bool WatchdogQuitPending();
// Whether a quit signal waits and the hook has cut a script short for it:
// what the script left undone (a screen without the sets it makes) may then
// fail what follows, which is the quit's doing, not a fault of the content.
bool WatchdogQuitCutAScript();

// "the traceback" of L's stack, one "\n\t<script>:<line>: in <function>" per
// level from `level` on, as the log shows it.
str ScriptTraceback(lua_State* L, int level);

// The script name of the function at the stack level of L: the file of a
// script, else the chunk's name.
str ScriptNameAt(lua_State* L, int level);

} // namespace QL50
