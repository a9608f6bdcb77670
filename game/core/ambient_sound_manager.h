#pragma once

#include "core/platform/str.h"
#include "core/platform/task.h"

#include <memory>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

class AmbientSound;

// The background sounds of one surface. Once a frame each sound decides
// whether to start a playing; the surface switches the manager on when it
// activates and off when it deactivates (which stops what plays), and the
// game's pause holds new playings without stopping the ones under way.
class AmbientSoundManager : public QL50::TTask
{
public:
    // Listed in the platform's tasks and subscribed to the session's pause
    // and resume.
    AmbientSoundManager();
    ~AmbientSoundManager() override;

    AmbientSoundManager(const AmbientSoundManager&) = delete;
    AmbientSoundManager& operator=(const AmbientSoundManager&) = delete;

    // The engine's task list runs tasks in its update and its draw pass; the
    // sounds are decided once a frame.
    bool IsReady(int pass) override { return pass == 0; }
    bool Run() override { return Update(); }
    bool Update();

    // Every array entry of the table (each must be a table) as a sound.
    void LoadFromTable(QL50::TLuaTable& table);
    void AddSound(QL50::TLuaTable& table);
    void SetOwnerName(const QL50::str& name) { m_ownerName = name; }
    const QL50::str& GetOwnerName() const { return m_ownerName; }
    // On: runs, and every sound is enabled. Off: paused, and every sound's
    // playings stop.
    void SetEnabled(bool enable);
    // The surface's configuration loads it paused.
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsPaused() const { return m_paused; }

    void OnGamePaused();
    void OnGameResumed();

    const std::vector<std::unique_ptr<AmbientSound>>& GetSounds() const { return m_sounds; }

private:
    std::vector<std::unique_ptr<AmbientSound>> m_sounds;
    QL50::str m_ownerName;
    bool m_paused = false;
    bool m_pausedBeforeGamePause = false;
};

} // namespace zandor_interactive
