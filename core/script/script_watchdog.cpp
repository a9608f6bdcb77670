#include "core/script/script_watchdog.h"

#include "core/platform/fatal_exit.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include "host/os/debugger.h"
#include "host/os/quit_signals.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace QL50 {
namespace {

using Clock = std::chrono::steady_clock;

// Below this the setting is not even read: a hook every 100,000
// instructions stays a handful of loads and one clock read.
constexpr double kShortestCheck = 0.1;

// All scripting runs on the main thread; these are per thread all the same,
// so that a test's state on another thread keeps its own count.
thread_local int tDepth = 0;
thread_local Clock::time_point tLast; // the call's start, then the last hook
thread_local double tBusy = 0;        // seconds the call has spent running Lua
thread_local bool tSpared = false;    // a debugger was found for this call

// A stretch between two hooks longer than this was spent in engine code
// that the script called (a scene loaded, a picture decoded), not in the
// script: 100,000 instructions of Lua take a few milliseconds.
constexpr double kEngineStretch = 0.5;

double TimeLimit()
{
    const str text = GetSetting("scripttimelimit");
    if (text.IsEmpty())
        return kDefaultScriptTimeLimit;
    return std::atof(text.c_str());
}

str LimitText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return str(text);
}

// The global name under which the function on the top of L's stack is
// known, or "".
str GlobalNameOfTop(lua_State* L)
{
    str found;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, -3)) {
            found = str(lua_tostring(L, -2));
            lua_pop(L, 2);
            break;
        }
        lua_pop(L, 1);
    }
    return found;
}

// What the function of a stack level is called in a message.
str FunctionName(lua_State* L, lua_Debug& ar)
{
    if (ar.name != nullptr)
        return Format("'%s'", str(ar.name));
    if (ar.what != nullptr && std::strcmp(ar.what, "main") == 0)
        return str("main chunk");
    lua_checkstack(L, 4);
    lua_getinfo(L, "f", &ar);
    const str global = GlobalNameOfTop(L);
    lua_pop(L, 1);
    if (global.IsNotEmpty())
        return Format("'%s'", global);
    return Format("function <%s:%d>", str(ar.short_src), ar.linedefined);
}

str SourceName(const lua_Debug& ar)
{
    const char* source = ar.source != nullptr ? ar.source : "";
    if (source[0] == '@' || source[0] == '=')
        return str(source + 1);
    // A chunk loaded from memory under a file's name carries the name as it
    // is; one named by its own text is shown as Lua shortens it.
    if (std::strchr(source, '\n') == nullptr && std::strlen(source) < 200)
        return str(source);
    return str(ar.short_src);
}

[[noreturn]] void EndOverrun(lua_State* L, double limit)
{
    // The function the engine called is the outermost Lua level of the
    // thread that runs; where it is stuck is the innermost.
    lua_Debug outer;
    lua_Debug inner;
    bool haveOuter = false;
    bool haveInner = false;
    for (int level = 0;; ++level) {
        lua_Debug ar;
        if (lua_getstack(L, level, &ar) == 0)
            break;
        lua_getinfo(L, "Sln", &ar);
        if (ar.currentline < 0 && ar.what != nullptr && std::strcmp(ar.what, "C") == 0)
            continue;
        if (!haveInner) {
            inner = ar;
            haveInner = true;
        }
        outer = ar;
        haveOuter = true;
    }
    str message;
    if (haveOuter) {
        message = Format("The script %s: %s did not return within %s (running in %s at %s:%d).",
                         SourceName(outer), FunctionName(L, outer), LimitText(limit), FunctionName(L, inner),
                         SourceName(inner), inner.currentline);
    } else {
        message = Format("A script did not return within %s.", LimitText(limit));
    }
    LogLine(Format("%s Traceback:%s", message, ScriptTraceback(L, 0)));
    FatalExit(message, str("Script error"));
}

void CountHook(lua_State* L, lua_Debug*)
{
    if (host::os::QuitRequested()) {
        lua_pushstring(L, kQuitInterruption);
        lua_error(L);
    }
    if (tDepth == 0 || tSpared)
        return;
    const Clock::time_point now = Clock::now();
    const double stretch = std::chrono::duration<double>(now - tLast).count();
    tLast = now;
    if (stretch < kEngineStretch)
        tBusy += stretch;
    if (tBusy < kShortestCheck)
        return;
    const double limit = TimeLimit();
    if (limit <= 0 || tBusy < limit)
        return;
    if (host::os::IsDebuggerAttached()) {
        tSpared = true;
        return;
    }
    EndOverrun(L, limit);
}

} // namespace

void InstallScriptWatchdog(lua_State* L)
{
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kWatchdogInstructions);
}

void WatchdogEnter()
{
    if (tDepth++ == 0) {
        tLast = Clock::now();
        tBusy = 0;
        tSpared = false;
    }
}

void WatchdogLeave()
{
    if (tDepth > 0)
        --tDepth;
}

bool WatchdogQuitPending()
{
    return host::os::QuitRequested();
}

str ScriptNameAt(lua_State* L, int level)
{
    lua_Debug ar;
    if (lua_getstack(L, level, &ar) == 0)
        return str();
    lua_getinfo(L, "S", &ar);
    return SourceName(ar);
}

str ScriptTraceback(lua_State* L, int level)
{
    std::string text;
    for (int shown = 0;; ++level) {
        lua_Debug ar;
        if (lua_getstack(L, level, &ar) == 0)
            break;
        if (++shown > 24) {
            text += "\n\t...";
            break;
        }
        lua_getinfo(L, "Sln", &ar);
        text += "\n\t";
        if (ar.currentline > 0) {
            text += SourceName(ar).c_str();
            text += ":" + std::to_string(ar.currentline) + ": in ";
        } else {
            text += std::string(ar.short_src) + ": in ";
        }
        if (ar.name != nullptr)
            text += std::string("function '") + ar.name + "'";
        else if (ar.what != nullptr && std::strcmp(ar.what, "main") == 0)
            text += "main chunk";
        else
            text += "function <" + std::string(ar.short_src) + ":" + std::to_string(ar.linedefined) + ">";
    }
    return str(text.c_str(), unsigned(text.size()));
}

} // namespace QL50
