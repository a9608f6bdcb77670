#pragma once

#include "game/core/events.h"
#include "game/core/inventory_containers.h"

#include "core/platform/str.h"
#include "core/platform/task.h"

#include <memory>

namespace zandor_interactive {

class Session;

// Runs after every device reset and tells the session's listeners that the
// textures are back.
class TextureListener : public QL50::TTask
{
public:
    explicit TextureListener(Session& session) : m_session(session) {}
    // Always stays listed: the session owns it, and a task list deletes the
    // tasks that answer false.
    bool Run() override;

private:
    Session& m_session;
};

// The game's root object: made by the start-up, it carries the game-wide
// events and flags and the characters' inventory containers; the set-up and
// tear-down around it make and delete every game manager and store.
class Session
{
public:
    Session();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The game-wide events.
    Event PauseEvent;            // the game stands: focus lost, the HUD's pause
    Event ResumeEvent;           // it goes on
    Event ExitEvent;             // the player quits
    Event GameWindowClosedEvent; // the game window is going away
    Event CharacterLeaving;      // argument Character::Type
    Event CharacterEntering;     // argument Character::Type
    Event TexturesRestoredEvent; // after a device reset

    void SetStartSurfaceName(const QL50::str& name) { m_startSurfaceName = name; }
    QL50::str GetStartSurfaceName() const { return m_startSurfaceName; }

    // Developer mode: set when the game window loads a start surface.
    bool IsCheatMode() const { return m_cheatMode; }
    void SetCheatMode(bool on) { m_cheatMode = on; }
    // Set from the scene script; only honoured in developer mode.
    void ToggleIgnorePauseWindow() { m_ignorePauseWindow = m_cheatMode ? !m_ignorePauseWindow : true; }
    bool IsPauseOnFocusLossSuppressed() const { return m_cheatMode && m_ignorePauseWindow; }
    bool IsScreenModeApplied() const { return m_screenModeApplied; }
    void SetScreenModeApplied(bool applied) { m_screenModeApplied = applied; }
    bool IsDebugDraw() const { return m_debugDraw; }
    void SetDebugDraw(bool on) { m_debugDraw = on; }

    // 1 "Follow Story", 2 "Follow Scene Visit": how the developer jumps move.
    int GetGameFlowDebugType() const { return m_gameFlowDebugType; }
    void ToggleGameFlowDebugType();

    InventoryContainers& GetInventoryContainers() { return *m_inventory; }
    // Logs the three containers and whether the HUD draws each entry.
    void DumpInventoryContainers();
    void ClearInventoryContainers();

    TextureListener& GetTextureListener() { return m_textureListener; }

private:
    bool m_ignorePauseWindow = false;
    bool m_cheatMode = false;
    bool m_screenModeApplied = false;
    bool m_debugDraw = false;
    QL50::str m_startSurfaceName;
    TextureListener m_textureListener;
    int m_gameFlowDebugType = 1;
    std::unique_ptr<InventoryContainers> m_inventory;
};

// The session while the game runs, else null.
Session* GetSession();
// Makes the session and runs the set-up.
void CreateSession();
// Deletes the session (after the tear-down).
void DestroySession();

// Makes every game manager and store in their order, then lists the texture
// listener with the platform's reset tasks.
void SetUpSession();
// Unlists the listener, releases the controls' shared pictures and deletes what
// the set-up made, in reverse.
void TearDownSession();

// "Follow Story", "Follow Scene Visit" or "Unknown".
const char* GetGameFlowDebugTypeName(const Session& session);

// The character of the current episode; Character::None while there is no
// story.
int GetCurrentEpisodeCharacter();

// Developer mode: the session's cheat flag.
bool IsDeveloperMode();

} // namespace zandor_interactive
