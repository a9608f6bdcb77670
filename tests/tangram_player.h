// A player of the tangram for the content cases: finds the pieces where
// they are drawn and lays the figure by real presses, double clicks and
// drags, one action a frame.
#pragma once

#include "tests/sample_content_fixture.h"

#include "game/minigames_common/placement_kit.h"
#include "game/minigames_placement/tangram_surface.h"
#include "game/surfaces/image.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The tangram in the game window's main slot, or null.
inline game::TangramSurface* ShownTangram()
{
    game::GameWindow* window = game::GameWindow::GetInstance();
    if (window == nullptr)
        return nullptr;
    auto surface = window->GetSurfaceContainer().GetSurfaceByType(game::ContainerSlot::kMain, true);
    return dynamic_cast<game::TangramSurface*>(surface.get());
}

// A player laying a tangram's figure. The scattered pieces may lie on each
// other or where the figure goes, so first each such piece is taken (the
// topmost where it shows comes) and laid down on a clear spot of the
// table; then each slot's piece (the first of the slot's kind not given to
// another slot) is double-clicked until it is turned as the slot asks, and
// last each is dragged onto its slot. One action, then frames for the turn
// or the drop to settle. A piece is as large as its picture: it reaches
// half the picture's diagonal from its middle, however it is turned.
class TangramPlayer
{
public:
    using Model = game::TangramModel;

    // Its screens are kept under the name (as it starts, and with the
    // figure all but laid) through the keeper. Changing the pairs lays each
    // pair of like triangles the other way round: each slot of a pair takes
    // the last of its kind not given to a slot yet.
    TangramPlayer(std::string name, std::function<void(const char*)> keep, bool changePairs = false)
        : m_name(std::move(name)), m_keep(std::move(keep)), m_changePairs(changePairs)
    {
    }

    // Acts on the frame; true once every slot has had its piece.
    bool Frame()
    {
        // The last piece laid, the figure ends the level and its surface goes.
        if (m_slot >= Model::kPieces)
            return true;
        if (m_wait > 0) {
            --m_wait;
            return false;
        }
        game::TangramSurface* surface = ShownTangram();
        if (surface == nullptr)
            return false;
        Model& model = surface->GetModel();
        const Model::Figure* figure = model.GetFirstFigure();
        if (figure == nullptr)
            return false;
        if (m_taking) {
            // The piece the press took goes to a clear spot.
            m_taking = false;
            const int held = model.GetHeld();
            if (held < 0)
                return false;
            const std::pair<int, int> spot = ClearSpot(*surface, *figure, held);
            const Model::Piece& h = model.GetPieces()[size_t(held)];
            Release(m_pressX + int(float(spot.first) - h.centre.x),
                    m_pressY + int(float(spot.second) - h.centre.y));
            ++m_moved;
            return false;
        }
        if (!m_kept) {
            m_keep(m_name.c_str());
            m_kept = true;
        }
        // Laid aside only before the first is laid: a piece on its slot may
        // then lie over a clear one, and a press there would take it.
        for (int i = 0; i < Model::kPieces && m_laid.empty(); ++i) {
            if (IsClear(*surface, *figure, i))
                continue;
            Press(*surface, i);
            m_taking = true;
            return false;
        }
        // Each slot's piece: the first of its kind not given to a slot yet
        // (the last, when the pairs are changed).
        if (m_pieceOf.empty()) {
            for (const Model::Slot& slot : figure->slots) {
                int piece = -1;
                for (int n = 0; n < Model::kPieces && piece < 0; ++n) {
                    const int i = m_changePairs ? Model::kPieces - 1 - n : n;
                    if (model.GetPieces()[size_t(i)].kind == slot.kind &&
                        std::find(m_pieceOf.begin(), m_pieceOf.end(), i) == m_pieceOf.end())
                        piece = i;
                }
                if (piece < 0) {
                    m_stuck = "no piece of kind " + std::to_string(slot.kind);
                    return false;
                }
                m_pieceOf.push_back(piece);
            }
        }
        // First every piece turned as its slot asks, while none lies on the
        // figure; then each laid on its slot.
        const int step = m_turned < Model::kPieces ? m_turned : m_slot;
        const Model::Slot& slot = figure->slots[size_t(step)];
        const int piece = m_pieceOf[size_t(step)];
        const Model::Piece& p = model.GetPieces()[size_t(piece)];
        m_stuck = "slot " + std::to_string(step) + ": piece " + std::to_string(piece) + " turned " +
                  std::to_string(p.orientation) + " of " + std::to_string(slot.orientation);
        if (m_turned < Model::kPieces) {
            if (Model::IsOrientationMatch(p.kind, p.orientation, slot.orientation)) {
                ++m_turned;
                return false;
            }
            // A double click turns it a step.
            const std::pair<int, int> at = PointOn(*surface, piece);
            Click(at.first, at.second);
            Click(at.first, at.second);
            Send(kEventMouseMove, 0, 900, 700);
            ++m_turns;
            m_wait = 20;
            return false;
        }
        // The figure all but laid, for a look at the pieces on their places.
        if (m_slot == Model::kPieces - 1)
            m_keep((m_name + "_laid").c_str());
        // A drag moves the piece by as much as the pointer moves.
        Press(*surface, piece);
        Release(m_pressX + int(slot.position.x + Model::kSlotToCentreX - p.centre.x),
                m_pressY + int(slot.position.y + Model::kSlotToCentreY - p.centre.y));
        m_wait = 20;
        m_laid.push_back(piece);
        ++m_slot;
        return false;
    }

    const std::vector<int>& Laid() const { return m_laid; }
    int Turns() const { return m_turns; }
    int Moved() const { return m_moved; }
    const std::string& Stuck() const { return m_stuck; }

private:
    // How far the piece's picture reaches from its middle, turned any way.
    static float Reach(game::TangramSurface& surface, int piece)
    {
        const game::VisualItem* item = game::FirstItemOf(surface.GetPieceSet(piece));
        const game::Image* image = item != nullptr ? item->GetImage() : nullptr;
        if (image == nullptr)
            return 0.0f;
        const QL50::TVec2 size = image->GetSize();
        return std::hypot(size.x, size.y) / 2.0f;
    }
    // The reach of a slot's piece: that of the first piece of its kind.
    static float SlotReach(game::TangramSurface& surface, const Model::Slot& slot)
    {
        for (int i = 0; i < Model::kPieces; ++i)
            if (surface.GetModel().GetPieces()[size_t(i)].kind == slot.kind)
                return Reach(surface, i);
        return 0.0f;
    }
    static bool Overlap(float ax, float ay, float aReach, float bx, float by, float bReach)
    {
        return std::hypot(ax - bx, ay - by) < aReach + bReach;
    }
    static bool OverlapsSlots(game::TangramSurface& surface, const Model::Figure& figure, float x, float y,
                              float reach)
    {
        for (const Model::Slot& slot : figure.slots)
            if (Overlap(x, y, reach, slot.position.x + Model::kSlotToCentreX,
                        slot.position.y + Model::kSlotToCentreY, SlotReach(surface, slot)))
                return true;
        return false;
    }
    // Whether the piece, standing at the point, keeps clear of the other
    // pieces and of the figure's slots.
    static bool IsClearAt(game::TangramSurface& surface, const Model::Figure& figure, int piece, float x,
                          float y)
    {
        const float reach = Reach(surface, piece);
        if (OverlapsSlots(surface, figure, x, y, reach))
            return false;
        for (int i = 0; i < Model::kPieces; ++i) {
            const Model::Piece& other = surface.GetModel().GetPieces()[size_t(i)];
            if (i != piece && Overlap(x, y, reach, other.centre.x, other.centre.y, Reach(surface, i)))
                return false;
        }
        return true;
    }
    static bool IsClear(game::TangramSurface& surface, const Model::Figure& figure, int piece)
    {
        const Model::Piece& p = surface.GetModel().GetPieces()[size_t(piece)];
        return IsClearAt(surface, figure, piece, p.centre.x, p.centre.y);
    }
    // A spot of the table, where a piece may be dragged, clear for the held
    // piece.
    static std::pair<int, int> ClearSpot(game::TangramSurface& surface, const Model::Figure& figure, int held)
    {
        for (int y = int(Model::kDragTop); y <= int(Model::kDragBottom); y += 10)
            for (int x = int(Model::kDragLeft); x <= int(Model::kDragRight); x += 10)
                if (IsClearAt(surface, figure, held, float(x), float(y)))
                    return {x, y};
        return {500, 500};
    }
    // Whether the piece's picture, as drawn (turned), is under the point.
    static bool Hits(game::TangramSurface& surface, int piece, int x, int y)
    {
        game::VisualItemSet* set = surface.GetPieceSet(piece);
        const game::VisualItem* item = game::FirstItemOf(set);
        const game::Image* image = item != nullptr ? item->GetImage() : nullptr;
        return image != nullptr && image->HitTestAt(QL50::TVec2(1.0f, 1.0f), set->GetCenter(),
                                                    QL50::TPoint(x, y), 2, item->GetRotation() / 6.2831853f);
    }
    // The topmost piece under the point, as a press takes it; -1 when none.
    static int TopAt(game::TangramSurface& surface, int x, int y)
    {
        const std::vector<int>& order = surface.GetModel().GetDrawOrder();
        for (auto i = order.rbegin(); i != order.rend(); ++i)
            if (surface.GetModel().GetPieces()[size_t(*i)].available && Hits(surface, *i, x, y))
                return *i;
        return -1;
    }
    // A point where the player sees the piece: on top there if it may be.
    static std::pair<int, int> PointOn(game::TangramSurface& surface, int piece)
    {
        const Model::Piece& p = surface.GetModel().GetPieces()[size_t(piece)];
        const int reach = int(Reach(surface, piece)) + 1;
        std::pair<int, int> any = {int(p.centre.x), int(p.centre.y)};
        bool found = false;
        for (int dy = -reach; dy <= reach; dy += 2)
            for (int dx = -reach; dx <= reach; dx += 2) {
                const int x = int(p.centre.x) + dx, y = int(p.centre.y) + dy;
                if (!Hits(surface, piece, x, y))
                    continue;
                if (TopAt(surface, x, y) == piece)
                    return {x, y};
                if (!found)
                    any = {x, y}, found = true;
            }
        return any;
    }
    void Press(game::TangramSurface& surface, int piece)
    {
        std::tie(m_pressX, m_pressY) = PointOn(surface, piece);
        Send(kEventMouseMove, 0, m_pressX, m_pressY);
        Send(kEventLeftDown, 0, m_pressX, m_pressY);
    }
    void Release(int x, int y)
    {
        Send(kEventMouseMove, 0, (m_pressX + x) / 2, (m_pressY + y) / 2);
        Send(kEventMouseMove, 0, x, y);
        Send(kEventLeftUp, 0, x, y);
        Send(kEventMouseMove, 0, 900, 700);
        m_wait = 20;
    }

    std::string m_name;
    std::function<void(const char*)> m_keep;
    bool m_changePairs = false;
    bool m_kept = false;
    int m_slot = 0;
    int m_turned = 0;
    std::vector<int> m_pieceOf;
    int m_wait = 0;
    int m_turns = 0;
    int m_moved = 0;
    bool m_taking = false;
    int m_pressX = 0, m_pressY = 0;
    std::vector<int> m_laid;
    std::string m_stuck;
};
