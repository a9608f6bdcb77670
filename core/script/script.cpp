#include "core/script/script.h"

#include "core/platform/file_index.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"
#include "core/script/lua_coroutine.h"
#include "core/script/lua_libraries.h"
#include "core/script/lua_object_wrapper.h"
#include "core/script/lua_table.h"
#include "core/script/lua_thread.h"
#include "core/script/lua_value.h"
#include "core/script/script_code.h"
#include "core/script/script_export.h"
#include "core/script/script_watchdog.h"

#include <atomic>
#include <cstring>

namespace QL50 {
namespace {

const char* const kDefaultPackagePath = "?.lua;scripts/?.lua;../?.lua;../../?.lua";

// The C stack asked for the coroutines that scripts start by returning a
// function; the fiber layer raises it to the platform minimum.
constexpr int kScriptCStackSize = 50000;

const char kDumpTableSource[] = R"lua(
function _Internal_DumpEntry(key, value, indent)
    local text = string.rep(" ", indent) .. tostring(key) .. " -> "
    if type(value) == "table" then
        return text .. "{\n" .. _Internal_DumpTable(value, indent + 2) .. string.rep(" ", indent) .. "}\n"
    end
    return text .. tostring(value) .. "\n\n"
end

function _Internal_DumpTable(t, indent)
    indent = indent or 0
    if indent > 10 then
        return string.rep(" ", indent) .. "...\n"
    end
    local entries = {}
    table.foreach(t, function(key, value)
        table.insert(entries, _Internal_DumpEntry(key, value, indent))
    end)
    return table.concat(entries)
end

function Dumptable(t)
    DebugOut("Dump Table: \n" .. _Internal_DumpTable(t, 2))
end

DumpTable = Dumptable
)lua";

const char kGetClosureSource[] = R"lua(
function GetClosure(f, ...)
    local arguments = {...}
    return function()
        return f(toparams(arguments))
    end
end
)lua";

bool NoJit()
{
    static const bool noJit = GetSettingBool("nojit");
    return noJit;
}

// The engine's own globals are read raw, so that a script's metatable on
// the globals cannot make the engine raise.
void PushRawGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

bool IsMainThread(lua_State* L)
{
    const bool main = lua_pushthread(L) != 0;
    lua_pop(L, 1);
    return main;
}

int Alert(lua_State* L)
{
    // The error a quit raises to end a script is no fault of the script's:
    // where it ends a start-up script, RunScript says so once.
    if (lua_type(L, 1) == LUA_TSTRING && std::strcmp(lua_tostring(L, 1), kQuitInterruption) == 0) {
        return 0;
    }
    LogLine(Format("Lua error: %s", GetLuaString(L, 1)));
    return 0;
}

void DebugOut(str)
{
}

int ToParams(lua_State* L)
{
    if (!lua_istable(L, 1)) {
        return 0;
    }
    const int count = static_cast<int>(lua_objlen(L, 1));
    luaL_checkstack(L, count, "too many values to unpack");
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 1, i);
    }
    return count;
}

int Panic(lua_State* L)
{
    LogLine(Format("Lua panic: %s", GetLuaString(L, -1)));
    return 0;
}

int FullCollection(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// Loads and runs a text of the engine's own; its errors are ignored.
void RunBuiltIn(lua_State* L, const char* source, const char* chunkName)
{
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, source, std::strlen(source), chunkName) == 0) {
        TLuaCallScope scope(L);
        lua_pcall(L, 0, 0, 0);
    }
    lua_settop(L, top);
}

// Loads a script's chunk, or reports why not through "_ALERT". What it holds
// is released before the chunk runs.
bool LoadScriptChunk(lua_State* L, const str& name, const str& packagePath)
{
    str error;
    std::shared_ptr<TScriptCode> code = GetScriptCode(name, packagePath, &error);
    const bool loaded = code && luaL_loadbuffer(L, code->GetBytes(), code->GetLength(), name.c_str()) == 0;
    if (loaded) {
        return true;
    }
    PushRawGlobal(L, "_ALERT");
    if (error.IsNotEmpty() || !code) {
        LuaPushStr(L, error);
    } else {
        lua_pushvalue(L, -2);
    }
    TLuaCallScope scope(L);
    lua_pcall(L, 1, 0, 0);
    return false;
}

} // namespace

void CollectGarbage(lua_State* L)
{
    // Finalisers are scripts: one that fails must not reach Lua's panic
    // handler, which ends the program.
    lua_pushcfunction(L, FullCollection);
    TLuaCallScope scope(L);
    if (lua_pcall(L, 0, 0, 0) != 0) {
        LogLine(Format("Lua error while collecting the script's garbage: %s", GetLuaString(L, -1)));
        lua_pop(L, 1);
    }
}

str GetDefaultPackagePath()
{
    return str(kDefaultPackagePath);
}

TScript::TScript(lua_State* L) : TAnimTask(nullptr), m_state(L), m_alive(std::make_shared<bool>(true))
{
    Stop();
    if (m_state == nullptr) {
        m_state = luaL_newstate();
        if (m_state == nullptr) {
            throw std::bad_alloc();
        }
        m_ownsState = true;
        lua_atpanic(m_state, Panic);
        InstallScriptWatchdog(m_state);
        lua_pushlightuserdata(m_state, this);
        lua_setglobal(m_state, "_SCRIPT");
    }
    OpenScriptLibraries(m_state, !NoJit());
    DefineBuiltIns();
    SetPackagePath(GetDefaultPackagePath());
}

TScript::~TScript()
{
    *m_alive = false;
    delete m_child;
    m_child = nullptr;
    ReleaseTemporaries();
    if (m_ownsState) {
        CollectGarbage(m_state);
        lua_close(m_state);
    }
}

TScript* TScript::FromState(lua_State* L)
{
    PushRawGlobal(L, "_SCRIPT");
    void* script = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return static_cast<TScript*>(script);
}

void TScript::DefineBuiltIns()
{
    lua_register(m_state, "_ALERT", Alert);
    RegisterScriptFunction(m_state, "DebugOut", &DebugOut);
    RegisterScriptFunction(m_state, "toparams", &ToParams);
    RunBuiltIn(m_state, kDumpTableSource, "DumpTable");
    RunBuiltIn(m_state, kGetClosureSource, "GetClosure");
}

lua_State* TScript::GetState() const
{
    const TScript* script = this;
    while (script->m_child != nullptr) {
        script = script->m_child;
    }
    return script->m_state;
}

bool TScript::IsYielded() const
{
    lua_State* L = GetState();
    return L != nullptr && LuaIsYielded(L);
}

bool TScript::IsThread() const
{
    return false;
}

bool TScript::InjectFunction()
{
    lua_pop(GetState(), 1);
    return false;
}

void TScript::DisposeChild(TLuaThread* child)
{
    if (child->m_resumeDepth > 0) {
        child->m_orphaned = true; // its running Resume deletes it on the way out
    } else {
        delete child;
    }
}

int TScript::Resume(int nargs)
{
    ReleaseTemporaries();
    if (m_child != nullptr) {
        TLuaThread* child = m_child;
        ++child->m_resumeDepth;
        const int result = child->Resume(nargs);
        --child->m_resumeDepth;
        const bool failed = result != 0 && result != LUA_YIELD;
        if (failed) {
            m_lastError = child->m_lastError;
        }
        if (child->m_orphaned) {
            // It was replaced while it ran; its successor stays the child.
            if (child->m_resumeDepth == 0) {
                delete child;
            }
        } else if (result != LUA_YIELD && child->m_resumeDepth == 0) {
            m_child = nullptr;
            delete child;
        }
        if (failed && m_onCoroutineError) {
            m_onCoroutineError(m_lastError);
        }
        return result;
    }
    // Only a coroutine can be resumed; a script's main state is none.
    if (IsMainThread(m_state)) {
        return LUA_ERRRUN;
    }
    const int result = LuaResume(m_state, nargs);
    if (result != 0 && result != LUA_YIELD) {
        // Nothing else sees the error of a coroutine the engine resumed.
        m_lastError = GetLuaString(m_state, -1);
        LogLine(Format("Lua error: %s\n\ttraceback:%s", m_lastError, LuaErrorTraceback(m_state)));
        lua_pop(m_state, 1);
    }
    return result;
}

bool TScript::Animate()
{
    Resume(0);
    if (!IsYielded()) {
        Stop();
        if (m_child != nullptr) {
            TLuaThread* child = m_child;
            m_child = nullptr;
            DisposeChild(child);
        }
    }
    return true;
}

void TScript::EndCoroutine()
{
    Stop();
    if (m_child != nullptr) {
        TLuaThread* child = m_child;
        m_child = nullptr;
        DisposeChild(child);
    }
}

int TScript::RunFunction(int nargs, int nresults)
{
    lua_State* L = GetState();
    ReleaseTemporaries();

    if (IsYielded() && nresults <= 1) {
        // A coroutine waits: the call becomes a closure, offered to it.
        const int handler = lua_gettop(L) - nargs;
        PushRawGlobal(L, "_ALERT");
        lua_insert(L, handler);
        PushRawGlobal(L, "GetClosure");
        lua_insert(L, handler + 1);
        int status;
        {
            TLuaCallScope scope(L);
            status = lua_pcall(L, nargs + 1, 1, handler);
        }
        lua_remove(L, handler);
        if (status != 0) {
            return status;
        }
        TLuaFunction closure(L);
        closure.Push();
        if (InjectFunction()) {
            return 0;
        }
        closure.Push();
        nargs = 0;
    }

    const int handler = lua_gettop(L) - nargs;
    PushRawGlobal(L, "_ALERT");
    lua_insert(L, handler);
    int status;
    {
        TLuaCallScope scope(L);
        status = lua_pcall(L, nargs, nresults, handler);
    }
    lua_remove(L, handler);
    if (status != 0) {
        if (nresults > 1) {
            LogLine(Format("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)",
                           nresults, status));
        }
        return status;
    }
    if (nresults == 1 && !IsYielded() && lua_isfunction(L, -1)) {
        StartCoroutine(L);
    }
    return 0;
}

// The function on the top of L's stack becomes the script's coroutine and
// starts at once. The coroutine it replaces may be the one running now (the
// engine code that got here was called from it): it is deleted only once
// its resume has returned.
void TScript::StartCoroutine(lua_State* L)
{
    if (GetOverdue() == kStopped) {
        SetTiming(0, kFromNow);
    }
    if (m_child != nullptr) {
        TLuaThread* old = m_child;
        m_child = nullptr;
        DisposeChild(old);
    }
    if (IsThread()) {
        return;
    }
    m_child = NewThread(NoJit() ? kPlainCoroutine : kScriptCStackSize);
    lua_xmove(L, m_child->m_state, 1);
    Resume(0);
}

int TScript::DoLuaString(const str& code, int length, int nresults)
{
    lua_State* L = GetState();
    const int top = lua_gettop(L);
    if (length < 0) {
        length = code.ByteLength();
    }
    const char* phase = "parsing";
    int status = luaL_loadbuffer(L, code.c_str(), static_cast<size_t>(length), code.c_str());
    if (status == 0) {
        phase = "running";
        status = RunFunction(0, nresults == 0 ? 1 : nresults);
        if (status == 0) {
            // Back to the top rather than one value popped: a function that
            // started a coroutine has left the stack already.
            if (nresults == 0) {
                lua_settop(L, top);
            }
            return 0;
        }
    }

    const int errorTop = lua_gettop(L);
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        {
            const str message = Format("Lua Error: %s\n\twhen %s", GetLuaString(L, -1), phase);
            LogLine(Format("DoLuaString %s %s", message, code));
            PushRawGlobal(L, "LuaErrorMessage");
            LuaPushStr(L, message);
        }
        if (!lua_isnil(L, -2)) {
            TLuaCallScope scope(L);
            if (lua_pcall(L, 1, 0, 0) != 0) {
                LogLine(Format("Lua error: %s", GetLuaString(L, -1)));
            }
        }
    }
    lua_settop(L, errorTop);
    return status;
}

bool TScript::RunScript(const str& name)
{
    lua_State* L = GetState();
    const int top = lua_gettop(L);
    if (name.IsEmpty() || !FileExists(name)) {
        return false;
    }
    if (!LoadScriptChunk(L, name, m_packagePath)) {
        lua_settop(L, top);
        return false;
    }
    const int status = RunFunction(0, 1);
    if (GetState() == L) {
        lua_settop(L, top);
    }
    if (status != 0) {
        if (WatchdogQuitCutAScript()) {
            // The quit's doing, not the script's: said once, however many
            // scripts the start-up still runs on its way out.
            static std::atomic<bool> told{false};
            if (!told.exchange(true))
                LogLine(Format("The quit cut the script %s short.", name));
            return false;
        }
        LogLine(Format("Failed to run script %s: %d", name, status));
        return false;
    }
    return true;
}

void TScript::SetPackagePath(const str& path)
{
    if (path == m_packagePath) {
        return;
    }
    m_packagePath = path;
    // Set through the API rather than as Lua text, so that no quote or
    // backslash in a path can change what runs.
    PushRawGlobal(m_state, LUA_LOADLIBNAME);
    if (lua_istable(m_state, -1)) {
        lua_pushliteral(m_state, "path");
        LuaPushStr(m_state, path);
        lua_rawset(m_state, -3);
    }
    lua_pop(m_state, 1);
    if (m_child != nullptr) {
        m_child->SetPackagePath(path);
    }
}

TLuaThread* TScript::NewThread(int cstackSize)
{
    auto* thread = new TLuaThread(m_state, cstackSize);
    // Its construction set the default path on the shared globals.
    thread->SetPackagePath(m_packagePath);
    return thread;
}

void TScript::AddTemporary(TLuaObjectWrapper* wrapper)
{
    m_temporaries.emplace_back(wrapper);
}

void TScript::ReleaseTemporaries()
{
    lua_State* L = GetState();
    if (L == nullptr) {
        return;
    }
    TScript* owner = FromState(L);
    if (owner == nullptr) {
        return;
    }
    std::vector<std::unique_ptr<TLuaObjectWrapper>> temporaries;
    temporaries.swap(owner->m_temporaries);
}

str TScript::PopString()
{
    lua_State* L = GetState();
    str value = GetLuaString(L, -1);
    lua_pop(L, 1);
    return value;
}

double TScript::PopNumber()
{
    lua_State* L = GetState();
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

str TScript::GetGlobalString(const str& name)
{
    lua_State* L = GetState();
    LuaPushStr(L, name);
    LuaGetIndexed(L, LUA_GLOBALSINDEX);
    str value = GetLuaString(L, -1);
    lua_pop(L, 1);
    return value;
}

void TScript::SetGlobalString(const str& name, const str& value)
{
    lua_State* L = GetState();
    LuaPushStr(L, name);
    LuaPushStr(L, value);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

double TScript::GetGlobalNumber(const str& name)
{
    lua_State* L = GetState();
    LuaPushStr(L, name);
    LuaGetIndexed(L, LUA_GLOBALSINDEX);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

std::unique_ptr<TLuaTable> TScript::GetGlobalTable(const str& name)
{
    lua_State* L = GetState();
    LuaPushStr(L, name);
    LuaGetIndexed(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    return std::make_unique<TLuaTable>(L);
}

} // namespace QL50
