#pragma once

// The listener interface behind the game state. It lives outside the engine's
// namespace and needs nothing of the engine, because plug-in modules built
// apart from the engine implement it: the order of the virtual operations and
// their argument lists are the whole of the contract with a module, so they
// never change.
//
// Keys and values are UTF-8 texts owned by the caller and valid only during
// the call. The text GetValue returns must stay valid until the handler's next
// GetValue call.
class TGameStateHandler
{
public:
    virtual ~TGameStateHandler() = default;

    // True consumes the pair: no later handler is told.
    virtual bool HandleEvent(const char* key, const char* value) = 0;
    // An answer for the key, or the default unchanged when the handler does
    // not know it.
    virtual const char* GetValue(const char* key, const char* defaultValue)
    {
        (void)key;
        return defaultValue;
    }
    // Host requests the game polls for; a handler may answer true once.
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    virtual bool QueryHostPaused() { return false; }
    // Told once, right before the handler is deleted.
    virtual void OnShutdown() { m_shutDown = true; }

    bool IsShutDown() const { return m_shutDown; }

private:
    bool m_shutDown = false;
};

// The two exports of a plug-in module, by their plain names "CreateHandler"
// and "DestroyHandler". A null handler from CreateHandler means failure; a
// handler is destroyed only through DestroyHandler of the module that made it.
using CreateHandlerFn = TGameStateHandler* (*)();
using DestroyHandlerFn = void (*)(TGameStateHandler* handler);
