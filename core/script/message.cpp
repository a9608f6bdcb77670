/*
 * Lets scripts hold and post engine messages. Each message object is a userdata with one owning
 * pointer, recognised by a metatable shared through the registry. Posting puts the object in a
 * TLuaMessageWrapper, a message that keeps the Lua value alive while it is with the window
 * manager, and Resolve leads from there back to the message inside.
 */
#include "core/script/message.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/lua_value.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"

#include <cstring>

namespace QL50 {

namespace {

const char* const kMetatableKey = "vnMessageMetatable";

// Checks nothing: the callers first make sure with IsLuaMessage that the userdata holds a message
// pointer.
TMessage** MessageSlot(lua_State* L, int index)
{
    return static_cast<TMessage**>(lua_touserdata(L, index));
}

int CollectMessage(lua_State* L)
{
    if (!IsLuaMessage(L, 1)) {
        return 0;
    }
    TMessage** slot = MessageSlot(L, 1);
    // The slot is cleared after the delete, so a later GetLuaMessage on this object gives null and
    // a repeated call deletes nothing.
    delete *slot;
    *slot = nullptr;
    return 0;
}

int IndexMessage(lua_State* L)
{
    TMessage* message = GetLuaMessage(L, 1);
    if (message == nullptr) {
        // Returning no results makes the field read as nil in the script.
        return 0;
    }
    const str key = GetLuaString(L, 2);
    if (std::strcmp(key.c_str(), "type") == 0) {
        lua_pushnumber(L, message->GetType());
    } else if (std::strcmp(key.c_str(), "name") == 0) {
        LuaPushStr(L, message->GetName());
    } else {
        lua_pushnil(L);
    }
    return 1;
}

void PushMetatable(lua_State* L)
{
    // Creating it on demand lets the first PushMessage work without any setup beforehand.
    CreateMessageMetatable(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kMetatableKey);
}

// A wrapper on the message object argument, or null (logged) when the
// argument is something else.
TLuaMessageWrapper* WrapArgument(lua_State* L, const char* function)
{
    if (!IsLuaMessage(L, 1) || GetLuaMessage(L, 1) == nullptr) {
        LogLine(Format("%s ignores an argument that is not a message (a %s)", function,
                       lua_typename(L, lua_type(L, 1))));
        return nullptr;
    }
    // The wrapper's constructor pops the value it takes, so it gets a copy and argument 1 stays in
    // place.
    lua_pushvalue(L, 1);
    return new TLuaMessageWrapper(L);
}

// Takes ownership of the message: it is deleted here when there is no window manager, and handed
// to the manager otherwise.
void Post(TMessage* message, const char* function)
{
    TWindowManager* manager = GetWindowManager();
    if (manager == nullptr) {
        LogLine(Format("%s dropped a message: there is no window manager", function));
        delete message;
        return;
    }
    manager->PostMessage(message);
}

} // namespace

TMessage* TMessage::Create()
{
    return new TMessage(kGeneric, str(), nullptr);
}

TClassId TMessage::GetClassId()
{
    // The address of a static function serves as the class's identity, so ids can be compared
    // without RTTI. It is only compared here, not called.
    return reinterpret_cast<TClassId>(&TMessage::Create);
}

TMessage::TMessage(int type, const str& name, TWindow* target) : m_type(type), m_name(name), m_target(target)
{
}

const char* TMessage::GetClassName() const
{
    return "TMessage";
}

bool TMessage::IsKindOf(TClassId id) const
{
    return id == GetClassId();
}

bool TMessage::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

TClassId TLuaMessageWrapper::GetClassId()
{
    return reinterpret_cast<TClassId>(&TLuaMessageWrapper::GetClassId);
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* L) : TMessage(kGeneric, str(), nullptr), m_object(L)
{
    // The constructor of m_object has already popped the value, so it is pushed again to be read.
    // Type, name and target are copied once, and later changes to the inner message do not reach
    // them; a value that is no message leaves the generic defaults.
    m_object.Push();
    if (const TMessage* message = GetLuaMessage(L, -1)) {
        m_type = message->GetType();
        m_name = message->GetName();
        m_target = message->GetTarget();
    }
    lua_pop(L, 1);
}

const char* TLuaMessageWrapper::GetClassName() const
{
    return "TLuaMessageWrapper";
}

bool TLuaMessageWrapper::IsKindOf(TClassId id) const
{
    return id == GetClassId() || TMessage::IsKindOf(id);
}

bool TLuaMessageWrapper::IsClass(TClassId id) const
{
    return IsKindOf(id);
}

TMessage* TLuaMessageWrapper::Resolve()
{
    lua_State* L = m_object.GetState();
    m_object.Push();
    TMessage* message = GetLuaMessage(L, -1);
    // Popping does not expose the message to the collector, since m_object still anchors the
    // userdata. When no message is inside, the wrapper stands for itself.
    lua_pop(L, 1);
    return message != nullptr ? message : this;
}

void CreateMessageMetatable(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kMetatableKey);
    const bool exists = lua_istable(L, -1);
    lua_pop(L, 1);
    // Later calls must keep the first metatable, because IsLuaMessage compares by identity and
    // would no longer recognise objects made with an older one.
    if (exists) {
        return;
    }
    lua_newtable(L);
    lua_pushcfunction(L, &CollectMessage);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &IndexMessage);
    lua_setfield(L, -2, "__index");
    lua_setfield(L, LUA_REGISTRYINDEX, kMetatableKey);
}

// Passes ownership to Lua: the message is deleted when its userdata is collected, so the caller
// must not delete it or push it a second time.
void PushMessage(lua_State* L, TMessage* message)
{
    if (message == nullptr) {
        lua_pushnil(L);
        return;
    }
    *static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*))) = message;
    // The slot is filled before the metatable is attached, because from then on CollectMessage and
    // IndexMessage may read it.
    PushMetatable(L);
    lua_setmetatable(L, -2);
}

bool IsLuaMessage(lua_State* L, int index)
{
    // lua_getmetatable pushes nothing when it fails, so this early return leaves the stack
    // balanced.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return false;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, kMetatableKey);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
}

TMessage* GetLuaMessage(lua_State* L, int index)
{
    return IsLuaMessage(L, index) ? *MessageSlot(L, index) : nullptr;
}

TMessage* CreateNamedMessage(int type, str name)
{
    return new TMessage(type, name, nullptr);
}

int LuaPostMessage(lua_State* L)
{
    if (TLuaMessageWrapper* message = WrapArgument(L, "PostMessage")) {
        Post(message, "PostMessage");
    }
    return 0;
}

int LuaPostMessageToParent(lua_State* L)
{
    if (TLuaMessageWrapper* message = WrapArgument(L, "PostMessageToParent")) {
        TWindowManager* manager = GetWindowManager();
        TWindow* top = manager != nullptr ? manager->GetTopModal() : nullptr;
        // Redirects only the wrapper; the script's own message keeps its target. Without a manager
        // or a modal window the target is null, and in the first case Post then logs and deletes
        // the wrapper.
        message->SetTarget(top != nullptr ? top->GetParent() : nullptr);
        Post(message, "PostMessageToParent");
    }
    return 0;
}

} // namespace QL50
