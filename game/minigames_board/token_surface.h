#pragma once

#include "game/minigames_board/token_board.h"
#include "game/minigames_common/surface_of_kind.h"
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/vec.h"

#include <functional>
#include <vector>

namespace QL50 {
class TLuaTable;
}

namespace zandor_interactive {

// The token placing puzzle. The type script's "board_table" holds the
// "board_definition" (rows of cell codes, 0 for no cell), the tray
// ("token_start_x", "token_start_y" for the first kind's slot, the next
// kinds' "tray_spacing" apart below it, and "tray_spread": 0 stacks a
// kind's tokens on its slot, 1 lays them in the shape of its cells), the
// fan-out margins and
// "tokens_preselected" (kinds in play, 0 for one per template) and the area
// a token's centre may be dropped in ("drop_left", "drop_top",
// "drop_right", "drop_bottom"; by default the screen above the HUD band, a
// table's content sets its cloth less half a token). Pictures: a
// marker "<name>_pr_blr<row>s<column>" (from 1) per position, the token
// templates ("_pr_token"), the draw-order marker ("_pr_toplevel") and shadows
// ("_ef_sh", kept hidden). Every cell is dealt at random to a kind; a kind is
// dragged at once and fans out into its cells' layout; a kind let go where
// it does not fit its cells (or lost when the pointer leaves) goes back
// where it was taken from, the tray or its cells. Once every kind lies on
// its cells the puzzle completes as every puzzle does (paid unless skipped)
// and leaves after five seconds.
class TokenSurface : public SurfaceOfKind<SurfaceKind::kToken>
{
public:
    static constexpr uint32_t kLeaveDelayMs = 5000;
    static constexpr int kCompleteState = 5000;
    // Pointer moves in the HUD band below this y move nothing.
    static constexpr int kHudBandTop = 590;
    static constexpr float kTraySpacing = 40.0f;

    explicit TokenSurface(const QL50::str& root);
    ~TokenSurface() override;

    void LoadConfig() override;
    void Activate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    void Restart() override;
    bool OnSolved(bool skipped) override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override {}
    void BuildVisuals() override {}

    // The reset question's answers: yes puts the tokens back on the tray with
    // the same deal, no deals anew.
    void ReturnTokensToTray();
    void RedealTokens();

    // Where every deal takes its generator's seed; the platform's generator
    // unless set (empty puts that back).
    static void SetSeedSource(std::function<uint32_t()> source);

    const TokenBoard& GetBoard() const { return m_board; }
    bool IsSolved() const { return m_board.IsSolved(); }
    const std::vector<VisualItemSet*>& GetTokens(uint32_t kind) const { return m_tokens[kind]; }
    const VisualItemSetList& GetTemplates() const { return m_tokenTemplates; }
    int32_t GetSelectedKind() const { return m_selectedKind; }
    int32_t GetSelectedToken() const { return m_selectedToken; }
    const QL50::TVec2& GetTrayOrigin() const { return m_trayOrigin; }
    VisualItemSet* GetCellSet(uint32_t row, uint32_t column) const;

private:
    void HideShadows();
    void CollectTokenTemplates();
    void DeleteTokens();
    void DealTokens();
    void StackTokensInTray();
    // The token where it lies on the tray at rest, with its offset there.
    void LayOnTray(uint32_t kind, size_t token);
    void DragTokens(int x, int y);
    void DropTokens();
    void SnapTokensToCells();
    void ShowCompletedMessage();
    void RestoreDrawOrder();
    void MoveTokensToTray();
    void LiftKind(uint32_t kind);
    // The held kind back where it was taken from, judged there again.
    void ReturnHeldKind();

    TokenBoard m_board;
    VisualItemSet* m_topLevelMarker = nullptr;
    VisualItemSetList m_tokenTemplates;
    std::vector<std::vector<VisualItemSet*>> m_tokens;
    uint32_t m_preselectedKinds = 0;
    QL50::TVec2 m_trayOrigin{80.0f, 55.0f};
    int32_t m_selectedKind = -1;
    int32_t m_selectedToken = -1;
    QL50::TVec2 m_grabOffset;
    // The held kind's token centres when it was taken.
    std::vector<QL50::TVec2> m_takenFrom;
    float m_traySpacing = kTraySpacing;
    float m_traySpread = 0.0f;
    TokenBoard::Margins m_margins;
    TokenBoard::Area m_dropArea;
};

} // namespace zandor_interactive
