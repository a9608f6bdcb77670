#pragma once

#include "core/platform/str.h"

#include <lua.hpp>

// Keeps content scripts from taking the program out of the player's hands.
//
// A count hook on every script state runs every kWatchdogInstructions Lua
// instructions. While a quit signal waits, it raises a Lua error, so that
// the call unwinds to the engine and the main loop reaches its normal quit
// (a script that catches the error and loops on is met by the limit below).
// While the engine has a call open into Lua, it adds up the time the
// outermost such call spends running Lua (long stretches of engine work that
// the script called, such as loading a scene, do not count), and past the
// limit (the setting "scripttimelimit" in seconds, 10 by default, 0 for none;
// never while a debugger is attached) it takes the fatal path, naming the
// script and the function that did not return.
namespace QL50 {

constexpr int kWatchdogInstructions = 100000;
constexpr double kDefaultScriptTimeLimit = 10.0;

// The error value of a call the watchdog ended because the program quits.
constexpr const char* kQuitInterruption = "the program is quitting";

// Sets the count hook on L (a new coroutine of L takes it over).
void InstallScriptWatchdog(lua_State* L);

// An engine call into Lua begins or ends. Only calls made from the main C
// stack count: those on a coroutine's own C stack lie within one of them,
// and a coroutine that parks leaves its calls open for as long as it waits.
void WatchdogEnter();
void WatchdogLeave();

// Whether a quit signal waits, so that a script's error may be the watchdog's.
bool WatchdogQuitPending();

// "the traceback" of L's stack, one "\n\t<script>:<line>: in <function>" per
// level from `level` on, as the log shows it.
str ScriptTraceback(lua_State* L, int level);

// The script name of the function at the stack level of L: the file of a
// script, else the chunk's name.
str ScriptNameAt(lua_State* L, int level);

} // namespace QL50
