#pragma once

#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/paralax_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class ChapterTallyContent;
class InfoContent;
class ScrollingPuzzleEvaluationContent;
class Sequencer;
class ZdEffect;

// A scene whose parallax layers scroll past the player, who picks objects
// off them against the clock. The scene scripts drive it: a start request
// fades the door out, and the run begins once the door has faded; "go"
// shows its message; a reset ("ResetParalax", or the evaluation's Restart)
// ends the run and puts the scene back where a first run starts.
//
// Its settings are the table "scrolling_settings" of the script
// "scrolling_puzzle_surface": "scene_timer" (milliseconds, 60000),
// "placing_item" (an item put back into the inventory at each reset; ""
// none) and "lua_on_time_up" (what the scene does when its clock runs out,
// run on the game's script; "" nothing).
//
// The HUD's Back leads out of the scene at any time: a run cannot be
// skipped, so Back is the player's way out.
class ScrollingPuzzleSurface : public SurfaceOfKind<SurfaceKind::kScrollingPuzzle, ParalaxSurface>
{
public:
    explicit ScrollingPuzzleSurface(const QL50::str& root);
    ~ScrollingPuzzleSurface() override;

    // Then the settings and the three dialogue contents.
    void LoadConfig() override;
    void Update() override;
    void Activate() override;
    void Deactivate() override;
    // While running the pointer belongs to the layers.
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;
    void OnTimeUp() override;

    void ShowGoParticle();
    // Ends the run and puts the scene back as a run starts from.
    void Leave();

    // The next update of a scrolling puzzle fades its door out.
    static void RequestStart() { s_startRequested = true; }
    static bool IsStartRequested() { return s_startRequested; }

    bool IsRunning() const { return m_running; }
    bool IsFirstRun() const { return m_firstRun; }
    bool IsDoorFaded() const { return m_doorFaded; }
    uint32_t GetSceneTimer() const { return m_sceneTimer; }
    const QL50::str& GetPlacingItem() const { return m_placingItem; }
    const QL50::str& GetTimeUpScript() const { return m_timeUpScript; }
    const std::shared_ptr<ScrollingPuzzleEvaluationContent>& GetEvaluation() const { return m_evaluation; }
    const std::shared_ptr<ZdEffect>& GetGoEffect() const { return m_goEffect; }

private:
    void LoadSettings();
    void StartPlacement();
    void StartDoorFade();
    void OnDoorFadeFinished(std::shared_ptr<Sequencer> sequencer);
    void StopListeningToDoor();
    void ReturnPlacingItem();
    void RewindDoor(const char* animation);
    void EndRun();

    bool m_running = false;
    bool m_firstRun = true;
    bool m_endRequested = false;
    std::shared_ptr<ScrollingPuzzleEvaluationContent> m_evaluation;
    std::shared_ptr<InfoContent> m_info;
    std::shared_ptr<ChapterTallyContent> m_tally;
    uint32_t m_sceneTimer = 60000;
    QL50::str m_placingItem;
    QL50::str m_timeUpScript;
    bool m_doorFaded = false;
    std::shared_ptr<ZdEffect> m_goEffect;
    bool m_startPlacementPending = true;
    // The door's sequencer while its end is awaited.
    std::weak_ptr<Sequencer> m_door;

    static bool s_startRequested;
};

} // namespace zandor_interactive
