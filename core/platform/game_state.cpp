/*
 * Keeps the game's named values as text and puts the registered handlers in the path of writes and
 * reads. A write is stored first and then offered to the handlers in order of registration; a read
 * passes the stored text through them before returning it. The handler list stands apart from the
 * instance, but deleting the instance also shuts down and deletes the handlers.
 */
#include "core/platform/game_state.h"

#include "core/platform/game_state_handler.h"
#include "core/platform/master_volume.h"

#include <memory>
#include <vector>

namespace QL50 {
namespace {

TGameState* g_instance = nullptr;

std::vector<std::unique_ptr<TGameStateHandler>>& Handlers()
{
    static std::vector<std::unique_ptr<TGameStateHandler>> handlers;
    return handlers;
}

void ShutDownHandlers()
{
    // The list is taken out first: a handler that reaches the game state
    // while it shuts down must not meet the ones already deleted.
    std::vector<std::unique_ptr<TGameStateHandler>> handlers = std::move(Handlers());
    Handlers().clear();
    for (auto& handler : handlers) {
        handler->OnShutdown();
        handler.reset();
    }
}

bool IsOn(str value)
{
    return value.ToInt() != 0;
}

} // namespace

TGameState* TGameState::GetInstance()
{
    if (!g_instance)
        g_instance = new TGameState();
    return g_instance;
}

void TGameState::DeleteInstance()
{
    if (g_instance)
        delete g_instance;
    else
        ShutDownHandlers();
}

void TGameState::AddHandler(TGameStateHandler* handler)
{
    // The list takes ownership, so the caller must not delete the handler.
    if (handler)
        Handlers().emplace_back(handler);
}

TGameState::~TGameState()
{
    // While the shared instance shuts down, g_instance is still set, so a handler calling
    // GetInstance gets this object instead of creating a new one.
    ShutDownHandlers();
    if (g_instance == this)
        g_instance = nullptr;
}

void TGameState::SetState(const str& key, const str& value)
{
    str storedKey = key;
    str storedValue = value;
    // A key such as ++lives ignores the given value: if GetState answers 4 for lives, 5 is stored
    // under lives.
    if (storedKey.ByteLength() >= 2 && storedKey.c_str()[0] == '+' && storedKey.c_str()[1] == '+') {
        storedKey = str(key.c_str() + 2);
        storedValue = StrPrintf("%d", GetState(storedKey).ToInt() + 1);
    }

    const auto mute = m_values.find(str("mute"));
    const bool mutedBefore = mute != m_values.end() && IsOn(mute->second);
    m_values[storedKey] = storedValue;

    // Indexed, because a handler may read the game state while it is told.
    auto& handlers = Handlers();
    // A handler that returns true ends the call, which also skips the volume change below; the
    // value is already stored.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i]->HandleEvent(storedKey.c_str(), storedValue.c_str()))
            return;
    }

    if (storedKey != str("mute"))
        return;
    const bool mutedNow = IsOn(storedValue);
    // Only a change of state acts. Muting twice must not save the volume again, or the saved 0.8
    // would become 0.
    if (!mutedBefore && mutedNow) {
        m_savedVolume = GetMasterVolume();
        SetMasterVolume(0.0f);
    } else if (mutedBefore && !mutedNow) {
        SetMasterVolume(m_savedVolume);
        m_savedVolume = 0.0f;
    }
}

void TGameState::SetStateInt(const str& key, int value)
{
    SetState(key, StrPrintf("%d", value));
}

str TGameState::GetState(const str& key)
{
    // Looking up an unknown key adds an empty entry. Each handler then receives the previous one's
    // answer, and the final result is not stored.
    str result = m_values[key];
    auto& handlers = Handlers();
    for (size_t i = 0; i < handlers.size(); ++i) {
        // A module that answers nothing at all leaves the answer as it was.
        if (const char* answer = handlers[i]->GetValue(key.c_str(), result.c_str()))
            result = str(answer);
    }
    return result;
}

bool TGameState::QueryRestartMode()
{
    for (auto& handler : Handlers()) {
        if (handler->QueryRestartMode())
            return true;
    }
    return false;
}

bool TGameState::QueryJumpToMenu()
{
    for (auto& handler : Handlers()) {
        if (handler->QueryJumpToMenu())
            return true;
    }
    return false;
}

bool TGameState::QueryMuteGame()
{
    for (auto& handler : Handlers()) {
        if (handler->QueryMuteGame())
            return true;
    }
    return IsOn(GetState(str("mute")));
}

} // namespace QL50
