#include "core/script/script_watchdog.h"

#include "core/platform/fatal_exit.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include "host/os/debugger.h"
#include "host/os/quit_signals.h"
#include "host/os/timer_signal.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <sched.h>

namespace QL50 {
namespace {

constexpr int64_t kSecond = 1000000000;

// Monotonic time in nanoseconds: read by the timer signal's handler and the
// hook alike, and the timer's own clock.
int64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * kSecond + now.tv_nsec;
}

int64_t Nanoseconds(double seconds)
{
    return int64_t(seconds * double(kSecond));
}

// Below this the setting is not even read.
constexpr double kShortestCheck = 0.1;

// All scripting runs on the main thread; these are per thread all the same,
// so that a test's state on another thread keeps its own count.
thread_local int tDepth = 0;
thread_local int64_t tCallStart = 0; // the outermost open call's start
thread_local int64_t tLast = 0;      // the hook's last run in the call
thread_local bool tHooked = false;   // the hook has run in the call
thread_local double tBusy = 0;       // seconds the call has spent running Lua
thread_local bool tSpared = false;   // a debugger was found for this call

// A stretch between two hooks longer than this was spent in engine code
// that the script called (a scene loaded, a picture decoded), not in the
// script: 100,000 instructions of Lua take a few milliseconds.
constexpr double kEngineStretch = 0.5;

// How long a call runs before the timer sets its hook: about a second, and
// never more than a quarter of the limit; 0 while there is no limit.
constexpr int64_t kLongestArmDelay = kSecond;
std::atomic<int64_t> gArmDelay{kLongestArmDelay};

void SetArmDelay(double limit)
{
    gArmDelay.store(limit <= 0 ? 0 : std::min(kLongestArmDelay, Nanoseconds(limit / 4)));
}

// The record of Lua threads running for the engine. The quit signal's
// handler reads it, so it is plain lock-free atomics: a slot is taken by
// swapping a null state for the thread's.
constexpr int kRunningSlots = 512;
struct TRunningSlot
{
    std::atomic<lua_State*> state{nullptr};
    std::atomic<int64_t> since{0}; // the start of the engine call it runs in; 0 for none
};
TRunningSlot gRunning[kRunningSlots];

// Readers of the record between reading a state and setting its hook. A
// slot given back waits for them, so that no hook is set on a state that
// its owner may close the moment the slot is free.
std::atomic<int> gArming{0};

void CountHook(lua_State* L, lua_Debug*);

void SetHook(lua_State* L)
{
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kWatchdogInstructions);
}

// Safe in a signal handler: atomics and lua_sethook, which Lua allows from
// one for just this.
void ArmAllRunning()
{
    gArming.fetch_add(1);
    for (TRunningSlot& slot : gRunning) {
        if (lua_State* L = slot.state.load())
            SetHook(L);
    }
    gArming.fetch_sub(1);
}

// Sets the hook on the threads of calls open longer than the arm delay,
// and starts the timer again for the next such call while any is open.
// Runs in the timer signal's handler: atomics, lua_gethook, lua_sethook and
// the timer only.
void ArmLongCalls()
{
    const int64_t delay = gArmDelay.load();
    if (delay <= 0)
        return;
    const int64_t now = Now();
    int64_t next = 0;
    gArming.fetch_add(1);
    for (TRunningSlot& slot : gRunning) {
        const int64_t since = slot.since.load();
        lua_State* L = slot.state.load();
        if (L == nullptr || since == 0)
            continue;
        if (since + delay > now) {
            if (next == 0 || since + delay < next)
                next = since + delay;
        } else if (lua_gethook(L) != CountHook) {
            SetHook(L);
        }
    }
    gArming.fetch_sub(1);
    // A call already hooked counts its own time from here; one that opens
    // later starts the timer itself.
    if (next != 0)
        host::os::StartTimerSignal(next);
}

// The timer waits for an open call to grow old, or for nothing: a call that
// opens while it is idle starts it. The handler marks the timer idle before
// it reads the record, and a call is on the record before it looks at the
// timer, so that between them no open call is missed.
void WatchCallFrom(int64_t since)
{
    const int64_t delay = gArmDelay.load();
    if (since != 0 && delay > 0)
        host::os::StartTimerSignal(since + delay);
}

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

// Set once the hook has cut a call short because a quit signal waits.
std::atomic<bool> gCutForQuit{false};

void CountHook(lua_State* L, lua_Debug*)
{
    if (host::os::QuitRequested()) {
        gCutForQuit.store(true);
        lua_pushstring(L, kQuitInterruption);
        lua_error(L);
    }
    const int64_t now = Now();
    const int64_t delay = gArmDelay.load();
    if (tDepth == 0 || tSpared || delay == 0 || now - tCallStart < delay) {
        // Set for a quit that was taken back, for a call that has returned
        // since, or on a thread whose call is still young: its instructions
        // go uncounted again.
        lua_sethook(L, nullptr, 0, 0);
        ArmScriptWatchdogIfQuitting(L);
        return;
    }
    if (!tHooked) {
        // The timer set the hook a moment ago, while Lua ran: the call's
        // time until then is most likely the script's own.
        tHooked = true;
        if (now - tCallStart < delay + Nanoseconds(kEngineStretch))
            tBusy += double(delay) / kSecond;
    } else {
        const double stretch = double(now - tLast) / kSecond;
        if (stretch < kEngineStretch)
            tBusy += stretch;
    }
    tLast = now;
    if (tBusy < kShortestCheck)
        return;
    const double limit = TimeLimit();
    SetArmDelay(limit);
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
    static std::once_flag started;
    std::call_once(started, [] {
        host::os::SetQuitSignalListener(&ArmAllRunning);
        host::os::SetTimerSignalListener(&ArmLongCalls);
    });
    SetArmDelay(TimeLimit());
    ArmScriptWatchdogIfQuitting(L);
}

void ArmScriptWatchdogIfQuitting(lua_State* L)
{
    if (host::os::QuitRequested())
        SetHook(L);
}

void WatchdogEnter()
{
    if (tDepth++ == 0) {
        tCallStart = Now();
        tHooked = false;
        tBusy = 0;
        tSpared = false;
    }
}

void WatchdogLeave()
{
    if (tDepth > 0)
        --tDepth;
}

int WatchdogRunning(lua_State* L)
{
    const int64_t since = tDepth > 0 ? tCallStart : 0;
    for (int i = 0; i < kRunningSlots; ++i) {
        TRunningSlot& slot = gRunning[i];
        lua_State* empty = nullptr;
        if (slot.state.load(std::memory_order_relaxed) == nullptr &&
            slot.state.compare_exchange_strong(empty, L)) {
            slot.since.store(since);
            ArmScriptWatchdogIfQuitting(L);
            WatchCallFrom(since);
            return i;
        }
    }
    // Deeper than scripts nest (coroutines stop at 200): not recorded.
    return -1;
}

void WatchdogStopped(int token)
{
    if (token < 0 || token >= kRunningSlots)
        return;
    TRunningSlot& slot = gRunning[token];
    slot.since.store(0);
    slot.state.store(nullptr);
    while (gArming.load() != 0)
        sched_yield();
}

bool WatchdogQuitPending()
{
    return host::os::QuitRequested();
}

bool WatchdogQuitCutAScript()
{
    return host::os::QuitRequested() && gCutForQuit.load();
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
