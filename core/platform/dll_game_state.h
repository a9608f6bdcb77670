#pragma once

#include "core/platform/game_state_handler.h"
#include "core/platform/str.h"

#include "host/os/dynamic_library.h"

namespace QL50 {

// A game-state handler that forwards everything to the handler of a plug-in
// module: a shared library with the extension ".vnmod" exporting
// "CreateHandler" and "DestroyHandler". Without a module handler every call
// gives the interface's defaults.
class TDllGameState : public TGameStateHandler
{
public:
    TDllGameState() = default;
    // Destroys the module's handler through the module, then unloads it.
    ~TDllGameState() override;

    TDllGameState(const TDllGameState&) = delete;
    TDllGameState& operator=(const TDllGameState&) = delete;

    // Loads the module from its absolute path and creates its handler. False
    // when the library does not load, lacks an export or makes no handler;
    // what was loaded stays until the object is deleted.
    bool LoadModule(const str& path);

    bool HandleEvent(const char* key, const char* value) override;
    const char* GetValue(const char* key, const char* defaultValue) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryHostPaused() override;

private:
    host::os::DynamicLibrary m_library;
    CreateHandlerFn m_create = nullptr;
    DestroyHandlerFn m_destroy = nullptr;
    TGameStateHandler* m_handler = nullptr;
};

// Loads every plug-in module of one folder (the program's own), in name
// order: files named exactly "*.vnmod", except "fieldtest.vnmod". Each module
// that loads is added to the game state's handlers; the others are dropped
// with a log line. Gives the number added.
int LoadPlugInModules(const str& folder);

} // namespace QL50
