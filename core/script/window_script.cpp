/*
 * Connects Lua window descriptions to C++ windows and runs the coroutine in which a dialog waits
 * for messages. A class function stores its name in the description, GenericCreate finds the
 * creator by that name, and AddWindow attaches the window and makes it the parent of whatever is
 * described next. Messages and commands resume the coroutine if it is waiting in HandleGetMessage;
 * otherwise they go into global Lua queues. m_waitState and m_waitDepth decide between the two, so
 * each path that resumes or ends the coroutine has to keep them current.
 */
#include "core/script/window_script.h"

#include "core/assets/flash_host.h"
#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/script/asset_loader.h"
#include "core/script/game_state_functions.h"
#include "core/script/lua_coroutine.h"
#include "core/script/lua_table.h"
#include "core/script/lua_value.h"
#include "core/script/message.h"
#include "core/script/window.h"
#include "core/script/window_manager.h"
#include "core/script/window_style.h"

#include <algorithm>

namespace QL50 {

// The library's source, built into the program.
extern const char kWindowScriptLibrary[];
// luaL_loadbuffer takes this length explicitly and does not look for a terminating zero.
extern const unsigned kWindowScriptLibrarySize;

namespace {

// Lua shows this name in the library's error messages.
const char kLibraryChunkName[] = "gScreenInit";

// Defines the class function of the name given as the chunk's argument. The
// name travels as a value, so no name can change what the chunk does.
const char kClassFunctionSource[] = R"lua(
local name = ...
_G[name] = function(t)
    Creating(name, t)
    t.typename = name
    return function() DoWindow(t) end
end
)lua";

bool IsMainThread(lua_State* L)
{
    // lua_pushthread returns 1 only for the main thread, but pushes a value in either case, so the
    // pop is always needed.
    const bool main = lua_pushthread(L) != 0;
    lua_pop(L, 1);
    return main;
}

// Moves the value on the top of from's stack onto to's.
void MoveTop(lua_State* from, lua_State* to)
{
    // Both states must belong to the same Lua universe, as lua_xmove requires. If they are the
    // same state, the value is already in place.
    if (from != to) {
        lua_xmove(from, to, 1);
    }
}

} // namespace

// The library runs last, so its chunk already finds the C++ functions, the Window class and the
// message metatable.
TWindowScript::TWindowScript(lua_State* L) : TWindowScriptInterface(L)
{
    RegisterFunctions();
    RegisterWindowClass("Window", &TWindow::Create);
    CreateMessageMetatable(m_state);
    RegisterGameStateFunctions(m_state);
    RunLibrary();
}

TWindowScript::~TWindowScript()
{
    StopMovie();
    // The collection runs while the loaders, classes and parents still exist, so finalizers it
    // triggers do not meet cleared members.
    CollectGarbage(m_state);
    m_loaders.clear();
    m_loaderList.clear();
    m_classes.clear();
    m_parents.clear();
}

// A failure is only logged and construction goes on. Resetting the stack drops either the
// library's results or the error message.
void TWindowScript::RunLibrary()
{
    const int top = lua_gettop(m_state);
    if (luaL_loadbuffer(m_state, kWindowScriptLibrary, kWindowScriptLibrarySize, kLibraryChunkName) == 0) {
        TLuaCallScope scope(m_state);
        if (lua_pcall(m_state, 0, LUA_MULTRET, 0) != 0) {
            LogLine(Format("TWindowScript: the window library failed: %s", GetLuaString(m_state, -1)));
        }
    } else {
        LogLine(Format("TWindowScript: the window library does not compile: %s", GetLuaString(m_state, -1)));
    }
    lua_settop(m_state, top);
}

// Fills both halves of a class: the Lua function and the creator. For "Window", the call
// Window{...} sets typename to "Window" and returns a function that runs DoWindow; GenericCreate
// later looks up that typename in m_classes. Registering a name again replaces both.
void TWindowScript::RegisterWindowClass(const str& name, TWindowCreator creator)
{
    const int top = lua_gettop(m_state);
    if (luaL_loadstring(m_state, kClassFunctionSource) == 0) {
        LuaPushStr(m_state, name);
        TLuaCallScope scope(m_state);
        lua_pcall(m_state, 1, 0, 0);
    }
    lua_settop(m_state, top);
    m_classes[name] = creator;
}

// Parents.

TWindow* TWindowScript::GetCurrentParent() const
{
    return m_parents.empty() ? nullptr : m_parents.back();
}

void TWindowScript::ResetParents(TWindow* window)
{
    // Exactly one entry remains, even if it is null; GetCurrentParent then returns null.
    m_parents.clear();
    m_parents.push_back(window);
}

void TWindowScript::PushParent(TWindow* window)
{
    m_parents.push_back(window);
}

void TWindowScript::RemoveParent(TWindow* window)
{
    // Removes every occurrence of the window and keeps the others in order, so no dangling pointer
    // can become the current parent.
    m_parents.erase(std::remove(m_parents.begin(), m_parents.end(), window), m_parents.end());
}

bool TWindowScript::SetLabelSwitch(bool on)
{
    const bool previous = m_labelSwitch;
    m_labelSwitch = on;
    return previous;
}

void TWindowScript::PopWindow()
{
    // The bottom entry stays, so surplus pops cannot leave the script without a parent.
    if (m_parents.size() > 1) {
        m_parents.pop_back();
    }
}

// Windows from descriptions.

bool TWindowScript::AddWindow(TWindow* window)
{
    return AddWindow(GetState(), window);
}

// Expects the description table on top of L's stack and takes over the window: without a parent it
// is deleted here.
bool TWindowScript::AddWindow(lua_State* L, TWindow* window)
{
    lua_pushvalue(L, -1);
    TLuaTable description(L);
    TWindow* parent = GetCurrentParent();
    if (parent == nullptr) {
        LogLine(Format("TWindowScript: no parent window for a %s: it is not made", window->GetClassName()));
        delete window;
        return false;
    }
    const bool added = parent->AddChild(window, true);
    if (!added) {
        // The parent has scheduled the refused window for deletion; a plain
        // window takes its place, so that the description's children and
        // the script's parent stack stay as written.
        window->SetFlags(window->GetFlags() & ~(TWindow::kInitPending | TWindow::kPostInitPending));
        window = TWindow::Create();
        window->SetFlags(window->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
        if (!parent->AddChild(window, true)) {
            LogLine(Format("TWindowScript: %s refuses even a plain window", parent->GetName()));
            return false;
        }
    }
    TWindowStyle style(&description);
    // Init runs after AddChild, so the window already has its parent at that point.
    window->Init(style);
    // From here on, new windows become children of this one, until PopWindow takes it off.
    m_parents.push_back(window);
    // Read after Init, so that a size set there is what Lua sees.
    lua_pushnumber(L, window->GetWidth());
    lua_setglobal(L, "gDialogWidth");
    lua_pushnumber(L, window->GetHeight());
    lua_setglobal(L, "gDialogHeight");
    // False also covers the case where a plain window took the refused one's place; that window
    // has been initialised and pushed all the same.
    return added;
}

int TWindowScript::GenericCreate(lua_State* L)
{
    // Extra arguments are dropped, so index 1 is the only slot in use.
    lua_settop(L, 1);
    if (!lua_istable(L, 1)) {
        return 0;
    }
    TWindow* window = nullptr;
    {
        lua_pushvalue(L, 1);
        TLuaTable description(L);
        TWindowStyle style(&description);
        const auto found = m_classes.find(style.GetString("typename", str()));
        // An unknown typename, or one registered with a null creator, makes no window and raises
        // no error.
        if (found != m_classes.end() && found->second != nullptr) {
            window = found->second();
        }
    }
    if (window != nullptr) {
        // The flags are set before the window is attached, so the parent's AddChild already sees
        // them.
        window->SetFlags(window->GetFlags() | TWindow::kInitPending | TWindow::kPostInitPending);
        AddWindow(L, window);
    }
    lua_settop(L, 1);
    return 0;
}

// Works on the window at the top of the parent stack, so it has to run before PopWindow removes
// the window whose children were just made.
void TWindowScript::PostCreate(TLuaTable* description, str)
{
    TWindow* parent = GetCurrentParent();
    if (parent != nullptr && description != nullptr) {
        TWindowStyle style(description);
        parent->PostChildrenInit(style);
    }
}

// The wait and the queues.

int TWindowScript::HandleGetMessage(lua_State* L)
{
    if (IsMainThread(L)) {
        return luaL_error(L, "HandleGetMessage waits only inside the window script's coroutine");
    }
    // Exactly one argument sets a time-out; with any other count the timing is stopped instead.
    if (lua_gettop(L) == 1) {
        // A time-out already past is due now, not in 49 days.
        SetTiming(static_cast<uint32_t>(std::max(LuaToInt(L, 1), 0)), kFromNow);
    } else {
        Stop();
    }
    // Only this function sets kWaiting. A coroutine that yields for another reason is therefore
    // not taken for one that accepts messages.
    m_waitState = kWaiting;
    m_waitDepth = LuaCallDepth(L);
    lua_getglobal(L, "gYieldResult");
    return LuaYield(L, 1);
}

// Leaves one Lua value on L's stack. A null message becomes a command-only one, and a wrapper is
// deleted once the Lua object it holds has been pushed.
void TWindowScript::PushMessageObject(lua_State* L, TMessage* message)
{
    if (message == nullptr) {
        message = new TMessage(TMessage::kCommandOnly, str(), nullptr);
    }
    if (message->IsKindOf(TLuaMessageWrapper::GetClassId())) {
        auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
        wrapper->PushObject();
        MoveTop(wrapper->GetObjectState(), L);
        delete wrapper;
        return;
    }
    PushMessage(L, message);
}

// Consumes the value on top of the stack in either case; if the global is not a table, the value
// is dropped. With two entries in the queue, the new one goes to index 3.
void TWindowScript::AppendToQueue(lua_State* L, const char* queue)
{
    lua_getglobal(L, queue);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        return;
    }
    lua_insert(L, -2);
    const int next = static_cast<int>(lua_objlen(L, -2)) + 1;
    lua_rawseti(L, -2, next);
    lua_pop(L, 1);
}

bool TWindowScript::DeliverMessage(TMessage* message, TLuaFunction* command)
{
    lua_State* L = GetState();
    // The depth must match as well: at any other call depth the coroutine is not at the point
    // where it began to wait, and the message is queued.
    if (IsYielded() && m_waitState == kWaiting && LuaCallDepth(L) == m_waitDepth) {
        PushMessageObject(L, message);
        int nargs = 1;
        if (command != nullptr) {
            command->Push();
            MoveTop(command->GetState(), L);
            ++nargs;
        }
        if (Resume(nargs) != LUA_YIELD) {
            m_waitState = kFinished;
        }
        return true;
    }
    // Unlike in the direct path, a null message adds nothing to the queue; only the command is
    // stored.
    if (message != nullptr) {
        PushMessageObject(m_state, message);
        AppendToQueue(m_state, "gMessageQueue");
    }
    if (command != nullptr) {
        command->Push();
        MoveTop(command->GetState(), m_state);
        AppendToQueue(m_state, "gCommandQueue");
    }
    return true;
}

// Expects the function to run on top of the current state's stack and consumes it.
bool TWindowScript::InjectFunction()
{
    lua_State* L = GetState();
    if (IsYielded() && m_waitState == kWaiting && LuaCallDepth(L) == m_waitDepth) {
        // The waiting dialog gets a nil message and the command, and runs it
        // at once. It took the command whatever happens next, so the caller
        // must not run it a second time.
        lua_pushnil(L);
        lua_insert(L, -2);
        if (Resume(2) != LUA_YIELD) {
            m_waitState = kFinished;
        }
        return true;
    }
    AppendToQueue(L, "gCommandQueue");
    return true;
}

int TWindowScript::Resume(int nargs)
{
    // HandleGetMessage sets kWaiting again if the coroutine comes back to a wait during this
    // resume. A finished state is kept until then.
    if (m_waitState != kFinished) {
        m_waitState = kRunning;
    }
    const int result = TScript::Resume(nargs);
    m_waitDepth = LuaCallDepth(GetState());
    if (result != LUA_YIELD) {
        return result;
    }
    lua_State* co = GetState();
    // The yielded values are removed, so that the next resume passes only its own arguments.
    lua_pop(co, LuaYieldCount(co));

    lua_getglobal(m_state, "gDeferredCommand");
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return LUA_YIELD;
    }
    // The command runs on the main state, outside the coroutine, and its
    // result is what the coroutine's yield returns.
    lua_pushnil(m_state);
    // Cleared before the call; otherwise the Resume at the end would find the same command and run
    // it again.
    lua_setglobal(m_state, "gDeferredCommand");
    const int handler = lua_gettop(m_state);
    lua_getglobal(m_state, "_ALERT");
    // The stack is now _ALERT at the handler index with the command above it, as lua_pcall needs.
    // The call leaves one value, the result or the handler's error value, and that is what goes to
    // the coroutine.
    lua_insert(m_state, handler);
    {
        TLuaCallScope scope(m_state);
        lua_pcall(m_state, 0, 1, handler);
    }
    lua_remove(m_state, handler);
    MoveTop(m_state, co);
    // The resumed coroutine may defer another command, which is handled the same way. The chain
    // ends when it yields without one or finishes.
    return Resume(1);
}

void TWindowScript::EndCoroutine()
{
    TScript::EndCoroutine();
    m_waitState = kFinished;
}

// Loaders.

void TWindowScript::LoaderReset()
{
    // Only the list is emptied. The loaders stay in m_loaders, where FindLoader still finds them.
    m_loaderList.clear();
}

TAssetLoader* TWindowScript::FindLoader(const str& list, const str& group) const
{
    // Load, Unload and this lookup must build the key alike: list "a" and group "b" give "a:b".
    // The pointer returned is valid until that loader is unloaded or the script is destroyed.
    const auto found = m_loaders.find(list + ":" + group);
    return found != m_loaders.end() ? found->second.get() : nullptr;
}

void TWindowScript::Load(str list, str group)
{
    const str key = list + ":" + group;
    std::unique_ptr<TAssetLoader>& loader = m_loaders[key];
    // Loading the same pair again reuses its loader and adds no second list entry, but sets it up
    // and starts it anew.
    if (!loader) {
        loader = std::make_unique<TAssetLoader>();
        m_loaderList.push_back(loader.get());
    }
    TAssetLoader* running = loader.get();
    running->Setup(list, group);
    running->Start();
}

void TWindowScript::Unload(str list, str group)
{
    const auto found = m_loaders.find(list + ":" + group);
    if (found == m_loaders.end()) {
        return;
    }
    TAssetLoader* loader = found->second.get();
    // The list holds plain pointers, so the entry goes before the map erases the loader and
    // destroys it.
    m_loaderList.erase(std::remove(m_loaderList.begin(), m_loaderList.end(), loader), m_loaderList.end());
    m_loaders.erase(found);
}

} // namespace QL50
