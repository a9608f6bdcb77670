#pragma once

#include "core/script/script.h"

#include <memory>

namespace QL50 {

// One coroutine of a script's state, itself a script whose state is the
// coroutine's thread. It keeps the thread alive while it exists, but the
// thread (and its C stack) goes only when Lua collects it, since scripts may
// still hold it. A coroutine is deleted by the script that owns it only once
// it no longer runs: deleting it from engine code that the coroutine itself
// called is deferred until its resume returns.
class TLuaThread : public TScript
{
public:
    // A coroutine of the parent's Lua universe: a plain one for a negative C
    // stack size, else one with a C stack of its own (0 for the default size).
    TLuaThread(lua_State* parent, int cstackSize);
    ~TLuaThread() override;

    bool IsThread() const override;

private:
    friend class TScript;

    std::unique_ptr<TLuaObjectWrapper> m_anchor;
    int m_resumeDepth = 0;   // resumes of it open through its owner
    bool m_orphaned = false; // its owner let it go while it ran
};

} // namespace QL50
