#pragma once

#include "core/platform/class_id.h"
#include "core/platform/str.h"
#include "core/script/lua_object_wrapper.h"
#include "core/script/script_export.h"

#include <lua.hpp>

namespace QL50 {

class TWindow;

// The unit of communication between windows and scripts: a window that is
// pressed, closed or changed posts one to the window manager's queue, which
// offers it to windows and hands what no window takes to the window script.
// Whoever holds a message owns it: the queue, then the window that takes it,
// or a Lua message object once it reaches the scripts.
class TMessage
{
public:
    // Message types; user messages start at kUserMessageBase.
    enum Type : int
    {
        kGeneric = 0,
        kCloseWindow = 1,
        kDefaultAction = 2,
        kButtonPress = 3,
        kPressAnyKey = 4,
        kQuitNow = 5,
        kModalClosed = 6,
        kTextEditChanged = 7,
        kCommandOnly = 8,
        kSliderValChanged = 9,
        kSliderMouseUp = 10,
        kSliderPageUp = 11,
        kSliderPageDown = 12,
        kLowMemoryWarning = 13,
        kUserMessageBase = 1000,
    };

    // The class's creation function (a generic message), which is also its
    // identity.
    static TMessage* Create();
    static TClassId GetClassId();

    // The target is the window the message is addressed to; null for a
    // message meant for the scripts and the modal stack in general.
    TMessage(int type, const str& name, TWindow* target);
    virtual ~TMessage() = default;

    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsKindOf(TClassId id) const;
    virtual bool IsClass(TClassId id) const;
    // The message that handlers read: a Lua message's own, else this one.
    virtual TMessage* Resolve() { return this; }

    int GetType() const { return m_type; }
    const str& GetName() const { return m_name; }
    TWindow* GetTarget() const { return m_target; }
    void SetTarget(TWindow* target) { m_target = target; }

protected:
    int m_type;
    str m_name;
    TWindow* m_target;
};

// A handle on a Lua message object.
class TLuaMessage : public TLuaObjectWrapper
{
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
};

// A message made in Lua on its way through the engine: it keeps the Lua
// object (and with it the message the object owns) alive, and carries copies
// of that message's type, name and target.
class TLuaMessageWrapper : public TMessage
{
public:
    static TClassId GetClassId();

    // Takes the Lua message object on the top of L's stack (and pops it).
    // Anything but a message object leaves a generic message without name.
    explicit TLuaMessageWrapper(lua_State* L);

    const char* GetClassName() const override;
    bool IsKindOf(TClassId id) const override;
    bool IsClass(TClassId id) const override;
    TMessage* Resolve() override;

    // Pushes the Lua object it was made from.
    void PushObject() const { m_object.Push(); }
    // The state PushObject pushes onto.
    lua_State* GetObjectState() const { return m_object.GetState(); }

private:
    TLuaMessage m_object;
};

// Makes the metatable of Lua message objects (registry key
// "vnMessageMetatable") when the state has none yet: "__gc" frees the
// message, "__index" gives the fields "type" and "name".
void CreateMessageMetatable(lua_State* L);

// Pushes a new Lua message object that owns the message; nil for null.
void PushMessage(lua_State* L, TMessage* message);

// True when the value at the index is a message object of this engine: a
// userdata with the message metatable. Nothing else is read as a message.
bool IsLuaMessage(lua_State* L, int index);

// The message held by the Lua message object at the index; null for nil and
// for every value that is not a message object.
TMessage* GetLuaMessage(lua_State* L, int index);

// Lua "CreateNamedMessage" (type, name): a new message without target.
TMessage* CreateNamedMessage(int type, str name);

// Lua "PostMessage" (message) and "PostMessageToParent" (message): post the
// message object through the window manager, the second addressed to the
// parent of the top modal window. An argument that is not a message object
// is ignored with a log line.
int LuaPostMessage(lua_State* L);
int LuaPostMessageToParent(lua_State* L);

// Messages returned to Lua become message objects that own them.
template <> struct TScriptResult<TMessage*>
{
    static void Push(lua_State* L, TMessage* message) { PushMessage(L, message); }
};

} // namespace QL50
