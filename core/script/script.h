#pragma once

#include "core/platform/str.h"
#include "core/platform/task.h"

#include <lua.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace QL50 {

class TLuaObjectWrapper;
class TLuaTable;
class TLuaThread;

// "?.lua;scripts/?.lua;../?.lua;../../?.lua": where "require" looks.
str GetDefaultPackagePath();

// A full collection of L's garbage, run protected: an error of a finaliser
// is logged and the rest of the collection is left to the next one.
void CollectGarbage(lua_State* L);

// The engine's handle on a Lua state: it opens the libraries, defines the
// built-in globals, compiles script files once (as TScriptCode assets) and
// runs functions, strings and files with one error policy: every engine call
// is protected, with the global "_ALERT" (which logs "Lua error: %s") as its
// handler, and failures are answered, never raised.
//
// A script is also a timed task. When a function that it runs returns a
// function, that function becomes a coroutine (a TLuaThread child) that starts
// at once and that the task resumes in every update pass until it ends;
// while it waits, further calls into the script are turned into closures and
// offered to InjectFunction. A child may have a child of its own; GetState
// follows the chain to its end.
//
// All scripting runs on the main thread. Coroutines have C stacks of their
// own (lua_coroutine.h), so scripts may wait from inside engine calls; the
// rules for engine code on those stacks are in host/fiber/fiber.h.
class TScript : public TAnimTask
{
public:
    // Adopts L, which the script then neither owns nor closes; with null, makes
    // a state of its own, sets "_SCRIPT" to this script, and closes it at the
    // end. In both cases (an adopted coroutine shares its parent's globals)
    // the libraries are opened, the built-in globals defined and the default
    // package path set.
    explicit TScript(lua_State* L = nullptr);
    ~TScript() override;

    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;

    // The script whose state L belongs to (its "_SCRIPT"), or null.
    static TScript* FromState(lua_State* L);

    // The task step: resumes the coroutine, and stops the task once no
    // coroutine is left waiting.
    bool Animate() override;
    // Offered the closure of a call that arrived while a coroutine waits, on
    // the top of GetState()'s stack; it always consumes it. True when the call
    // was taken care of; false makes RunFunction run the closure at once. The
    // base class declines.
    virtual bool InjectFunction();
    // Resumes the innermost coroutine with nargs values from its stack: 0 when
    // it ended, LUA_YIELD when it waits again, else the error status (the
    // error value is popped). A child that ends or fails is deleted.
    virtual int Resume(int nargs);
    virtual bool IsThread() const;
    // Ends the script's coroutine, if any, and stops the task. A coroutine
    // that is running is deleted once its resume returns.
    virtual void EndCoroutine();

    // The state of the innermost child coroutine, else the script's own.
    lua_State* GetState() const;
    // Called with the error value's text whenever a coroutine of the script
    // ends on an error (which the script has logged with its traceback).
    void SetCoroutineErrorHandler(std::function<void(const str& error)> handler)
    {
        m_onCoroutineError = std::move(handler);
    }
    // The error value's text of the last coroutine that failed.
    const str& GetLastCoroutineError() const { return m_lastError; }

    // The script's own state, whatever coroutine waits. Engine code that uses
    // the raw Lua API from outside the coroutine (setting globals, running a
    // text with luaL_dostring) goes here: a waiting coroutine's thread is
    // parked mid-call, and a raw call on it, which no TLuaCallScope marks,
    // lets the window script resume the coroutine inside that call.
    lua_State* GetOwnState() const { return m_state; }

    // Calls the function below the nargs arguments on GetState()'s stack;
    // 0 on success, else the Lua status (a nil stands in for the error value,
    // which "_ALERT" has logged). See the class comment for functions that
    // return functions.
    int RunFunction(int nargs, int nresults);
    // Compiles and runs the text (the whole text for length -1), leaving
    // nresults results. A syntax error is logged and handed to the global
    // "LuaErrorMessage" when there is one; its error value stays on the stack.
    int DoLuaString(const str& code, int length = -1, int nresults = 0);
    // Runs a script file through the compiled-chunk cache. False, silently,
    // for an empty name or a missing file; false with a log line when it does
    // not compile or its main chunk fails.
    bool RunScript(const str& name);

    // Sets package.path of the state (and of the coroutines) when it changes.
    void SetPackagePath(const str& path);
    const str& GetPackagePath() const { return m_packagePath; }

    // Whether the innermost coroutine waits.
    bool IsYielded() const;
    // A new coroutine of the script's own state (not of the child's), owned by
    // the caller; it starts with this script's package path.
    TLuaThread* NewThread(int cstackSize);

    // Takes a wrapper to delete at the script's next Resume or RunFunction (or
    // at its end): how table arguments of exported functions live just long
    // enough.
    void AddTemporary(TLuaObjectWrapper* wrapper);
    // Deletes the temporaries of the script that made GetState()'s state.
    void ReleaseTemporaries();

    // Stack and globals of GetState(); the getters leave the stack as it was.
    str PopString();
    double PopNumber();
    str GetGlobalString(const str& name);
    void SetGlobalString(const str& name, const str& value);
    double GetGlobalNumber(const str& name);
    // A handle on the global when it holds a table, else null.
    std::unique_ptr<TLuaTable> GetGlobalTable(const str& name);

    // True from construction until the destructor starts, for whoever must
    // outlive the script safely.
    std::shared_ptr<const bool> GetLiveness() const { return m_alive; }

protected:
    lua_State* m_state;

private:
    friend class TLuaThread;

    void DefineBuiltIns();
    void StartCoroutine(lua_State* L);
    // Deletes a child, or leaves it to its running Resume to delete.
    void DisposeChild(TLuaThread* child);

    TLuaThread* m_child = nullptr;
    std::vector<std::unique_ptr<TLuaObjectWrapper>> m_temporaries;
    str m_packagePath;
    bool m_ownsState = false;
    str m_lastError;
    std::function<void(const str& error)> m_onCoroutineError;
    std::shared_ptr<bool> m_alive;
};

} // namespace QL50
