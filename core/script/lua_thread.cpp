#include "core/script/lua_thread.h"

#include "core/script/lua_coroutine.h"
#include "core/script/lua_object_wrapper.h"

namespace QL50 {

TLuaThread::TLuaThread(lua_State* parent, int cstackSize) : TScript(LuaNewCoroutine(parent, cstackSize))
{
    // The new thread lies on the parent's stack until the anchor takes it.
    m_anchor = std::make_unique<TLuaObjectWrapper>(parent);
}

TLuaThread::~TLuaThread()
{
    ReleaseTemporaries();
    m_anchor.reset();
    m_state = nullptr;
}

bool TLuaThread::IsThread() const
{
    return true;
}

} // namespace QL50
