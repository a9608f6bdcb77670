#pragma once

#include "core/platform/str.h"
#include "core/script/window_script_interface.h"

#include <map>
#include <memory>
#include <vector>

namespace QL50 {

class TAssetLoader;
class TFlashHost;
class TLuaTable;
class TWindowStyle;

// The Lua state in which the whole user interface is scripted; one exists
// from the engine's start-up to its shutdown. Window descriptions written as
// Lua tables become windows here; dialogs run in the script's coroutine and
// wait for messages ("WaitForMessage" of its Lua library); messages that
// arrive while the dialog is busy, and engine calls into the script that
// arrive while it waits, are queued on the Lua side ("gMessageQueue",
// "gCommandQueue") and read first in, first out. A Lua function that sets
// "gDeferredCommand" and yields has the command run on the main state and
// gets its result back as the yield's result (the movie functions do).
//
// Waits are the C-stack coroutines' (lua_coroutine.h): a waiting dialog is
// resumed directly only at the engine call depth it waits at; otherwise the
// message or command is queued for it.
class TWindowScript : public TWindowScriptInterface
{
public:
    // Where the dialog coroutine stands.
    enum WaitState
    {
        kFinished = 0, // a delivered message let the coroutine end
        kNeverRun = 1, // made, never resumed
        kRunning = 2,  // resumed since its last wait
        kWaiting = 3,  // waits for a message in "HandleGetMessage"
    };

    // Makes a state of its own when given none.
    explicit TWindowScript(lua_State* L = nullptr);
    // Stops the movie, collects the state and deletes the asset loaders.
    ~TWindowScript() override;

    // TWindowScriptInterface.
    void ResetParents(TWindow* window) override;
    void PushParent(TWindow* window) override;
    void RemoveParent(TWindow* window) override;
    bool DeliverMessage(TMessage* message, TLuaFunction* command) override;
    // Defines the Lua class function of the name: "Button { ... }" sets the
    // table's typename and gives a closure that builds the window.
    void RegisterWindowClass(const str& name, TWindowCreator creator) override;
    bool SetLabelSwitch(bool on) override;
    bool GetLabelSwitch() const { return m_labelSwitch; }

    // TScript.
    bool InjectFunction() override;
    int Resume(int nargs) override;

    // Adds a window made from the description on the top of the stack to the
    // current parent, initialises it and makes it the current parent. A
    // parent that refuses it gets a plain window instead (false).
    bool AddWindow(TWindow* window);
    // The last window of the parent stack: where new windows go.
    TWindow* GetCurrentParent() const;
    const std::vector<TWindow*>& GetParents() const { return m_parents; }

    // Stops the movie and leaves the stack of the script's state as it was.
    void StopMovieKeepingStack();
    TFlashHost* GetMovieHost() const { return m_movie.get(); }
    // The close step of the game window: ends the coroutine, if any.
    void EndCoroutine() override;

    int GetWaitState() const { return m_waitState; }
    TAssetLoader* FindLoader(const str& list, const str& group) const;

    // The functions of the window-script library, as Lua calls them.
    void LoaderReset();
    void Load(str list, str group);
    void Unload(str list, str group);
    void PostCreate(TLuaTable* description, str typeName);
    void RegisterHotkey(str key, str button);
    str TagHotKey(str key, str label, str ignored);
    void SetPosition(str name, int x, int y);
    void PlaySound(str name);
    int StripKeyFromLabel(lua_State* L);
    void SetWindowName(str name);
    void FillRect(TLuaTable* rect, TLuaTable* colour);
    bool SetWindowVisible(str name, bool visible);
    bool GetButtonToggleState(str name);
    void SetButtonToggleState(str name, bool state);
    void PopWindow();
    void RealSetFocus(str name);
    void UpdateWindow();
    str PushModal(str file);
    void ClearModalChildren();
    int GetWindowDepth();
    int HandleGetMessage(lua_State* L);
    int GenericCreate(lua_State* L);
    TMessage* CreateCloseMessage();
    str GetString(str key, str a1, str a2, str a3, str a4, str a5);
    bool StartMovie(str movie, bool translate, bool allowInput);
    bool IsMoviePlaying();
    bool IsMovieReady();
    void StopMovie();
    str GetMovieVariable(str name, str defaultValue);
    bool SetMovieVariable(str name, str value);
    void DestroyWindow(str name);
    void DoFitToChildren();

protected:
    // The host of a movie that "_StartMovie" starts.
    virtual std::unique_ptr<TFlashHost> CreateMovieHost(const str& movie);

private:
    void RegisterFunctions();
    void RunLibrary();
    bool AddWindow(lua_State* L, TWindow* window);
    // Pushes the message on L as a Lua message object (a new command-only
    // message for null); the message is taken over.
    void PushMessageObject(lua_State* L, TMessage* message);
    // Appends the value on the top of L's stack to the global list (popped).
    void AppendToQueue(lua_State* L, const char* queue);

    std::vector<TWindow*> m_parents;
    std::vector<TAssetLoader*> m_loaderList;
    std::map<str, std::unique_ptr<TAssetLoader>> m_loaders;
    std::map<str, TWindowCreator> m_classes;
    int m_waitState = kNeverRun;
    int m_waitDepth = -1;
    std::unique_ptr<TFlashHost> m_movie;
    bool m_labelSwitch = false;
};

} // namespace QL50
