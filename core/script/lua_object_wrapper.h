#pragma once

#include <lua.hpp>

namespace QL50 {

// Keeps one Lua value alive for engine code: the value lives in the state's
// registry under the wrapper's own address, for exactly as long as the
// wrapper. A wrapper made on a coroutine also keeps that coroutine's thread
// alive, since Push and the accessors work on it. A wrapper must be
// destroyed before its state is closed.
class TLuaObjectWrapper
{
public:
    // Takes the value on the top of L's stack (and pops it).
    explicit TLuaObjectWrapper(lua_State* L);
    // Another handle on the same value.
    TLuaObjectWrapper(const TLuaObjectWrapper& other);
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
    virtual ~TLuaObjectWrapper();

    // Pushes the value onto the wrapper's state.
    void Push() const;
    lua_State* GetState() const { return m_state; }

protected:
    lua_State* m_state;

private:
    void AnchorThread();

    bool m_anchorsThread = false;
};

// A wrapped function: closures and commands that cross between Lua and the
// engine.
class TLuaFunction : public TLuaObjectWrapper
{
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
};

} // namespace QL50
