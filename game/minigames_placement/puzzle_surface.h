#pragma once

#include "game/minigames_common/surface_of_kind.h"
#include "game/minigames_placement/jigsaw_model.h"
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/mini_game_surface.h"

#include "core/platform/mersenne_twister.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

class Sequencer;
class VisualItemSet;

// The jigsaw: a picture cut into parts ("..._pr_partN", each with its slot
// region "..._rg_slotN"), scattered and turned at random; the player drags
// them, turns them with a double click, joins neighbours and drops them onto
// their slots. When every part lies on its slot upright (or the puzzle is
// skipped) the finished picture shows for a short look; then the puzzle
// ends by itself, or sooner at the player's press. The parts are drawn by the
// puzzle itself at the places of the free- and placed-parts layer sets.
//
// The type script's "configuration_table" holds the "neighbourhood" table:
// row p, column q greater than 0 when parts p < q border each other.
class PuzzleSurface : public SurfaceOfKind<SurfaceKind::kPuzzle>
{
public:
    static constexpr uint32_t kTurnMs = 500;
    static constexpr uint32_t kTurnTimerMs = 600;
    // How long the finished picture shows before the puzzle ends by itself.
    static constexpr uint32_t kLookMs = 3000;

    enum Phase
    {
        kPlaying = 1,
        kSolved = 2,
        kFinished = 3,
    };

    explicit PuzzleSurface(const QL50::str& root);
    ~PuzzleSurface() override;

    void Update() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    void Restart() override;
    bool OnSolved(bool force) override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override {}
    void BuildVisuals() override;

    int GetPhase() const { return m_phase; }
    const JigsawModel& GetModel() const { return m_model; }
    VisualItemSet* GetPartSet(size_t part) const { return m_partSets[part]; }
    VisualItemSet* GetCompletedPicture() const { return m_completedPicture; }
    const std::shared_ptr<Sequencer>& GetTurnTimer() const { return m_turnTimer; }
    const std::shared_ptr<Sequencer>& GetLookTimer() const { return m_lookTimer; }

private:
    void ScatterParts(bool fadeIn);
    void DrawFreeParts();
    void DrawPlacedParts();
    void DrawParts(const std::vector<size_t>& parts);
    void OnTurnFinished(std::shared_ptr<Sequencer> timer);
    void OnLookFinished(std::shared_ptr<Sequencer> timer);
    // The end of the look: the puzzle completes, once.
    void Finish();
    bool HitPart(size_t part, const QL50::TPoint& point) const;
    // Moves the part's set to where the model has it.
    void ShowPlace(size_t part);
    // The part at rest: its turn as one constant rotation.
    void ShowRest(size_t part);
    void StopTurnTimer();
    void StartTurn();

    JigsawModel m_model;
    std::vector<VisualItemSet*> m_partSets;
    std::vector<VisualItemSet*> m_slotSets;
    VisualItemSet* m_freeLayer = nullptr;
    VisualItemSet* m_placedLayer = nullptr;
    VisualItemSet* m_completedPicture = nullptr;
    std::shared_ptr<Sequencer> m_turnTimer;
    std::shared_ptr<Sequencer> m_lookTimer;
    QL50::MersenneTwister m_random;
    int m_phase = kPlaying;
};

} // namespace zandor_interactive
