#pragma once

#include "game/minigames_board/pipe_board.h"
#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/surface_kinds.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/mersenne_twister.h"
#include "core/platform/str.h"

#include <memory>

namespace zandor_interactive {

class SurfaceContainer;

// The pipe puzzle: a grid of pipe pieces between an inlet and an outlet.
// Each release over a piece turns it a quarter; a press on the valve lets
// the water in, and it runs into the pipes of the pieces it passes, one
// after another. Water that does not reach the outlet shows red and, a
// second later, the puzzle asks whether to turn the same pieces anew or
// build a new board; water that does shows blue, rewards the player and
// leaves the puzzle, and a new board is built behind it.
//
// The board's rules are PipeBoard's; this surface gives the pieces their
// pictures (clones of the "must" template sets: "_cl_pipemustr<kind>" for
// the piece, "_ef_watermustr<kind>" for the water in its pipe, drawn over
// it) and turning animations.
class PipeSurface : public SurfaceOfKind<SurfaceKind::kPipe>
{
public:
    static constexpr const char* kTypeName = "pipe_surface";
    static constexpr const char* kRebuildFunction = "ResetPipes";
    static constexpr const char* kResetFunction = "Reset";

    explicit PipeSurface(const QL50::str& root);
    ~PipeSurface() override;

    // The two Lua functions, set once for the game; each reaches the pipe
    // puzzle bound last and warns when none is.
    static void PublishLuaFunctions();
    static void WithdrawLuaFunctions();
    // Where the reset question opens; null: the current game window's.
    static void SetDialogContainerForTests(SurfaceContainer* container);

    void Update() override;
    // Then the Lua functions answer this puzzle.
    void Activate() override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;

    // The reset question: yes turns the same pieces anew, no builds a new
    // board.
    void Restart() override;
    // The water test; forced completes whatever the pieces show, without
    // the reward. A solved puzzle completes no second time.
    bool OnSolved(bool forced) override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override {}
    void BuildVisuals() override;

    void RescrambleAll();
    void RebuildPuzzle();

    PipeBoard& GetBoard() { return m_board; }
    const PipeBoard& GetBoard() const { return m_board; }
    bool IsSolved() const { return m_solved; }
    int GetCloneCounter() const { return m_cloneCounter; }
    VisualItemSet* GetValve() const { return m_valve; }
    // The picture's rotation key: "a0".."a3".
    static QL50::str RotationKey(int rotation);

private:
    void CreatePieceVisual(PipePiece& piece);
    void DropPieceVisual(PipePiece& piece);
    // Every piece's turning animation to the key of its shown rotation.
    void ShowRotations();
    void SettlePieces();
    void ShowFlowPath(bool solved);
    // The piece's water hidden again.
    static void DrainWater(PipePiece& piece);
    void BindLuaFunctions();
    void RequireTemplates();

    QL50::MersenneTwister m_random;
    PipeBoard m_board;
    VisualItemSetList m_templates;
    VisualItemSet* m_valve = nullptr;
    int m_cloneCounter = 0;
    bool m_solved = false;
    int m_rebuildBinding = 0;
    int m_resetBinding = 0;
};

} // namespace zandor_interactive
