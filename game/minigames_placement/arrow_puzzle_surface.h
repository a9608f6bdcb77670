#pragma once

#include "game/minigames_common/surface_of_kind.h"
#include "game/minigames_placement/arrow_model.h"
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/mini_game_surface.h"

#include "core/platform/mersenne_twister.h"

#include <array>
#include <memory>
#include <vector>

namespace zandor_interactive {

class Sequencer;
class VisualItemSet;

// The arrow puzzle: a board of cells with arrows, cut into two-cell pieces
// that the player carries, turns with a double click and drops onto the
// board until every cell is covered by a half showing its arrow. The level
// (the visit's table) gives the "layout" (9 rows of 10 numbers, above 0 for a
// cell), an optional "relief" set and the pattern's and board's positions.
// Pieces are clones of "<name>_pr_piece0..3", the pattern's miniatures of
// "<name>_pr_smallpiece0..3".
class ArrowPuzzleSurface : public SurfaceOfKind<SurfaceKind::kArrowPuzzle>
{
public:
    static constexpr uint32_t kSeed = 4;
    static constexpr uint32_t kTurnMs = 300;

    explicit ArrowPuzzleSurface(const QL50::str& root);
    ~ArrowPuzzleSurface() override;

    void Update() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    void Restart() override;
    bool OnSolved(bool skipped) override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override;
    void BuildVisuals() override;

    const ArrowPuzzleModel& GetModel() const { return m_model; }
    VisualItemSet* GetHalfSet(size_t piece, int half) const { return m_halves[piece][size_t(half)]; }
    VisualItemSet* GetPatternSet(int column, int row) const
    {
        return m_pattern[size_t(row * ArrowPuzzleModel::kColumns + column)];
    }
    const std::shared_ptr<Sequencer>& GetTurnTimer() const { return m_turnTimer; }

private:
    void ClearBoard();
    void CreatePieceSets();
    void CreatePattern();
    void ShowPiece(size_t piece);
    void DrawFreePieces();
    void DrawPiece(size_t piece);
    void OnTurnFinished(std::shared_ptr<Sequencer> timer);
    bool HitHalf(size_t piece, int half, const QL50::TPoint& point) const;
    void StartTurn(size_t piece);
    void StopTurn();
    VisualItemSet* CloneArrow(const char* format, uint32_t arrow);
    // The tutorial's marks: one is shown centred on a half of an example
    // piece; they go when that piece is taken (any piece: -1) and with a
    // new deal.
    void ShowExampleMark(const char* region, int piece, const QL50::TVec2& at);
    void HideExampleMarks(int piece);

    struct ExampleMark
    {
        VisualItemSet* mark;
        int piece;
    };

    ArrowPuzzleModel m_model;
    std::vector<std::array<VisualItemSet*, 2>> m_halves;
    std::array<VisualItemSet*, ArrowPuzzleModel::kCellCount> m_pattern{};
    std::shared_ptr<Sequencer> m_turnTimer;
    std::vector<ExampleMark> m_exampleMarks;
    QL50::MersenneTwister m_random;
    CloneNameCounter m_clones;
    VisualItemSet* m_relief = nullptr;
    VisualItemSet* m_freeLayer = nullptr;
    QL50::str m_reliefName;
    QL50::TVec2 m_patternPosition{636.0f, 61.0f};
    QL50::TVec2 m_boardPosition{128.0f, 58.0f};
    bool m_hasLayout = false;
    bool m_skipHidden = false;
};

} // namespace zandor_interactive
