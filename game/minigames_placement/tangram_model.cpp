/*
 * Keeps the state of a puzzle in which pieces are dragged onto the slots of one or more figures,
 * and decides when a figure is formed. Figures are added before Restart, which takes the piece
 * kinds from the first figure and scatters the pieces clear of the slots. Dragging then runs
 * through TakeAt, MoveHeldTo and LetGo, which share the held index and the stacking order. Judge
 * tests the resting positions by matching slots to pieces, while Skip lays out the first figure
 * itself; both end in Complete.
 */
#include "game/minigames_placement/tangram_model.h"

#include "game/core/fatal_error.h"
#include "game/minigames_common/placement_kit.h"

#include "core/platform/mersenne_twister.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zandor_interactive {

using namespace QL50;

namespace {

// Kuhn's augmenting path: tries to give slot j a piece, moving earlier slots
// to other pieces they also accept.
bool Augment(int slot, const std::array<std::array<bool, TangramModel::kPieces>, TangramModel::kPieces>& fits,
             std::array<int, TangramModel::kPieces>& slotOfPiece,
             std::array<bool, TangramModel::kPieces>& seen)
{
    for (int p = 0; p < TangramModel::kPieces; ++p) {
        if (!fits[size_t(slot)][size_t(p)] || seen[size_t(p)])
            continue;
        // Marked before recursing and shared by the whole search, so no piece is tried twice and
        // the recursion must end.
        seen[size_t(p)] = true;
        // If slot 0 holds piece 0 but also accepts piece 1, and slot 1 accepts only piece 0, the
        // recursive call moves slot 0 to piece 1 and frees piece 0 for slot 1.
        if (slotOfPiece[size_t(p)] < 0 || Augment(slotOfPiece[size_t(p)], fits, slotOfPiece, seen)) {
            slotOfPiece[size_t(p)] = slot;
            return true;
        }
    }
    return false;
}

} // namespace

// Orientations count eighths of a turn, and the mask wraps any integer into 0 to 7. Shapes that
// look the same after a partial turn accept several values: for t = 1 a parallelogram accepts 1
// and 5, a square 1, 3, 5 and 7.
bool TangramModel::IsOrientationMatch(int kind, int o, int t)
{
    o &= 7;
    t &= 7;
    switch (kind) {
    case kBigTriangle:
    case kMediumTriangle:
    case kSmallTriangle:
        return o == t;
    case kParallelogram:
        return o == t || o == ((t + 4) & 7);
    case kSquare:
        return o == t || o == ((t + 2) & 7) || o == ((t - 4) & 7) || o == ((t - 2) & 7);
    default:
        FatalError("This branch should never be reached!");
        return false;
    }
}

void TangramModel::AddFigure(const Figure& figure)
{
    // A figure with a name already present replaces the earlier one.
    m_figures[figure.name] = figure;
}

const TangramModel::Figure* TangramModel::GetFirstFigure() const
{
    return m_figures.empty() ? nullptr : &m_figures.begin()->second;
}

void TangramModel::Restart(MersenneTwister& random)
{
    LetGo();
    m_order.clear();
    const Figure* first = GetFirstFigure();
    // All kinds must be set before any piece is scattered, because Clearance looks up slot sizes
    // through the kinds of the pieces.
    for (int i = 0; i < kPieces; ++i) {
        Piece& piece = m_pieces[size_t(i)];
        piece = Piece();
        piece.index = i;
        piece.kind = first ? first->slots[size_t(i)].kind : 0;
    }
    // A piece scattered onto the figure, or half under another, is one the
    // player must first clear away to see what is laid.
    for (int i = 0; i < kPieces; ++i) {
        Piece& piece = m_pieces[size_t(i)];
        float best = -std::numeric_limits<float>::max();
        // Stops at the first spot that overlaps nothing; if the tries run out, the piece stays at
        // the least overlapping spot found.
        for (int attempt = 0; attempt < kScatterTries && best < 0.0f; ++attempt) {
            const int x = kScatterLeft + RandomBelow(random, kScatterWidth);
            const int y = kScatterTop + RandomBelow(random, kScatterHeight);
            const TVec2 centre = TVec2(float(x), float(y));
            const float clearance = Clearance(i, centre);
            if (clearance > best) {
                best = clearance;
                piece.centre = centre;
            }
        }
        piece.orientation = RandomBelow(random, 8);
        m_order.push_back(i);
    }
    m_state = State::Active;
    m_completed = false;
}

// A slot has no reach of its own, so it borrows that of the first piece of the same kind, or 0 if
// there is none.
float TangramModel::SlotReach(const Slot& slot) const
{
    for (int p = 0; p < kPieces; ++p)
        if (m_pieces[size_t(p)].kind == slot.kind)
            return m_reach[size_t(p)];
    return 0.0f;
}

// Gives the smallest gap between the piece, taken as a circle, and its neighbours. With centres 50
// apart and reaches of 20 and 25 the gap is 5; a negative result means the circles overlap.
float TangramModel::Clearance(int piece, const TVec2& centre) const
{
    const float reach = m_reach[size_t(piece)];
    float clearance = std::numeric_limits<float>::max();
    const auto keepClearOf = [&](const TVec2& other, float otherReach) {
        clearance =
            std::fmin(clearance, std::hypot(centre.x - other.x, centre.y - other.y) - reach - otherReach);
    };
    for (const auto& [name, figure] : m_figures)
        for (const Slot& slot : figure.slots)
            keepClearOf(TVec2(slot.position.x + kSlotToCentreX, slot.position.y + kSlotToCentreY),
                        SlotReach(slot));
    // Only lower indices count, since Restart places pieces in index order and later ones have no
    // scattered position yet.
    for (int p = 0; p < piece; ++p)
        keepClearOf(m_pieces[size_t(p)].centre, m_reach[size_t(p)]);
    return clearance;
}

bool TangramModel::IsTypeMatch(const Piece& piece, const Slot& slot, int slotIndex) const
{
    switch (piece.kind) {
    case kMediumTriangle:
    case kParallelogram:
    case kSquare:
        return slot.kind == piece.kind;
    case kBigTriangle:
        // When big triangles are not interchangeable, each one belongs only to the slot with its
        // own index.
        return m_bigCommutative ? slot.kind == piece.kind : piece.index == slotIndex;
    case kSmallTriangle:
        return m_smallCommutative ? slot.kind == piece.kind : piece.index == slotIndex;
    default:
        FatalError("Invalid value");
        return false;
    }
}

bool TangramModel::Fits(const Piece& piece, const Slot& slot, int slotIndex, bool plainKinds) const
{
    if (plainKinds ? piece.kind != slot.kind : !IsTypeMatch(piece, slot, slotIndex))
        return false;
    const float dx = piece.centre.x - kSlotToCentreX - slot.position.x;
    const float dy = piece.centre.y - kSlotToCentreY - slot.position.y;
    // The tolerance applies to each axis separately and includes the limit itself.
    if (std::fabs(dx) > kFitTolerance || std::fabs(dy) > kFitTolerance)
        return false;
    return IsOrientationMatch(piece.kind, piece.orientation, slot.orientation);
}

// Tells whether slots 0 to last can all be filled at once, each by a different piece. Taking the
// first fitting piece per slot could use up one that a later slot needs, hence the matching.
// plainKinds compares kinds alone, ignoring the index rule for triangles; availableOnly leaves out
// unavailable pieces.
bool TangramModel::CanFillSlots(const Figure& figure, int last, bool plainKinds, bool availableOnly) const
{
    std::array<std::array<bool, kPieces>, kPieces> fits{};
    for (int j = 0; j <= last; ++j)
        for (int p = 0; p < kPieces; ++p) {
            const Piece& piece = m_pieces[size_t(p)];
            fits[size_t(j)][size_t(p)] =
                (!availableOnly || piece.available) && Fits(piece, figure.slots[size_t(j)], j, plainKinds);
        }
    std::array<int, kPieces> slotOfPiece;
    slotOfPiece.fill(-1);
    for (int j = 0; j <= last; ++j) {
        // Needs a fresh start for each slot, as pieces visited for an earlier slot may have to be
        // reassigned now.
        std::array<bool, kPieces> seen{};
        if (!Augment(j, fits, slotOfPiece, seen))
            return false;
    }
    return true;
}

bool TangramModel::IsFormed(const Figure& figure) const
{
    return CanFillSlots(figure, kPieces - 1, false, true);
}

const TangramModel::Figure* TangramModel::FindFormedFigure() const
{
    for (const auto& [name, figure] : m_figures)
        if (IsFormed(figure))
            return &figure;
    return nullptr;
}

TangramModel::Judgement TangramModel::Complete(const Figure* figure)
{
    Judgement judgement;
    judgement.figure = figure;
    // True only for the first completion since Restart, so a caller can tell it from repeated
    // ones.
    judgement.completes = !m_completed;
    m_completed = true;
    m_state = State::Done;
    return judgement;
}

TangramModel::Judgement TangramModel::Judge()
{
    const Figure* figure = FindFormedFigure();
    if (!figure)
        return Judgement();
    return Complete(figure);
}

TangramModel::Judgement TangramModel::Skip()
{
    LetGo();
    const Figure* first = GetFirstFigure();
    if (first) {
        for (const Slot& slot : first->slots) {
            for (Piece& piece : m_pieces) {
                // The flag keeps two slots of one kind from claiming the same piece.
                if (piece.kind != slot.kind || piece.placedBySkip)
                    continue;
                piece.centre = TVec2(slot.position.x + kSlotToCentreX, slot.position.y + kSlotToCentreY);
                piece.orientation = slot.orientation & 7;
                piece.placedBySkip = true;
                break;
            }
        }
    }
    // With no figures this still ends the game, and the judgement carries a null figure.
    return Complete(first);
}

// Tests growing runs of slots, 0 to 0, then 0 to 1 and so on, and returns the end of the first run
// that cannot be filled. An empty result means either that every slot is filled or that there is
// no figure.
std::optional<int> TangramModel::FirstUnfilledSlot() const
{
    const Figure* first = GetFirstFigure();
    if (!first)
        return std::nullopt;
    for (int j = 0; j < kPieces; ++j)
        if (!CanFillSlots(*first, j, true, false))
            return j;
    return std::nullopt;
}

void TangramModel::PlaceOnSlot(int slotIndex)
{
    const Figure* first = GetFirstFigure();
    if (!first || slotIndex < 0 || slotIndex >= kPieces)
        return;
    const Slot& slot = first->slots[size_t(slotIndex)];
    // Piece and slot share an index because Restart gave each piece the kind of the slot at its
    // own index.
    Piece& piece = m_pieces[size_t(slotIndex)];
    piece.centre = TVec2(slot.position.x + kSlotToCentreX, slot.position.y + kSlotToCentreY);
    piece.orientation = slot.orientation & 7;
}

int TangramModel::TakeAt(const TPoint& point, const HitTest& hit)
{
    if (m_held >= 0)
        return -1;
    // The back of the order is the top of the pile, so searching backwards picks the uppermost
    // piece under the point.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        const Piece& piece = m_pieces[size_t(*it)];
        if (!piece.available || !hit(*it, point))
            continue;
        // Copied first because Hold erases from m_order, which invalidates the iterator.
        const int index = *it;
        // The offset keeps the piece from jumping to the pointer: with the centre at 100.7 and the
        // pointer at 90 it is 10, so moving to 95 puts the centre at 105.
        Hold(index,
             TVec2(std::trunc(piece.centre.x) - float(point.x), std::trunc(piece.centre.y) - float(point.y)));
        return index;
    }
    return -1;
}

void TangramModel::Hold(int piece, const TVec2& grabOffset)
{
    // Returns a piece already held to the order first, otherwise it would drop out of m_order for
    // good.
    LetGo();
    m_order.erase(std::remove(m_order.begin(), m_order.end(), piece), m_order.end());
    m_held = piece;
    m_grab = grabOffset;
}

void TangramModel::MoveHeldTo(const TPoint& point)
{
    if (m_held < 0)
        return;
    Piece& piece = m_pieces[size_t(m_held)];
    // The limits apply to the centre, not the pointer, and the grab offset stays unchanged when
    // they take effect.
    piece.centre = TVec2(ClampTo(float(point.x) + m_grab.x, kDragLeft, kDragRight),
                         ClampTo(float(point.y) + m_grab.y, kDragTop, kDragBottom));
}

bool TangramModel::LetGo()
{
    if (m_held < 0)
        return false;
    // A held piece is absent from m_order, so adding it at the back restores it once and leaves it
    // on top.
    m_order.push_back(m_held);
    m_held = -1;
    m_grab = TVec2(0, 0);
    return true;
}

} // namespace zandor_interactive
