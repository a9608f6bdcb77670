#pragma once

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

// The rules of the tangram, without pictures: seven pieces with their kinds,
// turns and centres, the figures they may form, the drawing order, the hand
// and the puzzle's state. The surface asks the model what a mouse event did
// and then shows every piece where the model says.
//
// Positions are screen pixels; a turn step is 45 degrees.
class TangramModel
{
public:
    static constexpr int kPieces = 7;
    // Kind 0 is the big triangle, kind 4 the small one; each pair has its own
    // commutativity flag.
    static constexpr int kBigTriangle = 0;
    static constexpr int kMediumTriangle = 1;
    static constexpr int kParallelogram = 2;
    static constexpr int kSquare = 3;
    static constexpr int kSmallTriangle = 4;
    static constexpr float kSlotToCentreX = 261.0f;
    static constexpr float kSlotToCentreY = 61.0f;
    static constexpr float kFitTolerance = 40.0f;
    static constexpr int32_t kScatterLeft = 300;
    static constexpr int32_t kScatterTop = 125;
    static constexpr int32_t kScatterWidth = 429;
    static constexpr int32_t kScatterHeight = 431;
    // Places drawn for one piece before the scatter settles for the one
    // that comes nearest to lying clear.
    static constexpr int kScatterTries = 200;
    static constexpr float kDragLeft = 295.0f;
    static constexpr float kDragRight = 733.0f;
    static constexpr float kDragTop = 120.0f;
    static constexpr float kDragBottom = 560.0f;

    enum class State
    {
        Disabled = 0,
        Active = 1,
        Done = 2,
    };

    struct Slot
    {
        QL50::TVec2 position;
        int kind = 0;
        int orientation = 0;
    };

    struct Figure
    {
        QL50::str name;
        std::array<Slot, kPieces> slots;
    };

    struct Piece
    {
        QL50::TVec2 centre;
        int orientation = 0;
        int kind = 0;
        int index = 0;
        bool placedBySkip = false;
        bool available = true;
    };

    // Whether a piece turned by o steps looks like one turned by t steps.
    static bool IsOrientationMatch(int kind, int o, int t);

    // A later figure of the same name replaces the earlier one.
    void AddFigure(const Figure& figure);
    const std::map<QL50::str, Figure>& GetFigures() const { return m_figures; }
    const Figure* GetFirstFigure() const;
    void SetCommutative(bool big, bool small) { m_bigCommutative = big, m_smallCommutative = small; }

    // How far the piece's picture reaches from its centre, however it is
    // turned; 0 (the start) for a piece the scatter may lay anywhere.
    void SetReach(int piece, float reach) { m_reach[size_t(piece)] = reach; }

    // Lets go of the hand, then scatters the pieces anew from the generator:
    // x and y per piece, drawn again until the piece lies clear of every
    // figure's slots and of the pieces scattered before it, then its turn;
    // pieces in order. Each takes the kind of its slot in the first figure.
    // All are available, the state is Active and the puzzle may complete
    // again.
    void Restart(QL50::MersenneTwister& random);

    bool IsTypeMatch(const Piece& piece, const Slot& slot, int slotIndex) const;
    bool Fits(const Piece& piece, const Slot& slot, int slotIndex, bool plainKinds) const;
    // Whether seven different available pieces fill the figure's slots.
    bool IsFormed(const Figure& figure) const;
    // The formed figure with the smallest name; none when none is formed.
    const Figure* FindFormedFigure() const;

    // Judges after a change. The first formed figure ends the puzzle: the
    // state becomes Done and the answer says it completes, only the first
    // time until a restart. The figure is answered every time it is formed.
    struct Judgement
    {
        const Figure* figure = nullptr;
        bool completes = false;
    };
    Judgement Judge();
    // Ends the puzzle as skipped: lays the first figure out with pieces of
    // equal kind (a slot with no unlaid piece of its kind stays empty). The
    // answer completes only the first time until a restart.
    Judgement Skip();
    // The first slot j of the first figure whose slots 0..j different pieces
    // cannot all fill (kinds compared plainly); none when all seven are filled.
    std::optional<int> FirstUnfilledSlot() const;
    // Lays the piece of that slot's number on it, turned as the slot.
    void PlaceOnSlot(int slotIndex);

    // Drag. The hit test says whether the piece's picture is under the point.
    using HitTest = std::function<bool(int piece, const QL50::TPoint& point)>;
    // Takes the topmost available piece under the point; -1 when none.
    int TakeAt(const QL50::TPoint& point, const HitTest& hit);
    // Puts the piece into the hand at the given offset from the pointer,
    // out of the drawing order.
    void Hold(int piece, const QL50::TVec2& grabOffset);
    void MoveHeldTo(const QL50::TPoint& point);
    // Puts the held piece back on top of the drawing order; false when none.
    bool LetGo();
    int GetHeld() const { return m_held; }

    void SetState(State state) { m_state = state; }
    State GetState() const { return m_state; }
    bool HasCompleted() const { return m_completed; }

    std::array<Piece, kPieces>& GetPieces() { return m_pieces; }
    const std::array<Piece, kPieces>& GetPieces() const { return m_pieces; }
    Piece& GetPiece(int index) { return m_pieces[size_t(index)]; }
    // Pieces in drawing order, bottom first; the held one is not among them.
    const std::vector<int>& GetDrawOrder() const { return m_order; }

private:
    // How far the piece at the point lies clear of the figures' slots and of
    // the pieces before it; below 0 where it would cover one.
    float Clearance(int piece, const QL50::TVec2& centre) const;
    // The reach of a slot: that of the first piece of its kind.
    float SlotReach(const Slot& slot) const;
    // Whether different pieces fill all slots 0..last.
    bool CanFillSlots(const Figure& figure, int last, bool plainKinds, bool availableOnly) const;
    Judgement Complete(const Figure* figure);

    std::map<QL50::str, Figure> m_figures;
    std::array<Piece, kPieces> m_pieces;
    std::array<float, kPieces> m_reach{};
    std::vector<int> m_order;
    int m_held = -1;
    QL50::TVec2 m_grab;
    State m_state = State::Active;
    bool m_completed = false;
    bool m_bigCommutative = true;
    bool m_smallCommutative = true;
};

} // namespace zandor_interactive
