#pragma once

#include "game/minigames_board/atomix_board.h"
#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/vec.h"

#include <array>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// The sliding-atom puzzle. The type script's "configuration_table" holds
// "board_definition" and "finishing_state", arrays of rows of cell codes.
// Pictures: the cell template "<name>_pr_policko", a cell set
// "<name>_pr_blr<row>s<column>" (from 1) per cell, the atoms ("pr_assemble"
// and "assemble<k>"), four arrows ("_ef_arrow" with "arrow0".."arrow3"), the
// selection marker ("_ef_preselect"), the shadow layer's anchor
// ("_ef_overshade") and the shadows "<name>_ef_sh<mask>". A solved board plays
// "effe_good" and switches the game to the map three seconds later; a level
// with an end script ends through it instead, so that a board played from
// another scene leads where its script says. A skip ends the board as
// solved, unpaid. A restart (the HUD's Reset) puts every atom back where
// the level starts it.
class AtomixSurface : public SurfaceOfKind<SurfaceKind::kAtomix>
{
public:
    static constexpr uint32_t kMapSwitchDelayMs = 3000;

    explicit AtomixSurface(const QL50::str& root);
    ~AtomixSurface() override;

    void LoadConfig() override;
    void Update() override;
    void Activate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    bool OnSolved(bool skipped) override;
    void Skip() override;
    void Restart() override;
    void ReadConfiguration() override;
    void ReadLevel() override {}
    void BuildVisuals() override {}

    const AtomixBoard& GetBoard() const { return m_board; }
    VisualItemSet* GetCellSet(int32_t row, int32_t column) const;
    VisualItemSet* GetAtomAt(int32_t row, int32_t column) const
    {
        return m_cellAtoms[size_t(row)][size_t(column)];
    }
    VisualItemSet* GetShadowSet(int32_t row, int32_t column) const
    {
        return m_cellShadows[size_t(row)][size_t(column)].shadowSet;
    }
    VisualItemSet* GetArrowSet(int index) const { return m_arrowSets[size_t(index)]; }
    VisualItemSet* GetMarker() const { return m_preselectMarker; }
    bool IsDragging() const { return m_dragging; }

private:
    struct CellShadow
    {
        VisualItemSet* shadowSet = nullptr;
        QL50::TVec2 centre;
    };

    void ReadGrid(QL50::TLuaTable& configuration, const char* key, AtomixBoard::Grid& out);
    void BuildCellPictures();
    void BuildShadows();
    void PlaceAtoms();
    void CollectArrows();
    void DrawShadows();
    void SelectCell(const AtomixBoard::Cell& cell);
    void ShowArrows();
    void SetArrow(int index, const AtomixBoard::Cell& cell, bool show);
    void TryMoveTo(const AtomixBoard::Cell& cell);
    void StartMove(int direction);
    void StepMove();
    void PlaySuccess(bool skipped);
    QL50::TVec2 CellCentre(const AtomixBoard::Cell& cell) const;

    AtomixBoard m_board;
    // The level's board as read, for a restart.
    AtomixBoard::Grid m_startBoard;
    bool m_dragging = false;
    std::vector<std::vector<VisualItemSet*>> m_cellAtoms;
    std::vector<std::vector<CellShadow>> m_cellShadows;
    VisualItemSetList m_assembleSets;
    std::array<VisualItemSet*, AtomixBoard::kArrowCount> m_arrowSets{};
    VisualItemSet* m_preselectMarker = nullptr;
    VisualItemSet* m_movingAtom = nullptr;
    AtomixBoard::Cell m_target;
    // Set once the board has ended, solved or skipped.
    bool m_ended = false;
};

} // namespace zandor_interactive
