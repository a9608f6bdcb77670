/*
 * Finds plug-in modules in a folder, loads each as a shared library and lets its handler answer
 * for a TDllGameState. LoadPlugInModules filters by name, calls LoadModule and hands what
 * succeeded to TGameState. The forwarding methods test the handler first, so an object whose load
 * failed can still be called.
 */
#include "core/platform/dll_game_state.h"

#include "core/platform/directories.h"
#include "core/platform/game_state.h"
#include "core/platform/log.h"

#include <cstring>
#include <memory>

namespace QL50 {
namespace {

constexpr char kModuleExtension[] = ".vnmod";
// Held back for the field-test programme's own build.
constexpr char kFieldTestModule[] = "fieldtest.vnmod";

// The comparison is case-sensitive, and a name that is nothing but the six-character extension is
// refused.
bool IsModuleName(const str& name)
{
    const char* text = name.c_str();
    const size_t length = std::strlen(text);
    const size_t extension = sizeof kModuleExtension - 1;
    return length > extension && std::strcmp(text + length - extension, kModuleExtension) == 0 &&
           std::strcmp(text, kFieldTestModule) != 0;
}

} // namespace

TDllGameState::~TDllGameState()
{
    // The handler's code lives in the library, so it has to be destroyed before the library is
    // closed.
    if (m_handler && m_destroy)
        m_destroy(m_handler);
    m_handler = nullptr;
    m_library.Close();
}

bool TDllGameState::LoadModule(const str& path)
{
    if (!m_library.Open(path.c_str())) {
        LogLine(StrPrintf("Plug-in module %s did not load: %s", path.c_str(), m_library.Error().c_str()));
        return false;
    }
    m_create = reinterpret_cast<CreateHandlerFn>(m_library.Symbol("CreateHandler"));
    m_destroy = reinterpret_cast<DestroyHandlerFn>(m_library.Symbol("DestroyHandler"));
    // Both exports are checked before a handler is made, so none is created that could not be
    // destroyed again.
    if (!m_create || !m_destroy) {
        LogLine(StrPrintf("Plug-in module %s lacks CreateHandler or DestroyHandler.", path.c_str()));
        return false;
    }
    m_handler = m_create();
    if (!m_handler) {
        LogLine(StrPrintf("Plug-in module %s made no handler.", path.c_str()));
        return false;
    }
    return true;
}

bool TDllGameState::HandleEvent(const char* key, const char* value)
{
    return m_handler && m_handler->HandleEvent(key, value);
}

const char* TDllGameState::GetValue(const char* key, const char* defaultValue)
{
    return m_handler ? m_handler->GetValue(key, defaultValue) : defaultValue;
}

bool TDllGameState::QueryRestartMode()
{
    return m_handler && m_handler->QueryRestartMode();
}

bool TDllGameState::QueryJumpToMenu()
{
    return m_handler && m_handler->QueryJumpToMenu();
}

bool TDllGameState::QueryMuteGame()
{
    return m_handler && m_handler->QueryMuteGame();
}

bool TDllGameState::QueryHostPaused()
{
    return m_handler && m_handler->QueryHostPaused();
}

int LoadPlugInModules(const str& folder)
{
    str base = folder;
    // An empty folder stays empty, as adding the slash would turn it into the root directory.
    if (base.IsNotEmpty() && base.c_str()[base.ByteLength() - 1] != '/')
        base += str("/");
    int added = 0;
    DirectoryIterator entries;
    entries.Open(base);
    str name;
    while (entries.Next(&name, nullptr)) {
        if (!IsModuleName(name))
            continue;
        auto module = std::make_unique<TDllGameState>();
        // On failure the unique_ptr deletes the object here, which also unloads whatever library
        // was opened.
        if (!module->LoadModule(base + name))
            continue;
        // Ownership passes to the game state along with the raw pointer.
        TGameState::AddHandler(module.release());
        ++added;
    }
    return added;
}

} // namespace QL50
