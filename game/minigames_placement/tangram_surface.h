#pragma once

#include "game/minigames_common/placement_kit.h"
#include "game/minigames_common/surface_of_kind.h"
#include "game/minigames_placement/tangram_model.h"
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/mini_game_surface.h"
#include "game/surfaces/visual_item_set.h"

#include "core/platform/mersenne_twister.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace zandor_interactive {

class Sequencer;
class VisualItemSet;

// The tangram: seven pieces "<..>_pr_part1..7" scattered at random places and
// turns, dragged, turned in 45-degree steps by a double click in place and
// judged against every figure of the configuration after each drop and turn.
// A formed figure shows its "_pr_<figure>" pictures and completes the puzzle.
// Scripts switch the puzzle on and off with "SetTangramPuzzleEnabled".
class TangramSurface : public SurfaceOfKind<SurfaceKind::kTangram>
{
public:
    static constexpr uint32_t kTurnMs = 50;
    static constexpr uint32_t kDoubleClickMs = 500;
    static constexpr const char* kEnableFunction = "SetTangramPuzzleEnabled";

    explicit TangramSurface(const QL50::str& root);
    ~TangramSurface() override;

    void Update() override;
    void Activate() override;
    void OnMouseMove(const QL50::TPoint& point, bool& handled) override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void OnMouseUp(const QL50::TPoint& point, bool& handled) override;
    void OnMouseLeave() override;
    void OnKeyDown(int key, int modifiers, bool& handled) override;
    void Restart() override;
    bool OnSolved(bool force) override;
    void Skip() override;
    void ReadConfiguration() override;
    void ReadLevel() override;
    void BuildVisuals() override;

    void SetPuzzleEnabled(bool enabled);
    void PlaceNextPiece();

    const TangramModel& GetModel() const { return m_model; }
    TangramModel& GetModel() { return m_model; }
    VisualItemSet* GetPieceSet(int piece) const { return m_sets[size_t(piece)]; }
    const std::shared_ptr<Sequencer>& GetTurnTimer() const { return m_turnTimer; }
    const QL50::str& GetBeginScript() const { return m_beginScript; }
    // Installs the Lua function that reaches the tangram bound last.
    static void PublishLuaFunctions();
    static void WithdrawLuaFunctions();

    // Shows the piece at the model's centre and turn.
    void ShowPiece(int piece);

protected:
    VisualItemSet* FindPieceSet(int piece) const;
    void DropHeldPiece();

    TangramModel m_model;
    std::array<VisualItemSet*, TangramModel::kPieces> m_sets{};
    QL50::str m_beginScript;

private:
    void OnFreePartsRender();
    void OnRotationFinished(std::shared_ptr<Sequencer> timer);
    void StopTurn();
    void ShowFigure(const TangramModel::Figure* figure, bool shown);
    bool HitPiece(int piece, const QL50::TPoint& point) const;

    std::map<QL50::str, VisualItemSetList> m_pictures;
    std::shared_ptr<Sequencer> m_turnTimer;
    DoubleClickDetector m_clicks{kDoubleClickMs};
    QL50::TPoint m_pressPoint;
    int m_turning = -1;
    QL50::MersenneTwister m_random;
    VisualItemSet* m_freeLayer = nullptr;
    bool m_inventoryNeeded = false;
    bool m_startsDisabled = false;
    int m_binding = 0;
};

// The dig site's tangram: a piece is on the board once its state switch item
// is in state 2; until then the player brings it by using the scene item the
// level names for it, which lays it under the pointer, held.
class DigSiteTangramSurface : public TangramSurface
{
public:
    struct UnplacedPiece
    {
        QL50::str item;
        QL50::str stateSwitch;
        int rotation = 0;
        int offsetX = 0;
        int offsetY = 0;
    };

    using TangramSurface::TangramSurface;
    void Activate() override;
    void OnMouseDown(const QL50::TPoint& point, bool& handled) override;
    void Restart() override;
    void Skip() override;
    void ReadLevel() override;

    // Lays the piece the item brings at the point; false when no entry names
    // the item.
    bool UseHeldItem(const QL50::str& name, const QL50::TPoint& point);
    const std::vector<UnplacedPiece>& GetUnplacedPieces() const { return m_unplaced; }

private:
    std::vector<UnplacedPiece> m_unplaced;
};

// The cave's tangram: no skip button.
class DunmoreCaveTangramSurface : public TangramSurface
{
public:
    using TangramSurface::TangramSurface;
    void Activate() override;
};

// The bonus menu's tangram: the bonus-menu HUD.
class PremiumTangramSurface : public TangramSurface
{
public:
    using TangramSurface::TangramSurface;
    void Activate() override;
};

} // namespace zandor_interactive
