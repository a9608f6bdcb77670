#pragma once

#include "core/platform/str.h"
#include "core/script/script.h"

namespace QL50 {

class TLuaFunction;
class TMessage;
class TWindow;

// A window class's creation function: it makes a default instance, and its
// address is the class's identity.
using TWindowCreator = TWindow* (*)();

// The window script as the window system sees it: the one script in which the
// whole user interface runs, with the stack of parent windows that windows
// made by scripts join, and the dialog coroutine that waits for messages. The
// window manager installs it, adopts it as a per-frame task and keeps its
// parent stack on the top modal window.
class TWindowScriptInterface : public TScript
{
public:
    using TScript::TScript;

    // Empties the parent stack and makes the window (null allowed) its only
    // entry.
    virtual void ResetParents(TWindow* window) = 0;
    virtual void PushParent(TWindow* window) = 0;
    // Takes every entry of a window that is going away off the parent stack.
    virtual void RemoveParent(TWindow* window) = 0;
    // Hands a message, owned from now on, and an optional command (not owned)
    // to the scripts: the waiting dialog gets them at once, otherwise they
    // are queued for it.
    virtual bool DeliverMessage(TMessage* message, TLuaFunction* command) = 0;
    // Makes the window class creatable by name from scripts.
    virtual void RegisterWindowClass(const str& name, TWindowCreator creator) = 0;
    // The switch with which text windows look their labels up in the string
    // table; answers its previous value.
    virtual bool SetLabelSwitch(bool on) = 0;
};

} // namespace QL50
