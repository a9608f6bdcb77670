/*
 * Owns the one global session and drives the registered set-up steps around it. CreateSession
 * makes the object and then runs the steps; TearDownSession unlists the texture listener, releases
 * the shared images and undoes the steps. It leaves the session itself alive, so DestroySession
 * comes last, while nothing still points to the listener inside it.
 */
#include "game/core/session.h"

#include "game/core/character.h"
#include "game/core/fatal_error.h"
#include "game/core/game_flow_manager.h"
#include "game/core/game_window_interface.h"
#include "game/core/lua_functions.h"
#include "game/core/session_hooks.h"

#include "core/platform/format.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"

namespace zandor_interactive {

using namespace QL50;

namespace {

Session* g_session = nullptr;

const char* const kToggleDebugType = "ToogleGameFlowDebugType";
const char* const kDumpInventory = "DebugDumpInventoryContainers";

} // namespace

bool TextureListener::Run()
{
    FireSimple(m_session.TexturesRestoredEvent);
    return true;
}

// The listener only stores the reference, so it can take a session that is still being
// constructed.
Session::Session() : m_textureListener(*this), m_inventory(CreateInventoryContainers())
{
    RegisterLuaFunction(kToggleDebugType, this, &Session::ToggleGameFlowDebugType);
    RegisterLuaFunction(kDumpInventory, this, &Session::DumpInventoryContainers);
}

Session::~Session()
{
    // Both functions were registered with this object's pointer; left in place, a script could
    // call into a deleted session.
    UnregisterLuaFunction(kToggleDebugType);
    UnregisterLuaFunction(kDumpInventory);
}

void Session::ToggleGameFlowDebugType()
{
    // Starts at 1 and alternates 1, 2, 1; another value is fatal.
    if (m_gameFlowDebugType == 1)
        m_gameFlowDebugType = 2;
    else if (m_gameFlowDebugType == 2)
        m_gameFlowDebugType = 1;
    else
        FatalError("Unknown game flow debug type");
}

void Session::DumpInventoryContainers()
{
    const GameWindowInterface& window = GetGameWindowInterface();
    const str rule("==================================================");
    LogLine(rule);
    const int current = GetCurrentEpisodeCharacter();
    for (int character = 0; character < Character::kCount; ++character) {
        LogLine(Format("Dumping inventory container of '%s' (%s)", str(GetCharacterName(character)),
                       str(character == current ? "ACTUAL" : "suspended")));
        // A container can list an entry that the HUD's drawer does not have; those lines end in
        // NULL.
        for (const InventoryEntryView& entry : m_inventory->GetEntries(character))
            LogLine(Format(" * %s (%s)", entry.name,
                           str(window.InventoryDrawerHasEntry(entry.entry) ? "exists" : "NULL")));
    }
    LogLine(rule);
}

void Session::ClearInventoryContainers()
{
    m_inventory->Clear();
}

Session* GetSession()
{
    return g_session;
}

void CreateSession()
{
    DestroySession();
    // Set before the steps run, because the session's own step reads g_session and would skip the
    // listener if it were null.
    g_session = new Session();
    SetUpSession();
}

void DestroySession()
{
    delete g_session;
    g_session = nullptr;
}

void SetUpSession()
{
    for (int step = 1; step <= kLastSessionStep; ++step) {
        // This step has no hook, as RegisterSessionHook refuses its number. Handling it inside the
        // loop lists the listener after step 18 and before step 20.
        if (step == kStepSessionTask) {
            if (TPlatform* platform = TPlatform::Instance(); platform != nullptr && g_session != nullptr)
                platform->AdoptResetTask(&g_session->GetTextureListener());
            continue;
        }
        RunSessionStep(step);
    }
}

void TearDownSession()
{
    // The reset tasks delete what is left in them, and the listener belongs to
    // the session.
    if (TPlatform* platform = TPlatform::Instance(); platform != nullptr && g_session != nullptr)
        platform->RemoveResetTask(&g_session->GetTextureListener());
    // Runs before the steps are undone, so the releasers can still use the managers those steps
    // made.
    ReleaseSharedImages();
    UndoSessionSteps();
}

const char* GetGameFlowDebugTypeName(const Session& session)
{
    switch (session.GetGameFlowDebugType()) {
    case 1:
        return "Follow Story";
    case 2:
        return "Follow Scene Visit";
    default:
        return "Unknown";
    }
}

int GetCurrentEpisodeCharacter()
{
    GameFlowManager* flow = GetGameFlowManager();
    // The count is checked first because a flow without episodes has no current one to ask.
    return flow != nullptr && flow->GetEpisodeCount() > 0 ? flow->GetCurrentEpisode().GetCharacter()
                                                          : int(Character::None);
}

bool IsDeveloperMode()
{
    // False before the session is made and after it is deleted.
    return g_session != nullptr && g_session->IsCheatMode();
}

} // namespace zandor_interactive
