#pragma once

#include "game/minigames_common/placement_kit.h"
#include "game/minigames_common/surface_of_kind.h"
#include "game/minigames_placement/electrical_circuit_model.h"
#include "game/surfaces/surface_kinds.h"

#include "game/surfaces/mini_game_surface.h"

#include "core/platform/mersenne_twister.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace zandor_interactive {

class IControl;
class Sequencer;
class VisualItemSet;

// The electrical circuit: a 5 x 5 board of tiles with green and red wires
// over a hidden path. Tiles on the board are lifted out of the circuit with a
// press and turned by a double click; held-back pieces come from the scene's
// inventory and are dragged onto free cells. Current enters every row from
// the left; green current at the right edge without red completes the
// puzzle, red current there is a short circuit that lays the board out again
// eight seconds later. Scripts start it with "StartElectricalCircuit", read
// "GetCircuitStatus" and lay it out again with "ElectricalCircuitReset".
class ElectricalCircuitSurface : public SurfaceOfKind<SurfaceKind::kElectricalCircuit>
{
public:
    static constexpr uint32_t kTurnMs = 300;
    static constexpr uint32_t kHoldMs = 400;
    static constexpr const char* kResetFunction = "ElectricalCircuitReset";
    static constexpr const char* kStatusFunction = "GetCircuitStatus";
    static constexpr const char* kStartFunction = "StartElectricalCircuit";

    explicit ElectricalCircuitSurface(const QL50::str& root);
    ~ElectricalCircuitSurface() override;

    void Update() override;
    void Activate() override;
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

    // The Lua functions' work.
    void StartCircuit();
    int GetCircuitStatus() const { return int(m_model.GetStatus()); }
    // A reset that a skip cancelled is swallowed; any other lays out anew.
    void OnResetCall();
    // The cursor item of the name brings its held-back piece to the point.
    bool UseInventoryItem(const QL50::str& item, const QL50::TPoint& point);

    const ElectricalCircuitModel& GetModel() const { return m_model; }
    ElectricalCircuitModel& GetModel() { return m_model; }
    VisualItemSet* GetTileSet(int piece) const { return m_sets[size_t(piece)].tile; }
    const std::shared_ptr<Sequencer>& GetTurnTimer() const { return m_turnTimer; }
    const QL50::str& GetEndScript() const { return m_endScript; }
    // Shows the piece as the model has it: place, turn, tint.
    void ShowPiece(int piece);
    // The bulbs' sets as the model lights them.
    void ShowBulbs();

    static void PublishLuaFunctions();
    static void WithdrawLuaFunctions();

private:
    struct WirePictures
    {
        VisualItemSet* off = nullptr;
        VisualItemSet* on = nullptr;
        QL50::TVec2 offOffset;
        QL50::TVec2 onOffset;
    };
    struct TypePictures
    {
        std::vector<WirePictures> green;
        std::vector<WirePictures> red;
    };
    struct PieceSets
    {
        VisualItemSet* tile = nullptr;
        std::vector<WirePictures> green;
        std::vector<WirePictures> red;
    };

    void ReadWires(QL50::TLuaTable& entry, const char* key, std::vector<ElectricalCircuitModel::Wire>& wires,
                   std::vector<WirePictures>& pictures, const QL50::str& type);
    VisualItemSet* CloneOrFail(VisualItemSet* set);
    void CreatePieceSets();
    void DeletePieceSets();
    void ForEachSet(int piece, const std::function<void(VisualItemSet&, const QL50::TVec2& offset)>& call);
    void DrawPiece(int piece);
    void DrawFreePieces();
    void DrawPlacedPieces();
    bool HitPiece(int piece, const QL50::TPoint& point) const;
    bool TakePiece(const QL50::TPoint& point, int piece);
    // Puts the piece into the cell under the point: sounds, tints and the
    // judgement; false when it did not go onto the board.
    bool PlacePiece(int piece, const QL50::TPoint& point, bool drop, bool quiet);
    void StartPieceTurn(int piece);
    void OnTurnFinished(std::shared_ptr<Sequencer> timer);
    void StopTurn();
    // Traces the current and shows it; a short circuit starts when allowed.
    ElectricalCircuitModel::Evaluation EvaluateCircuit(bool allowShortCircuit);
    void StartShortCircuit();
    void UpdateSkipResetButtons();
    void ReturnUnplacedPieces();
    void OnInventoryDrawerEvent(const std::shared_ptr<IControl>& control);
    void StopListeningToDrawer();

    ElectricalCircuitModel m_model;
    std::map<QL50::str, TypePictures> m_typePictures;
    std::vector<PieceSets> m_sets;
    VisualItemSet* m_background = nullptr;
    VisualItemSet* m_fixedBackground = nullptr;
    VisualItemSet* m_dot = nullptr;
    VisualItemSet* m_freeLayer = nullptr;
    VisualItemSet* m_placedLayer = nullptr;
    std::array<VisualItemSet*, ElectricalCircuitModel::kSize> m_leftGreen{}, m_leftRed{}, m_rightGreen{},
        m_rightRed{};
    std::shared_ptr<Sequencer> m_turnTimer;
    QL50::MersenneTwister m_random;
    CloneNameCounter m_clones;
    QL50::str m_endScript;
    std::weak_ptr<IControl> m_drawer;
    int m_binding = 0;
    // Resets the short circuit queued and not run yet, and how many of them
    // a skip cancelled.
    int m_pendingResets = 0;
    int m_cancelledResets = 0;
};

} // namespace zandor_interactive
