#pragma once

#include "game/minigames_common/placement_kit.h"

#include "core/platform/str.h"
#include "core/platform/vec.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace QL50 {
class MersenneTwister;
}

namespace zandor_interactive {

// The rules of the jigsaw, without pictures: parts with their slots, the
// components they are joined into, the free and placed lists in draw order,
// the hand and the turn. The surface adds the parts in the order of their
// set names, asks the model what a mouse event did and then shows every part
// where the model says.
//
// Positions are screen pixels. A part's display position is its position plus
// its display offset. A quarter turn is counter-clockwise on screen.
class JigsawModel
{
public:
    static constexpr int kMostParts = 20;
    static constexpr uint32_t kDoubleClickMs = 200;
    static constexpr int32_t kScatterLeft = 100;
    static constexpr int32_t kScatterTop = 100;
    static constexpr int32_t kScatterWidth = 825;
    static constexpr int32_t kScatterHeight = 415;
    static constexpr float kScatterClearance = 15.0f;
    static constexpr float kInPlaceDistance = 10.0f;
    static constexpr float kSnapDistance = 70.0f;
    static constexpr float kDragLow = 5.0f;
    static constexpr float kDragRight = 1019.0f;
    static constexpr float kDragBottom = 585.0f;

    struct Part
    {
        QL50::str name;
        // 1..20; 0 for a name without a usable number: such a part has no
        // neighbours.
        int number = 0;
        // The slot's first image position, its display position and its
        // centre.
        QL50::TVec2 slotPosition;
        QL50::TVec2 slotDisplay;
        QL50::TVec2 slotCentre;
        QL50::TVec2 position;
        QL50::TVec2 offset;
        // While its component is held: display position less the component
        // centre.
        QL50::TVec2 dragOffset;
        int quarterTurns = 0;
        bool placed = false;

        QL50::TVec2 GetDisplayPosition() const
        {
            return QL50::TVec2(position.x + offset.x, position.y + offset.y);
        }
    };

    using Component = std::vector<size_t>;
    // Whether the part's picture is under the point where it is shown now.
    using HitTest = std::function<bool(size_t part, const QL50::TPoint& point)>;

    enum class Release
    {
        // No component was held.
        Nothing,
        // A turn was running: the held component was let go, unjudged.
        DroppedWhileTurning,
        Turned,
        Placed,
        Joined,
        Dropped,
    };

    // The number after the first "part" of a name; 0 when there is none or it
    // lies outside 1..20.
    static int PartNumberOf(const QL50::str& name);
    // The slot lies within 10 pixels on both axes and the part turned less
    // than 30 degrees from upright either way.
    static bool IsInPlace(const QL50::TVec2& slotPosition, const QL50::TVec2& partPosition, float radians);

    // Only the row of the lower number counts: entries (p, q) with p < q.
    void SetNeighbours(int lower, int higher, bool neighbours);
    bool AreNeighbours(size_t a, size_t b) const;

    size_t AddPart(const QL50::str& name, const QL50::TVec2& slotPosition, const QL50::TVec2& slotDisplay,
                   const QL50::TVec2& slotCentre, const QL50::TVec2& offset);

    // Every part back to the free list, bluish, one component each, at a new
    // random place at least 15 pixels off its slot on each axis and with a
    // random turn; the hand is emptied and a running turn ends unfinished.
    void Scatter(QL50::MersenneTwister& random);

    // A press (already past the finished phases). Drops a component that is
    // still held before picking anew. True when it picked a component.
    bool Press(const QL50::TPoint& point, uint32_t now, const HitTest& hit);
    // True while a component is held: it has moved.
    bool Move(const QL50::TPoint& point);
    Release OnRelease(const QL50::TPoint& point, uint32_t now);
    void Leave();
    // The turn's timer has run out: the turning component keeps its new turn.
    void FinishTurn();
    // The hand lets go and a running turn stops where it is, unfinished.
    void LetGo();
    // Every part on its slot, upright.
    bool IsSolved() const;
    // Parts snap to their slots' display positions, upright; the lists stay.
    void MoveAllToSlots();

    const std::vector<Part>& GetParts() const { return m_parts; }
    Part& GetPart(size_t part) { return m_parts[part]; }
    const std::vector<size_t>& GetFreeParts() const { return m_free; }
    const std::vector<size_t>& GetPlacedParts() const { return m_placed; }
    const std::vector<Component>& GetComponents() const { return m_components; }
    // Null when nothing is held or turning.
    const Component* GetHeldComponent() const;
    const Component* GetTurningComponent() const;
    bool IsTurnRunning() const { return m_turnRunning; }
    const QL50::TVec2& GetTurnPivot() const { return m_turnPivot; }
    const DoubleClickDetector& GetClicks() const { return m_clicks; }
    QL50::TVec2 GetComponentCentre(const Component& component) const;

private:
    static constexpr size_t kNone = size_t(-1);

    size_t FindComponent(size_t part) const;
    void Lift(size_t component);
    void Drop(size_t component);
    void UpdateDragOffsets();
    bool TryPlace();
    bool TryJoin();
    bool HasPlacedPart(const Component& component) const;
    void StopTurn();

    std::array<std::array<bool, kMostParts + 1>, kMostParts + 1> m_neighbours{};
    std::vector<Part> m_parts;
    std::vector<size_t> m_free;
    std::vector<size_t> m_placed;
    std::vector<Component> m_components;
    size_t m_held = kNone;
    size_t m_turning = kNone;
    bool m_turnRunning = false;
    QL50::TVec2 m_turnPivot;
    QL50::TPoint m_dragOffset;
    QL50::TPoint m_pressPoint;
    DoubleClickDetector m_clicks{kDoubleClickMs, DoubleClickDetector::Difference::Signed};
};

} // namespace zandor_interactive
