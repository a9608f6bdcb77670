#include "core/script/lua_object_wrapper.h"

namespace QL50 {
namespace {

// The second registry key of a wrapper, for its thread. A wrapper is larger
// than one byte, so no other wrapper's key can fall on it.
void* ThreadKey(const TLuaObjectWrapper* wrapper)
{
    return const_cast<char*>(reinterpret_cast<const char*>(wrapper) + 1);
}

} // namespace

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* L) : m_state(L)
{
    lua_pushlightuserdata(L, this);
    lua_insert(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    AnchorThread();
}

TLuaObjectWrapper::TLuaObjectWrapper(const TLuaObjectWrapper& other) : m_state(other.m_state)
{
    lua_pushlightuserdata(m_state, this);
    other.Push();
    lua_rawset(m_state, LUA_REGISTRYINDEX);
    AnchorThread();
}

TLuaObjectWrapper::~TLuaObjectWrapper()
{
    lua_pushlightuserdata(m_state, this);
    lua_pushnil(m_state);
    lua_rawset(m_state, LUA_REGISTRYINDEX);
    if (m_anchorsThread) {
        lua_pushlightuserdata(m_state, ThreadKey(this));
        lua_pushnil(m_state);
        lua_rawset(m_state, LUA_REGISTRYINDEX);
    }
}

void TLuaObjectWrapper::Push() const
{
    lua_pushlightuserdata(m_state, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(m_state, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::AnchorThread()
{
    lua_pushlightuserdata(m_state, ThreadKey(this));
    if (lua_pushthread(m_state)) {
        lua_pop(m_state, 2); // the main thread lives as long as the state
        return;
    }
    lua_rawset(m_state, LUA_REGISTRYINDEX);
    m_anchorsThread = true;
}

} // namespace QL50
