#pragma once

#include "game/minigames_board/unblock_me_board.h"
#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/surface_kinds.h"

#include "core/platform/rect.h"
#include "core/platform/str.h"

#include <memory>
#include <vector>

namespace zandor_interactive {

class ExtendedSoundInstance;
class VisualItemSet;

// The sliding-block puzzle. The player drags blocks along their rows or
// columns; released, a block snaps to whole cells, and the main block on an
// exit cell solves the puzzle. A skip puts the blocks back where they
// started and replays the stored solution, then completes as skipped.
//
// The rules are UnblockMeBoard's; the surface shows the blocks (drawn by
// itself at the free-parts layer, the held one on top), plays the looping
// move sound while a block is held and owns the replay's motions.
class UnblockMeSurface : public SurfaceOfKind<SurfaceKind::kUnblockMe>
{
public:
    static constexpr const char* kTypeName = "unblock_me_surface";
    static constexpr const char* kSkipFunction = "SkipUnblockMe";
    // A replay step takes this long for each cell it moves.
    static constexpr uint32_t kReplayCellMs = 200;

    explicit UnblockMeSurface(const QL50::str& root);
    ~UnblockMeSurface() override;

    // "SkipUnblockMe", set once for the game; it reaches the puzzle bound
    // last and warns when none is.
    static void PublishLuaFunctions();
    static void WithdrawLuaFunctions();

    // Then "SkipUnblockMe" answers this puzzle.
    void Activate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    // Drops a held block where the mouse was last seen.
    void OnMouseLeave() override;

    // The starting layout again; a replay that was running stops.
    void Restart() override;
    // Completes once per start: skipped, or with the main block on an exit.
    bool OnSolved(bool skipped) override;
    void Skip() override;
    void ReadConfiguration() override {}
    void ReadLevel() override;
    void BuildVisuals() override;

    // Behind "SkipUnblockMe": completes as skipped.
    void SkipFromScript();

    UnblockMeBoard& GetBoard() { return m_board; }
    const UnblockMeBoard& GetBoard() const { return m_board; }
    const std::vector<SolutionStep>& GetSolution() const { return m_solution; }
    bool IsFinished() const { return m_finished; }
    bool IsCompleted() const { return m_completed; }
    const std::shared_ptr<ExtendedSoundInstance>& GetMoveSound() const { return m_moveSound; }
    // The names of a replay step's animation and motion.
    QL50::str ReplayAnimationName(uint32_t step) const;
    QL50::str ReplayMotionName(uint32_t step) const;

private:
    void Clear();
    void BuildBlocks();
    void PlaySolution();
    void RemoveReplay();
    void ShowBlock(const SlidingBlock& block);
    VisualItemSet* FindBlockSet(int piece) const;
    void StopMoveSound();
    void DrawFreeParts();
    void DrawPlacedParts() {}
    void BindLuaFunction();

    UnblockMeBoard m_board;
    QL50::TPoint m_grabOffset;
    QL50::TPoint m_lastMouse;
    bool m_finished = false;
    // Set by the one completion of a start; cleared with the board.
    bool m_completed = false;
    QL50::TVec2 m_boardPosition;
    int m_width = 10;
    int m_height = 10;
    int m_squareSize = 50;
    int m_piecesCount = 0;
    QL50::str m_startUpCallback;
    std::vector<SolutionStep> m_solution;
    std::shared_ptr<ExtendedSoundInstance> m_moveSound;
    VisualItemSet* m_freeLayer = nullptr;
    VisualItemSet* m_placedLayer = nullptr;
    // Steps of the replay last queued; its motions are removed by name.
    uint32_t m_replaySteps = 0;
    int m_binding = 0;
};

} // namespace zandor_interactive
